#pragma once

// The radix-look button: the unstyled button with the look's five style
// lists computed from the theme and its appearance options at every render.
// Clicks, hold, focus and tab order are the unstyled button's: set them,
// its flags and its appearance through `inner()`.

#include "kit-common/button.hpp"

namespace radix_themes {

class Button : public kit_common::ButtonBuilder<Button> {
public:
    using ButtonBuilder::ButtonBuilder;

    rizu::AnyElement into_any_element() &&;
};

} // namespace radix_themes
