#pragma once

// The kit's slider: the unstyled slider, drawn by the look in force at every
// frame. It picks a number between `min` and `max` in whole steps by a press
// on the track or a drag of the thumb; the value lives in a renderer kept
// under this control's element id, so it survives re-renders and a switch
// of look. Until the user moves it the slider shows its default value.

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>

#include <rizu/element.hpp>

#include "headless/components/slider/slider.hpp"
#include "kit-common/slider.hpp"

namespace vovud_ui {

using kit_common::SliderVariant;

class Slider {
public:
    static constexpr const char* type_name = "vovud_ui::components::slider::slider::Slider";

    // From 0 to 1 in steps of 0.1, at 0.5 until moved; Surface, Muted. The
    // id is the caller's source location.
    explicit Slider(std::source_location at = std::source_location::current());
    explicit Slider(rizu::ElementId id) : m_inner(std::move(id)) {}

    // The unstyled slider, for what the setters do not cover.
    headless::Slider& inner() { return m_inner; }

    Slider&& range(float min, float max, float step) &&;
    Slider&& default_value(std::optional<float> value) &&;
    Slider&& on_change(std::function<void(float, rizu::App&)> listener) &&;
    Slider&& disabled(bool on = true) &&;
    Slider&& high_contrast(bool on = true) &&;
    Slider&& vertical(bool on = true) &&;
    Slider&& inverted(bool on = true) &&;
    // The thumb shows the value in a tooltip while hovered.
    Slider&& value_tooltip(bool on = true) &&;
    Slider&& variant(SliderVariant variant) &&;
    Slider&& color_variant(theme::ColorVariant color) &&;
    // Radix look only; none follows the colour variant.
    Slider&& accent(std::optional<theme::AccentColor> accent) &&;

    rizu::AnyElement into_any_element() &&;

private:
    template <typename F>
    Slider&& set(F&& f)
    {
        f(m_inner);
        return std::move(*this);
    }
    headless::Slider m_inner;
};

} // namespace vovud_ui
