#pragma once

// The brisel-look checkbox: the unstyled checkbox with the look's box styles
// (every state, and checked) and the check icon drawn in the look's colour.
// State, clicks and the fade are the unstyled checkbox's; set them, and its
// appearance options, through `inner()`.

#include "headless/components/checkbox/checkbox.hpp"

namespace brisel_ui {

class Checkbox {
public:
    explicit Checkbox(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Checkbox& inner() { return m_inner; }
    headless::CheckboxAppearance& appearance() { return m_inner.appearance; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::Checkbox m_inner;
};

} // namespace brisel_ui
