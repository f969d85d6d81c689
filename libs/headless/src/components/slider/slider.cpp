/*
 * Turns pointer positions on a bar into a stepped, clamped value and draws the bar with its thumb.
 * A Slider is a builder whose contents become the props of a SliderRenderer, the entity that lives
 * on between frames and holds the value and the bar's last bounds. Prepaint records those bounds;
 * value_at maps a position through them, and render places the thumb with them. A press and a
 * thumb drag both end in set_value_from_position, which stores the value first and only then emits
 * the event, notifies and runs the callbacks.
 */
#include "headless/components/slider/slider.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/components/bounded/bounded.hpp>
#include <rizu/elements/callback_element.hpp>

#include "headless/component_element.hpp"
#include "headless/components/tooltip/tooltip.hpp"

namespace headless {

namespace slider_impl {

constexpr const char* renderer_target = "headless::components::slider::xrenderer";

float clamp_ordered(float v, float lo, float hi)
{
    // std::clamp is undefined when the bounds are swapped, so a slider whose min exceeds its max
    // stops here with a clear message.
    if (lo > hi)
        xstd::panic("clamp: min must not exceed max");
    return std::clamp(v, lo, hi);
}

// What a thumb drag shows under the pointer: nothing.
struct ThumbDragView {
    // A drag needs a view to show, so this one renders an empty div.
    rizu::AnyElement render(rizu::Window&, rizu::Context<ThumbDragView>&) { return rizu::div().into_any_element(); }
};

} // namespace slider_impl

// Gives the shortest text that reads back as the same float, so 0.5 shows as 0.5 and 3 as 3.
std::string format_slider_value(float value) { return fmt::format("{}", value); }

// Appends instead of replacing, so several listeners can be registered and they run in that order.
// Shared pointers let set_value_from_position copy the list without copying the functions.
Slider&& Slider::on_change(std::function<void(float, rizu::App&)> f) &&
{
    if (!on_change_)
        on_change_.emplace();
    on_change_->push_back(std::make_shared<const std::function<void(float, rizu::App&)>>(std::move(f)));
    return std::move(*this);
}

rizu::AnyElement Slider::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::slider::slider::Slider",
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            auto renderer = resolve_renderer<SliderRenderer>(self.renderer_, self.interactivity_.element_id, window,
                                                             app, [] { return SliderRenderer(); });
            // Dropped before self becomes the renderer's props, as the renderer would otherwise
            // hold a handle to itself.
            self.renderer_.reset();
            app.update(renderer, [&](SliderRenderer& r, rizu::Context<SliderRenderer>&) { r.props = std::move(self); });
            return renderer_view(renderer);
        }));
}

// The renderer's own value wins over default_value, and 0 stands in when neither is set. Clamping
// happens on each read and the stored value is left alone, so new props with a narrower range take
// effect at once.
float SliderRenderer::current_value() const
{
    const Slider& p = default_option(props);
    const float v = value ? *value : p.default_value.value_or(0.0f);
    return slider_impl::clamp_ordered(v, p.min, p.max);
}

// A fraction from 0 to 1, despite the name: 25 in a range of 0 to 100 gives 0.25. An empty range
// returns 0 early, since the division would be 0 / 0.
float SliderRenderer::percentage() const
{
    const Slider& p = default_option(props);
    if (p.max == p.min)
        return 0.0f;
    return (current_value() - p.min) / (p.max - p.min);
}

bool SliderRenderer::disabled() const { return default_option(props).disabled; }
Axis SliderRenderer::axis() const { return default_option(props).axis; }
bool SliderRenderer::reversed() const { return default_option(props).reversed; }
const SliderAppearance& SliderRenderer::appearance() const { return default_option(props).appearance; }

