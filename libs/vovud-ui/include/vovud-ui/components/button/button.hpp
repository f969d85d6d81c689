#pragma once

// The kit's button: an unstyled button description that the active look
// draws (see look_element.hpp). Made anew every frame; its element id is
// the source location of the code that made it, so each call site keeps its
// own identity. Buttons made in a loop at one place replace the id through
// `base_mut`. Hover, press and hold state belong to the unstyled button.

#include <cstdint>
#include <optional>
#include <source_location>

#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/interactivity/styled.hpp>

#include "headless/components/button/button.hpp"

namespace rizu {
class Div;
}
namespace rizu_image {
class Svg;
}
namespace tabler_icons {
enum class TablerIcon : std::uint16_t;
}

namespace vovud_ui {

using theme::AccentColor;
using theme::ColorVariant;
using theme::Radius;

// How a control applies its colour. `Plain` sets only the text colour.
enum class ButtonVariant : std::uint8_t { Plain, Classic, Solid, Soft, Surface, Outline, Ghost };

class Button : public rizu::Styled<Button> {
public:
    static constexpr const char* type_name = "vovud_ui::components::button::button::Button";

    // Radius Medium, size 2, Muted, Solid, no accent, not disabled.
    explicit Button(std::source_location at = std::source_location::current());

    // children
    Button&& label(rizu::SharedString text) &&;
    // One rem square.
    Button&& icon(tabler_icons::TablerIcon icon) &&;
    Button&& child_svg(rizu_image::Svg svg) &&;
    Button&& child(rizu::AnyElement element) &&;

    // base: focus, listeners, id and the base style
    // Focusable and a tab stop with `index`, applied as well to a focus
    // handle the base already tracks.
    Button&& tab_index(std::int64_t index) &&;
    rizu::StyleRefinement& style() { return m_inner.base().base_style; }
    rizu::Interactivity& base_mut() { return m_inner.base(); }
    rizu::Interactivity& interactivity() { return m_inner.base(); }

    // options
    Button&& radius(Radius radius) &&;
    Button&& size(std::uint8_t size) &&;
    Button&& color_variant(ColorVariant variant) &&;
    Button&& variant(ButtonVariant variant) &&;
    Button&& accent(std::optional<AccentColor> accent) &&;
    Button&& high_contrast(bool value) &&;
    Button&& disabled(bool value) &&;
    Button&& icon_only(bool value) &&;
    // The unstyled description, for what the kit does not forward (hold).
    headless::Button& inner() { return m_inner; }

    // conversion
    // With the base's element id (the integer 0 when the base has none).
    rizu::StatefulElement<Button> into_stateful() &&;
    rizu::AnyElement into_any_element() &&;

private:
    headless::Button m_inner;
};

// Appends `button` to `div`.
rizu::Div& child_button(rizu::Div& div, Button button);

// A title bar's button: size 3, Muted, Ghost. It keeps the pointer from what
// lies beneath, so a press on it is the button's and never starts a move of
// the window through the bar's drag area.
Button title_bar_button(std::source_location at = std::source_location::current());

} // namespace vovud_ui
