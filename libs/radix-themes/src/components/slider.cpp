#include "radix-themes/components/slider.hpp"

#include "headless/component_element.hpp"
#include "radix-themes/overlay_style.hpp"

namespace radix_themes {

rizu::AnyElement Slider::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::slider::slider::Slider",
        [inner = std::move(m_inner)](rizu::Window& window, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            auto renderer = headless::resolve_renderer<headless::SliderRenderer>(
                inner.renderer_, inner.interactivity_.element_id, window, app,
                [] { return headless::SliderRenderer(); });
            const headless::SliderRenderer& r = app.read(renderer);
            const SliderLook look{
                .disabled = inner.disabled,
                .high_contrast = inner.appearance.high_contrast,
                .horizontal = inner.axis == headless::Axis::Horizontal,
                .reversed = inner.reversed,
                .variant = static_cast<SliderVariant>(inner.appearance.variant < 3 ? inner.appearance.variant : 1),
                .color_variant = inner.appearance.color_variant,
                .accent = inner.appearance.accent,
            };
            const auto& track = r.track_bounds.size;
            const float length = r.percentage() * (look.horizontal ? track.width.value : track.height.value);
            using kit_common::refine_fn;
            headless::push_style_fn(inner.container_style, refine_fn(slider_container({}, theme, look)));
            headless::push_style_fn(inner.bar_style, refine_fn(slider_bar({}, theme, look)));
            headless::push_style_fn(inner.fill_style, refine_fn(slider_range({}, theme, look, length)));
            headless::push_style_fn(inner.thumb_style, refine_fn(slider_thumb({}, theme, look)));
            return std::move(inner).renderer(renderer).into_any_element();
        }));
}

} // namespace radix_themes