// Maps a window position to a value. With the bar starting at 10 and 200 long, position 60 gives f
// = 50 / 200 = 0.25; in a range of 0 to 100 that is 25, or 75 when reversed. Positions beyond
// either end count as that end, which lets a drag run past the bar.
float SliderRenderer::value_at(rizu::Point<rizu::Pixels> position) const
{
    const Slider& p = default_option(props);
    const bool horizontal = p.axis == Axis::Horizontal;
    const float origin = horizontal ? track_bounds.origin.x.value : track_bounds.origin.y.value;
    const float length = horizontal ? track_bounds.size.width.value : track_bounds.size.height.value;
    const float along = horizontal ? position.x.value : position.y.value;
    // Before the bar was ever laid out there is no length to map against:
    // the start of the range.
    const float f = length > 0 ? std::clamp(along - origin, 0.0f, length) / length : 0.0f;
    const float share = p.reversed ? 1.0f - f : f;
    float v = p.min + (p.max - p.min) * share;
    // Steps are multiples counted from zero, not from min. Rounding can leave the range, so the
    // clamp must come after it: with a range of 0 to 95 and step 10, the far end gives round(9.5)
    // * 10 = 100, which is brought back to 95. A step of 0 or less means no snapping.
    if (p.step > 0)
        v = std::round(v / p.step) * p.step;
    v = slider_impl::clamp_ordered(v, p.min, p.max);
    // Rounding a small negative number gives negative zero, which would be formatted as "-0"; this
    // makes it plain zero.
    return v == 0.0f ? 0.0f : v;
}

// The shared end of presses and drags. The callbacks are copied out while the renderer is leased
// and are run after it is released, so they can also replace the props without disturbing the
// loop.
void SliderRenderer::set_value_from_position(const rizu::Entity<SliderRenderer>& renderer,
                                             rizu::Point<rizu::Pixels> position, rizu::App& app)
{
    std::vector<Slider::OnChange> callbacks;
    const float v = app.update(renderer, [&](SliderRenderer& r, rizu::Context<SliderRenderer>&) {
        const float next = r.value_at(position);
        r.value = next;
        const Slider& p = default_option(r.props);
        XLOG_DEBUG(slider_impl::renderer_target, "percentage={}", r.percentage());
        XLOG_DEBUG(slider_impl::renderer_target, "value={}", p.step);
        XLOG_DEBUG(slider_impl::renderer_target, "value={}", next);
        XLOG_DEBUG(slider_impl::renderer_target, "default_value={}", p.default_value.value_or(0.0f));
        XLOG_DEBUG(slider_impl::renderer_target, "min={}", p.min);
        XLOG_DEBUG(slider_impl::renderer_target, "max={}", p.max);
        if (p.on_change_)
            callbacks = *p.on_change_;
        return next;
    });
    // The lease has ended, so the callbacks may read the slider.
    app.emit(renderer.entity_id(), SliderValueEvent{v});
    app.notify(renderer.entity_id());
    for (const Slider::OnChange& callback : callbacks)
        (*callback)(v, app);
}

