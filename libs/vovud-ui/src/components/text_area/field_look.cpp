/*
 * Gives an input that has an element id but no renderer one made from that id; other inputs stay
 * untouched.
 */
#include "vovud-ui/components/text_area/field_look.hpp"

#include "headless/components/text_input/text_input.hpp"

namespace vovud_ui {

void share_input_renderer(headless::TextInputProps& props, rizu::Window& window, rizu::App& app)
{
    if (!props.renderer && props.interactivity.element_id)
        props.renderer = headless::create_renderer(*props.interactivity.element_id, window, app);
}

} // namespace vovud_ui
