#pragma once

// The brisel-look button: the unstyled button with the look's five style
// lists computed from the theme and its appearance options at every render.
// Clicks, hold, focus and tab order are the unstyled button's: set them,
// its flags and its appearance through `inner()`.

#include "headless/components/button/button.hpp"

namespace brisel_ui {

class Button {
public:
    explicit Button(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Button& inner() { return m_inner; }
    headless::ButtonAppearance& appearance() { return m_inner.appearance(); }
    Button&& child(rizu::AnyElement element) &&
    {
        (void)std::move(m_inner).child(std::move(element));
        return std::move(*this);
    }
    Button&& icon(rizu::AnyElement element) &&
    {
        (void)std::move(m_inner).icon(std::move(element));
        return std::move(*this);
    }

    rizu::AnyElement into_any_element() &&;

private:
    headless::Button m_inner;
};

// Appends the brisel button look of `button`'s options to its lists: every
// slot for a button, base and focus only for a select trigger.
void apply_button_look(headless::Button& button, const theme::Theme& theme, bool all_slots);

} // namespace brisel_ui
