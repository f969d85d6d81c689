#pragma once

// The brisel-look slider: the unstyled slider with the look's track
// container, bar, fill and thumb computed from the active colour theme, its
// options and the value and bar bounds its renderer kept from the last
// frame. Value mapping, dragging and events are the unstyled slider's; set
// them through `inner()`.

#include "brisel-ui/colors.hpp"
#include "headless/components/slider/slider.hpp"
#include "kit-common/slider.hpp"

namespace brisel_ui {

using kit_common::SliderLook;
using kit_common::SliderVariant;

// 12 pixels across the axis, no colours.
rizu::StyleRefinement slider_container(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look);
// 8 pixels across, fully rounded, the variant's background and layers.
rizu::StyleRefinement slider_bar(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look);
// `length` is the fill's extent along the bar.
rizu::StyleRefinement slider_fill(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look,
                                  float length);
// An 18-pixel round thumb.
rizu::StyleRefinement slider_thumb(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look);

class Slider {
public:
    explicit Slider(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Slider& inner() { return m_inner; }
    headless::SliderAppearance& appearance() { return m_inner.appearance; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::Slider m_inner;
};

} // namespace brisel_ui
