#pragma once

// What both looks' sliders share: the slider's look values as the unstyled
// slider holds them, and the element that lays the unstyled slider out with
// one look's four styles (track container, bar, range, thumb) computed from
// the theme at every render. Value mapping, dragging and events stay the
// unstyled slider's.

#include <cstdint>
#include <optional>

#include "kit-common/kit.hpp"

namespace headless {
class Slider;
}
namespace rizu {
class AnyElement;
}

namespace kit_common {

enum class SliderVariant : std::uint8_t { Classic, Surface, Soft };

struct SliderLook {
    bool disabled = false;
    bool high_contrast = false;
    bool horizontal = true;
    bool reversed = false;
    SliderVariant variant = SliderVariant::Surface;
    ColorVariant color_variant = ColorVariant::Muted;
    // Read by the radix look only.
    std::optional<AccentColor> accent;
};

// An unknown variant byte reads as Surface.
SliderLook slider_look(const headless::Slider& slider);

// One look's four style pieces; `length` is the range's extent along the bar.
struct SliderLookFns {
    rizu::StyleRefinement (*container)(rizu::StyleRefinement, const Theme&, const SliderLook&);
    rizu::StyleRefinement (*bar)(rizu::StyleRefinement, const Theme&, const SliderLook&);
    rizu::StyleRefinement (*range)(rizu::StyleRefinement, const Theme&, const SliderLook&, float length);
    rizu::StyleRefinement (*thumb)(rizu::StyleRefinement, const Theme&, const SliderLook&);
};

// The slider laid out under `type_name` with the look's styles appended to
// its lists. Its renderer is the one the slider carries, else the one in
// element state under its id; the range length comes from the value and
// the bar length that renderer kept from the last frame.
rizu::AnyElement styled_slider(const char* type_name, headless::Slider slider, SliderLookFns look);

} // namespace kit_common
