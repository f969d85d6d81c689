#pragma once

// The kit's single-line text input (search boxes, the one-line fields of
// drawers and settings forms): the unstyled text field, drawn by the active
// look at every frame with the text area's colours and a box of its own
// height. Editing is the unstyled input's; set its options and callbacks
// through `input()`. The text survives re-renders and a switch of look.

#include <source_location>

#include <rizu/element.hpp>

#include "headless/components/text_input/text_input.hpp"
#include "vovud-ui/components/text_area/field_look.hpp"

namespace vovud_ui {

class TextField : public FieldLookBuilder<TextField> {
public:
    static constexpr const char* type_name = "vovud_ui::components::text_field::text_field::TextField";

    // Size 2, variant 1, Muted, the theme's radius; the id is the caller's
    // source location.
    explicit TextField(std::source_location at = std::source_location::current());
    explicit TextField(rizu::ElementId id) : m_input(std::move(id)) {}

    headless::TextField& input() { return m_input; }
    rizu::AnyElement into_any_element() &&;

private:
    headless::TextField m_input;
};

} // namespace vovud_ui
