/*
 * Builds the slider element from the inner slider and four style functions for container, bar,
 * range and thumb.
 */
#include "radix-themes/components/slider.hpp"

#include "radix-themes/overlay_style.hpp"

namespace radix_themes {

rizu::AnyElement Slider::into_any_element() &&
{
    return kit_common::styled_slider("radix_themes::components::slider::slider::Slider", std::move(m_inner),
                                     {slider_container, slider_bar, slider_range, slider_thumb});
}

} // namespace radix_themes
