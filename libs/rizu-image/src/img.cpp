/*
 * Lays out and paints a picture, still or animated, as an element. request_layout asks the source
 * for the picture, chooses the frame and builds a fallback or loading element where there is no
 * picture; the frame index and that element then travel through prepaint to paint. Paint asks the
 * source again and draws the picture if it has one by then, otherwise the replacement. The
 * animation position and the start of loading live in the element state between frames; where none
 * is kept, the first frame is shown and no loading element appears.
 */
#include <rizu-image/img.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/sprite_atlas.hpp>
#include <rizu/window.hpp>

namespace rizu_image {

using rizu::Bounds;
using rizu::Pixels;

namespace {

constexpr const char* img_target = "rizu::components::img";

// Takes its arguments by value, since the coroutine goes on after the layout that started it has
// returned. The result of the update is dropped, so a window that can no longer be updated just
// ends the task.
rizu::Task<void> notify_after(rizu::Task<void> delay, rizu::WeakWindow window, rizu::EntityId view)
{
    co_await std::move(delay);
    (void)window.update([view](rizu::Window&, rizu::App& app) { app.notify(view); });
}

rizu::Corners<Pixels> clamp_radii(rizu::Corners<Pixels> radii, rizu::Size<Pixels> size)
{
    // Half the shorter side is the largest radius that fits: a size of 100 by 40 gives 20, so a
    // radius of 30 becomes 20 and one of 8 stays. A negative size gives a limit of 0.
    float limit = std::max(0.f, std::min(size.width.value, size.height.value) / 2);
    auto clamp = [limit](Pixels r) { return Pixels(std::min(r.value, limit)); };
    return {clamp(radii.top_left), clamp(radii.top_right), clamp(radii.bottom_right), clamp(radii.bottom_left)};
}

// An index past the end falls back to frame 0, which matters when a remembered index meets a
// picture with fewer frames. The picture must have at least one frame, so callers check for that
// first.
const ImageFrame& frame_at(const RenderImage& image, std::uint64_t index)
{
    return image.frames[index < image.frames.size() ? index : 0];
}

} // namespace

std::string ImageStyle::debug() const
{
    return fmt::format("ImageStyle {{ grayscale: {}, object_fit: {} }}", grayscale, rizu::to_string(object_fit));
}

// --- element ---

Img img(ImageSource source)
{
    return Img(std::move(source));
}

rizu::AnyElement Img::into_any_element() &&
{
    return rizu::AnyElement::from(std::move(*this));
}

std::pair<rizu::LayoutId, Img::RequestLayoutState> Img::request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                       rizu::Window& window, rizu::App& app)
{
    return window.with_optional_element_state<ImgElementState>(
        id, [&](std::optional<std::optional<ImgElementState>> stored, rizu::Window&) {
            std::optional<ImgElementState> state;
            // An outer value with nothing inside starts a fresh state. Without an outer value the
            // state stays empty, and the steps below that need memory are skipped.
            if (stored)
                state = stored->has_value() ? std::move(**stored) : ImgElementState{};
            // Read before the animation advances, so this pass lays out and paints the old index
            // and a step made below shows from the next layout on.
            const std::uint64_t frame_index = state ? state->animation.frame_index : 0;
            std::optional<rizu::AnyElement> replacement;

            rizu::LayoutId layout_id = m_interactivity.request_layout(
                id, window, app, [&](rizu::Style& style, rizu::Window& w, rizu::App& cx) {
                    std::optional<ImageResult> data = m_source.use(w, cx, m_cache);
                    const rizu::Instant now = cx.background_executor().now();
                    if (data && *data && !(**data)->frames.empty()) {
                        const RenderImage& image = ***data;
                        if (state) {
                            if (image.frames.size() > 1) {
                                // The delay belongs to the frame now on show, so it is looked up
                                // before advance moves the index.
                                const auto& current = frame_at(image, state->animation.frame_index);
                                state->animation.advance(now, current.delay, image.frames.size());
                            }
                            // With the start cleared, a later wait for a picture counts its delay
                            // from zero again.
                            state->loading_started.reset();
                        }
                        // The layout size is in logical pixels: a frame 200 pixels wide with a
                        // scale factor of 2 asks for a width of 100.
                        const ImageFrame& shown = frame_at(image, frame_index);
                        rizu::size_style_for_image(
                            style,
                            {Pixels(static_cast<float>(shown.width) / image.scale_factor),
                             Pixels(static_cast<float>(shown.height) / image.scale_factor)},
                            w.rem_size());
                        // Asked for again in each layout, which keeps the animation running.
                        // Without an id it would only cause redraws of the same frame.
                        if (id && image.frames.size() > 1)
                            w.request_animation_frame();
                    } else if (data) {
                        // A failure, or a picture without frames.
                        if (m_style.fallback)
                            replacement = m_style.fallback();
                        if (state)
                            state->loading_started.reset();
                    } else if (state) {
                        // The first pass without an answer only notes the time and shows nothing,
                        // so a picture that loads quickly never flashes a loading element.
                        if (!state->loading_started) {
                            std::optional<rizu::EntityId> view = w.current_view();
                            rizu::Task<void> redraw;
                            if (view) {
                                // Nothing else is sure to cause a layout while the picture loads,
                                // so the timer notifies the view once the delay is over.
                                redraw = cx.foreground_executor().spawn(notify_after(
                                    cx.background_executor().timer(loading_element_delay), w.to_async(cx), *view));
                            }
                            // The task is stored beside the start time and so is held as long as
                            // the wait it belongs to.
                            state->loading_started.emplace(now, std::move(redraw));
                        } else if (now - state->loading_started->first > loading_element_delay && m_style.loading) {
                            replacement = m_style.loading();
                        }
                    }
                    std::vector<rizu::LayoutId> children;
                    // The replacement must be laid out here as a child, since prepaint and paint
                    // later call it directly.
                    if (replacement)
                        children.push_back(replacement->request_layout(w, cx));
                    return w.request_layout(style, children);
                });
            return std::pair(std::pair(layout_id, RequestLayoutState{frame_index, std::move(replacement)}),
                             std::move(state));
        });
}

