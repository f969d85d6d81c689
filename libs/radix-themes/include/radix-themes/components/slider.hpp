#pragma once

// The radix-look slider: the unstyled slider with the look's track, range
// and thumb computed from the theme, its options and the value and track
// bounds its renderer kept from the last frame. Value mapping, dragging and
// events are the unstyled slider's; set them through `inner()`.

#include "headless/components/slider/slider.hpp"

namespace radix_themes {

class Slider {
public:
    explicit Slider(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Slider& inner() { return m_inner; }
    headless::SliderAppearance& appearance() { return m_inner.appearance; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::Slider m_inner;
};

} // namespace radix_themes
