/*
 * Dresses a headless slider in a kit's look. styled_slider puts the work off until render time,
 * when the theme and the renderer's state can be read. slider_look condenses the slider into flags
 * and choices, and the functions in fns turn those into the styles of the container, bar, fill and
 * thumb.
 */
#include "kit-common/slider.hpp"

#include "headless/component_element.hpp"
#include "headless/components/slider/slider.hpp"

namespace kit_common {

SliderLook slider_look(const headless::Slider& slider)
{
    const headless::SliderAppearance& a = slider.appearance;
    // A variant index of 3 or more falls back to Surface instead of being cast to an enumerator.
    return SliderLook{
        .disabled = slider.disabled,
        .high_contrast = a.high_contrast,
        .horizontal = slider.axis == headless::Axis::Horizontal,
        .reversed = slider.reversed,
        .variant = a.variant < 3 ? static_cast<SliderVariant>(a.variant) : SliderVariant::Surface,
        .color_variant = a.color_variant,
        .accent = a.accent,
    };
}

rizu::AnyElement styled_slider(const char* type_name, headless::Slider slider, SliderLookFns fns)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        type_name, [inner = std::move(slider), fns](rizu::Window& window, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            auto renderer = headless::resolve_renderer<headless::SliderRenderer>(
                inner.renderer_, inner.interactivity_.element_id, window, app,
                [] { return headless::SliderRenderer(); });
            const headless::SliderRenderer& r = app.read(renderer);
            const SliderLook look = slider_look(inner);
            const auto& track = r.track_bounds.size;
            // The fill's extent along the slider's own axis: a percentage() of 0.25 on a
            // horizontal track 200 wide gives 50.
            const float length = r.percentage() * (look.horizontal ? track.width.value : track.height.value);
            headless::push_style_fn(inner.container_style, refine_fn(fns.container({}, theme, look)));
            headless::push_style_fn(inner.bar_style, refine_fn(fns.bar({}, theme, look)));
            headless::push_style_fn(inner.fill_style, refine_fn(fns.range({}, theme, look, length)));
            headless::push_style_fn(inner.thumb_style, refine_fn(fns.thumb({}, theme, look)));
            // Hands inner over as an rvalue, so every read of it and every style push has to come
            // before this.
            return std::move(inner).renderer(renderer).into_any_element();
        }));
}

} // namespace kit_common
