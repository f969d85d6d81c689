#pragma once

// An element that runs caller-supplied code inside a styled box: the
// prepaint callback learns the box's bounds and hands a value of its own to
// the paint callback, which paints between the style's border and outline.
// Without a prepaint result nothing is painted.

#include <functional>
#include <optional>
#include <utility>

#include <rizu/components/svg/svg_geometry.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/transformation.hpp>
#include <rizu/window.hpp>

namespace rizu {

// Runs `f` with the style's rotation, scale and translation composed onto
// the window's transformation; pushes nothing when the style has none.
template <typename F>
void with_style_transformation(const Style& style, const Bounds<Pixels>& bounds, Window& window, F&& f)
{
    std::optional<TransformationMatrix> m = element_transformation(style, bounds, window.scale_factor());
    if (!m) {
        f();
        return;
    }
    PaintContext& cx = window.paint_context();
    cx.push_transformation(compose(cx.transformation(), *m));
    f();
    cx.pop_transformation();
}

template <typename T>
class CallbackElement {
public:
    using RequestLayoutState = Style;
    using PrepaintState = std::optional<T>;
    using PrepaintFn = UniqueFunction<T(Bounds<Pixels>, Window&, App&)>;
    using PaintFn = UniqueFunction<void(Bounds<Pixels>, T, Window&, App&)>;

    CallbackElement(StyleRefinement style, PrepaintFn prepaint, PaintFn paint)
        : m_style(std::move(style)), m_prepaint(std::move(prepaint)), m_paint(std::move(paint))
    {
    }

    std::optional<ElementId> id() const { return std::nullopt; }

    std::pair<LayoutId, Style> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        Style style;
        style.refine(m_style);
        LayoutId layout_id = window.request_layout(style, {});
        return {layout_id, std::move(style)};
    }

    std::optional<T> prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, Style&, Window& window,
                              App& app)
    {
        PrepaintFn prepaint = std::exchange(m_prepaint, nullptr);
        if (!prepaint)
            return std::nullopt;
        return prepaint(bounds, window, app);
    }

    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, Style& style, std::optional<T>& prepainted,
               Window& window, App& app)
    {
        PaintFn paint = std::exchange(m_paint, nullptr);
        if (!paint || !prepainted)
            return;
        with_style_transformation(style, bounds, window, [&] {
            style.paint(bounds, window.paint_context(), [&] { paint(bounds, std::move(*prepainted), window, app); });
        });
    }

private:
    StyleRefinement m_style;
    PrepaintFn m_prepaint;
    PaintFn m_paint;
};

// A callback element; either callback may be null.
template <typename T>
AnyElement callback_element(StyleRefinement style, typename CallbackElement<T>::PrepaintFn prepaint,
                            typename CallbackElement<T>::PaintFn paint)
{
    return AnyElement::from(CallbackElement<T>(std::move(style), std::move(prepaint), std::move(paint)));
}

} // namespace rizu