rizu::AnyElement SliderRenderer::render(rizu::Window&, rizu::Context<SliderRenderer>& cx)
{
    Slider& p = default_option(props);
    const rizu::Entity<SliderRenderer> self = cx.entity();
    const bool horizontal = p.axis == Axis::Horizontal;

    // The interactivity is moved into the root and a default one stays behind in the props, so it
    // serves a single render; into_any_element brings it in again with fresh props.
    rizu::Div root = rizu::Div::with_interactivity(std::exchange(p.interactivity_, rizu::Interactivity{}));
    root.style().flex_grow = 1.0f;
    root.style().flex_shrink = 1.0f;
    root.style().flex_basis = rizu::Length(rizu::DefiniteLength::fraction(0.0f));
    if (!horizontal) {
        root.style().display = rizu::Display::Flex;
        root.style().align_items = rizu::AlignItems::Center;
        root.style().justify_content = rizu::AlignContent::Center;
    }

    rizu::Div container;
    // These defaults are set before container_style is applied, so the caller's style can override
    // them.
    container.style().display = rizu::Display::Flex;
    container.style().flex_direction = rizu::FlexDirection::Column;
    container.style().align_items = rizu::AlignItems::Center;
    container.style().justify_content = rizu::AlignContent::Center;
    container.style().refine_opt(rizu::fold_style_fns(p.container_style));
    if (!p.disabled) {
        // The press is taken on the container, not on the bar, so a click beside a thin bar counts
        // too; value_at limits it to the bar's ends.
        container.on_mouse_down(rizu::MouseButton::left(),
                                [self](const rizu::MouseDownEvent& event, rizu::Window&, rizu::App& app) {
                                    XLOG_DEBUG(slider_impl::renderer_target, "mouse_down_position={}",
                                               event.position);
                                    set_value_from_position(self, event.position, app);
                                });
    }

    rizu::Div bar;
    bar.style().refine_opt(rizu::fold_style_fns(p.bar_style));
    // The probe reports the bar's bounds on each prepaint. They are window coordinates, as mouse
    // positions are, which is what allows value_at to subtract one from the other.
    rizu::Bounded probe;
    probe.on_prepaint([self](rizu::Bounds<rizu::Pixels> bounds, rizu::Window&, rizu::App& app) {
        app.update(self, [&](SliderRenderer& r, rizu::Context<SliderRenderer>&) { r.track_bounds = bounds; });
    });
    bar.child(std::move(probe).into_any_element());

    rizu::Div fill;
    fill.style().refine_opt(rizu::fold_style_fns(p.fill_style));
    bar.child(std::move(fill));

    // These bounds come from an earlier prepaint, since this frame has not been laid out yet. For
    // a bar 200 long and a percentage of 0.25, pos is 50.
    const float length = horizontal ? track_bounds.size.width.value : track_bounds.size.height.value;
    const rizu::Length pos = rizu::Length(rizu::Pixels(percentage() * length));
    const rizu::Length across = rizu::Length(rizu::Pixels(-5));
    const rizu::Length margin = rizu::Length(rizu::Pixels(-8));
    auto thumb = rizu::div().id("Thumb");
    thumb.style().position = rizu::Position::Absolute;
    thumb.style().refine_opt(rizu::fold_style_fns(p.thumb_style));
    // The insets and margin are set after thumb_style, so the caller cannot override them.
    // Reversing anchors the thumb to the opposite edge and keeps pos as it is: 50 from the right
    // instead of from the left. The negative margin then pulls the thumb 8 back towards that edge.
    if (horizontal && !p.reversed) {
        thumb.style().inset.left = pos;
        thumb.style().inset.top = across;
        thumb.style().margin.left = margin;
    } else if (horizontal) {
        thumb.style().inset.right = pos;
        thumb.style().inset.bottom = across;
        thumb.style().margin.right = margin;
    } else if (!p.reversed) {
        thumb.style().inset.top = pos;
        thumb.style().inset.left = across;
        thumb.style().margin.top = margin;
    } else {
        thumb.style().inset.bottom = pos;
        thumb.style().inset.right = across;
        thumb.style().margin.bottom = margin;
    }
    (void)std::move(thumb).on_drag(ThumbDrag{self.entity_id()},
                                     [](const ThumbDrag&, rizu::Point<rizu::Pixels>, rizu::Window&, rizu::App& app) {
                                         return rizu::AnyView::from(app.new_entity<slider_impl::ThumbDragView>(
                                             [] { return slider_impl::ThumbDragView{}; }));
                                     });
    if (p.value_tooltip) {
        // The program's tooltip, so the value reads like every other tooltip.
        (void)std::move(thumb).tooltip(
            [text = rizu::SharedString(format_slider_value(current_value()))](rizu::Window&, rizu::App& app) {
                return rizu::AnyView::from(Tooltip::text(text, app));
            });
    }
    bar.child(std::move(thumb).into_any_element());

    // Drag moves of this slider's thumb, wherever the pointer goes.
    rizu::StyleRefinement hook_style;
    // Absolute, so that the helper element takes no room in the bar's layout.
    hook_style.position = rizu::Position::Absolute;
    bar.child(rizu::AnyElement::from(rizu::CallbackElement<bool>(
        std::move(hook_style), [](rizu::Bounds<rizu::Pixels>, rizu::Window&, rizu::App&) { return true; },
        [self](rizu::Bounds<rizu::Pixels>, bool, rizu::Window& window, rizu::App&) {
            window.on_mouse_event([self](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase, rizu::Window& w,
                                         rizu::App& app) {
                const auto* move = event.as<rizu::MouseMoveEvent>();
                // The listener is on the window and hears all mouse events, so it narrows them
                // down to moves in the bubble phase during an active drag.
                if (!move || phase != rizu::DispatchPhase::Bubble || !w.active_drag())
                    return;
                const std::shared_ptr<rizu::AnyValue>& payload = w.active_drag()->payload;
                // The type has to be checked before the cast below, as any other drag in the
                // window arrives here as well.
                if (!payload || payload->type_id() != rizu::type_id_of<ThumbDrag>())
                    return;
                if (static_cast<const ThumbDrag*>(payload->get())->slider != self.entity_id())
                    return;
                set_value_from_position(self, move->position, app);
            });
        })));

    container.child(std::move(bar));
    root.child(std::move(container));
    return root.into_any_element();
}

} // namespace headless
