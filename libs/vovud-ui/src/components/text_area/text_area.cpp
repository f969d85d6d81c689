/*
 * Wraps an unstyled text area with its look values and turns both into an element through the
 * radix and brisel pair.
 */
#include "vovud-ui/components/text_area/text_area.hpp"

#include "field_looks.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

TextArea::TextArea(std::source_location at) : m_input(rizu::ElementId::code_location(at)) {}

rizu::AnyElement TextArea::into_any_element() &&
{
    using L = field_looks::Looks<TextArea, headless::TextArea, radix_themes::TextArea, brisel_ui::TextArea>;
    return look_element<L>({std::move(m_input), m_look});
}

} // namespace vovud_ui