Img::PrepaintState Img::prepaint(const std::optional<rizu::UniqueElementId>& id, Bounds<Pixels> bounds,
                                 RequestLayoutState& layout, rizu::Window& window, rizu::App& app)
{
    return m_interactivity.prepaint(
        id, bounds, bounds.size, window, app,
        [&](rizu::Style&, rizu::Point<Pixels>, std::optional<rizu::Hitbox> hitbox, rizu::Window& w, rizu::App& cx) {
            // Prepainted even though paint may find the picture loaded by then and skip it; which
            // of the two is drawn is not known yet.
            if (layout.replacement)
                layout.replacement->prepaint(w, cx);
            return hitbox;
        });
}

void Img::paint(const std::optional<rizu::UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState& layout,
                PrepaintState& hitbox, rizu::Window& window, rizu::App& app)
{
    m_interactivity.paint(id, bounds, hitbox, window, app, [&](rizu::Style& style, rizu::Window& w, rizu::App& cx) {
        // The load may have ended since layout. The picture then wins over the replacement, within
        // bounds that were laid out without its size.
        std::optional<ImageResult> data = m_source.use(w, cx, m_cache);
        if (data && *data && !(**data)->frames.empty()) {
            const RenderImage& image = ***data;
            const ImageFrame& frame = frame_at(image, layout.frame_index);
            Bounds<Pixels> destination = rizu::object_fit_bounds(
                m_style.object_fit, bounds,
                {rizu::DevicePixels(static_cast<std::int32_t>(frame.width)),
                 rizu::DevicePixels(static_cast<std::int32_t>(frame.height))});
            // The limit comes from the fitted picture and not from the element's bounds, as
            // object_fit can make the two differ.
            rizu::Corners<Pixels> radii = clamp_radii(style.corner_radii_pixels(w.rem_size()), destination.size);
            paint_image_frame(w, destination, radii, m_style.grayscale, style.corner_superellipse.value_or(0), image,
                              layout.frame_index < image.frames.size() ? layout.frame_index : 0);
            // A cache that hands out a picture learns when no frame shows it.
            w.keep_while_shown(**data);
        } else if (layout.replacement) {
            layout.replacement->paint(w, cx);
        }
    });
}

void paint_image_frame(rizu::Window& window, Bounds<Pixels> bounds, rizu::Corners<Pixels> radii, bool grayscale,
                       float corner_superellipse, const RenderImage& image, std::uint64_t frame_index)
{
    // A window without an atlas has nowhere to put the pixels, so nothing is drawn and no error is
    // logged.
    std::optional<rizu::SpriteAtlas> atlas = window.sprite_atlas();
    if (!atlas)
        return;
    // The fallback to frame 0 covers the pixels only; the atlas key below uses frame_index as
    // given. Img::paint therefore passes an index already in range, or frame 0 would be stored
    // again under another key.
    const ImageFrame& frame = frame_at(image, frame_index);
    auto tile = (*atlas)(rizu::ImageAtlasKey{image.id, frame_index},
                         [&]() -> xstd::Result<std::optional<rizu::SpritePixels>> {
                             return rizu::SpritePixels{
                                 {rizu::DevicePixels(static_cast<std::int32_t>(frame.width)),
                                  rizu::DevicePixels(static_cast<std::int32_t>(frame.height))},
                                 frame.bgra};
                         });
    if (!tile) {
        XLOG_ERROR(img_target, "{}", tile.error().to_string());
        return;
    }
    // The callback gives either pixels or nothing at all to complain about, so an empty tile means
    // that the atlas broke its side of the agreement.
    if (!*tile)
        xstd::panic("Callback above only returns Some");

    rizu::PaintContext& cx = window.paint_context();
    const float s = window.scale_factor();
    rizu::PolychromeSprite sprite;
    sprite.grayscale = grayscale ? 1 : 0;
    sprite.opacity = std::clamp(cx.opacity(), 0.f, 1.f);
    // Snapped to whole device pixels, origin down and size up: at a scale of 1.5 an origin of 3
    // becomes 4 and a size of 5 becomes 8.
    sprite.bounds = {{rizu::ScaledPixels(std::floor(bounds.origin.x.value * s)),
                      rizu::ScaledPixels(std::floor(bounds.origin.y.value * s))},
                     {rizu::ScaledPixels(std::ceil(bounds.size.width.value * s)),
                      rizu::ScaledPixels(std::ceil(bounds.size.height.value * s))}};
    sprite.content_mask = cx.scaled_content_mask();
    sprite.corner_radii = cx.scale(radii);
    sprite.tile = **tile;
    sprite.corner_superellipse = corner_superellipse;
    sprite.transformation = cx.transformation();
    cx.insert_primitive(sprite);
}

} // namespace rizu_image
