/*
 * Pairs an unstyled text field with its look values and moves the input into the chosen look when
 * the element is built.
 */
#include "vovud-ui/components/text_field/text_field.hpp"

#include "../text_area/field_looks.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

TextField::TextField(std::source_location at) : m_input(rizu::ElementId::code_location(at)) {}

rizu::AnyElement TextField::into_any_element() &&
{
    using L = field_looks::Looks<TextField, headless::TextField, radix_themes::TextField, brisel_ui::TextField>;
    return look_element<L>({std::move(m_input), m_look});
}

} // namespace vovud_ui
