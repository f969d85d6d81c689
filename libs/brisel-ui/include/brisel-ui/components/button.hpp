#pragma once

// The brisel-look button: the unstyled button with the look's five style
// lists computed from the theme and its appearance options at every render.
// Clicks, hold, focus and tab order are the unstyled button's: set them,
// its flags and its appearance through `inner()`.

#include "kit-common/button.hpp"

namespace brisel_ui {

class Button : public kit_common::ButtonBuilder<Button> {
public:
    using ButtonBuilder::ButtonBuilder;

    rizu::AnyElement into_any_element() &&;
};

} // namespace brisel_ui
