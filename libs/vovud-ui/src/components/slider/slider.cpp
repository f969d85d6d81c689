#include "vovud-ui/components/slider/slider.hpp"

#include "brisel-ui/components/slider.hpp"
#include "headless/component_element.hpp"
#include "radix-themes/components/slider.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

namespace slider_cpp {

// Both looks are handed the renderer found (or made) under the kit
// control's id, so the value outlives a switch of look.
template <typename Styled>
rizu::AnyElement in_look(headless::Slider slider, rizu::Window& window, rizu::App& app)
{
    slider.renderer_ = headless::resolve_renderer<headless::SliderRenderer>(
        slider.renderer_, slider.interactivity_.element_id, window, app, [] { return headless::SliderRenderer(); });
    Styled styled(rizu::ElementId(std::uint64_t{0}));
    styled.inner() = std::move(slider);
    return std::move(styled).into_any_element();
}

struct SliderLooks {
    static constexpr const char* type_name = Slider::type_name;
    using Description = headless::Slider;
    static rizu::AnyElement radix(headless::Slider s, rizu::Window& w, rizu::App& app)
    {
        return in_look<radix_themes::Slider>(std::move(s), w, app);
    }
    static rizu::AnyElement brisel(headless::Slider s, rizu::Window& w, rizu::App& app)
    {
        return in_look<brisel_ui::Slider>(std::move(s), w, app);
    }
};

} // namespace slider_cpp

Slider::Slider(std::source_location at) : m_inner(rizu::ElementId::code_location(at)) {}

Slider&& Slider::range(float min, float max, float step) &&
{
    return set([&](headless::Slider& s) { s.min = min, s.max = max, s.step = step; });
}
Slider&& Slider::default_value(std::optional<float> value) &&
{
    return set([&](headless::Slider& s) { s.default_value = value; });
}
Slider&& Slider::on_change(std::function<void(float, rizu::App&)> listener) &&
{
    (void)std::move(m_inner).on_change(std::move(listener));
    return std::move(*this);
}
Slider&& Slider::disabled(bool on) && { return set([&](headless::Slider& s) { s.disabled = on; }); }
Slider&& Slider::high_contrast(bool on) && { return set([&](headless::Slider& s) { s.appearance.high_contrast = on; }); }
Slider&& Slider::vertical(bool on) &&
{
    return set([&](headless::Slider& s) { s.axis = on ? headless::Axis::Vertical : headless::Axis::Horizontal; });
}
Slider&& Slider::inverted(bool on) && { return set([&](headless::Slider& s) { s.reversed = on; }); }
Slider&& Slider::value_tooltip(bool on) && { return set([&](headless::Slider& s) { s.value_tooltip = on; }); }
Slider&& Slider::variant(SliderVariant variant) &&
{
    return set([&](headless::Slider& s) { s.appearance.variant = static_cast<std::uint8_t>(variant); });
}
Slider&& Slider::color_variant(theme::ColorVariant color) &&
{
    return set([&](headless::Slider& s) { s.appearance.color_variant = color; });
}
Slider&& Slider::accent(std::optional<theme::AccentColor> accent) &&
{
    return set([&](headless::Slider& s) { s.appearance.accent = accent; });
}

rizu::AnyElement Slider::into_any_element() &&
{
    return look_element<slider_cpp::SliderLooks>(std::move(m_inner));
}

} // namespace vovud_ui
