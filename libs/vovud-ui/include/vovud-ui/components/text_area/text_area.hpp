#pragma once

// The kit's multi-line text input: the unstyled text area, drawn by the
// active look at every frame. Editing (caret, selection, undo, input method,
// Enter handling) is the unstyled input's; set its options and callbacks
// through `input()`. The text lives in a renderer kept under this control's
// element id, so it survives re-renders and a switch of look.

#include <source_location>

#include <rizu/element.hpp>

#include "headless/components/text_input/text_input.hpp"
#include "vovud-ui/components/text_area/field_look.hpp"

namespace vovud_ui {

class TextArea : public FieldLookBuilder<TextArea> {
public:
    static constexpr const char* type_name = "vovud_ui::components::text_area::text_area::TextArea";

    // Size 2, variant 1, Muted, the theme's radius; the id is the caller's
    // source location.
    explicit TextArea(std::source_location at = std::source_location::current());
    explicit TextArea(rizu::ElementId id) : m_input(std::move(id)) {}

    headless::TextArea& input() { return m_input; }
    rizu::AnyElement into_any_element() &&;

private:
    headless::TextArea m_input;
};

} // namespace vovud_ui
