#pragma once

// The image element: shows a raster picture from a file, a URI, an embedded
// asset, decoded pixels, encoded bytes in memory or a caller's callback. It
// loads without blocking, takes its proportions from the picture, shows a
// loading element when loading takes longer than 200 ms and a fallback
// element when it fails, plays animated pictures frame by frame and fits the
// picture into its bounds. Everything runs inside its interactivity (style,
// hitbox, listeners, lasting interaction state).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <rizu/components/img/img_geometry.hpp>
#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/element.hpp>
#include <rizu/image.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/interactivity/styled.hpp>
#include <rizu/task.hpp>

#include <rizu-image/image_assets.hpp>
#include <rizu-image/image_cache.hpp>
#include <rizu-image/image_source.hpp>
#include <rizu-image/image_style.hpp>
#include <rizu-image/render_image.hpp>

namespace rizu_image {

// The lasting state of an image with an element id.
struct ImgElementState {
    rizu::ImageAnimation animation;
    // When loading began, with the task that redraws the view once the
    // loading element is due.
    std::optional<std::pair<rizu::Instant, rizu::Task<void>>> loading_started;
};

inline constexpr std::chrono::milliseconds loading_element_delay{200};

class Img : public rizu::Styled<Img>, public rizu::InteractiveElement<Img> {
public:
    struct RequestLayoutState {
        std::uint64_t frame_index = 0;
        // The loading or fallback element shown in place of the picture.
        std::optional<rizu::AnyElement> replacement;
    };
    using PrepaintState = std::optional<rizu::Hitbox>;

    explicit Img(ImageSource source) : m_source(std::move(source)) {}

    // builders; the image's own ones before `id`, which wraps it
    rizu::StatefulElement<Img> id(rizu::ElementId id) &&
    {
        m_interactivity.element_id = id;
        return rizu::StatefulElement<Img>(std::move(*this), std::move(id));
    }
    rizu::StyleRefinement& style() { return m_interactivity.base_style; }
    rizu::Interactivity& interactivity() { return m_interactivity; }
    Img&& with_style(const rizu::StyleRefinement& refinement) &&
    {
        m_interactivity.base_style.refine(refinement);
        return std::move(*this);
    }
    Img&& with_loading(ElementBuilder loading) &&
    {
        m_style.loading = std::move(loading);
        return std::move(*this);
    }
    Img&& with_fallback(ElementBuilder fallback) &&
    {
        m_style.fallback = std::move(fallback);
        return std::move(*this);
    }
    Img&& object_fit(rizu::ObjectFit fit) &&
    {
        m_style.object_fit = fit;
        return std::move(*this);
    }
    Img&& grayscale(bool grayscale) &&
    {
        m_style.grayscale = grayscale;
        return std::move(*this);
    }
    Img&& image_cache(ImageCacheHandle cache) &&
    {
        m_cache = std::move(cache);
        return std::move(*this);
    }
    const ImageStyle& image_style() const { return m_style; }
    rizu::AnyElement into_any_element() &&;

    // element
    std::optional<rizu::ElementId> id() const { return m_interactivity.element_id; }
    std::pair<rizu::LayoutId, RequestLayoutState> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                 rizu::Window& window, rizu::App& app);
    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                           RequestLayoutState& layout, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
               RequestLayoutState& layout, PrepaintState& hitbox, rizu::Window& window, rizu::App& app);

private:
    rizu::Interactivity m_interactivity;
    ImageSource m_source;
    ImageStyle m_style;
    ImageCacheHandle m_cache;
};

Img img(ImageSource source);


// Paints one frame of `image` as a colour sprite at `bounds` (logical
// pixels), uploaded to the window's sprite atlas once per image and frame.
void paint_image_frame(rizu::Window& window, rizu::Bounds<rizu::Pixels> bounds, rizu::Corners<rizu::Pixels> radii,
                       bool grayscale, float corner_superellipse, const RenderImage& image, std::uint64_t frame_index);

} // namespace rizu_image
