/*
 * Gathers a button's options in one unstyled button and hands it to the active look for drawing.
 * The setters edit that button in place and return the same kit button as an rvalue, so calls
 * chain without making copies. `into_any_element` ends the chain by moving the unstyled button
 * out, after which the kit button must not be used again.
 */
#include "vovud-ui/components/button/button.hpp"

#include <rizu/div.hpp>
#include <rizu-image/svg.hpp>

#include "brisel-ui/components/button.hpp"
#include "radix-themes/components/button.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

namespace {

struct ButtonLooks {
    static constexpr const char* type_name = Button::type_name;
    using Description = headless::Button;

    static rizu::AnyElement radix(headless::Button description, rizu::Window&, rizu::App&)
    {
        // Id 0 is only a placeholder to construct the look with. The assignment below replaces the
        // whole inner button, so the id, listeners and options set on the kit button are the ones
        // drawn.
        radix_themes::Button look(rizu::ElementId(0));
        look.inner() = std::move(description);
        return std::move(look).into_any_element();
    }
    static rizu::AnyElement brisel(headless::Button description, rizu::Window&, rizu::App&)
    {
        brisel_ui::Button look(rizu::ElementId(0));
        look.inner() = std::move(description);
        return std::move(look).into_any_element();
    }
};

} // namespace

Button::Button(std::source_location at) : m_inner(rizu::ElementId::code_location(at)) {}

Button&& Button::label(rizu::SharedString text) &&
{
    (void)std::move(m_inner).child(rizu::into_any_element(std::move(text)));
    return std::move(*this);
}

// Gives the icon a definite size of one rem a side, so it scales with the window's rem size: 16 px
// at a rem of 16 px, 20 px at 20 px. `child_svg` then keeps it from shrinking.
Button&& Button::icon(tabler_icons::TablerIcon icon) &&
{
    rizu::StyleRefinement square;
    square.size.width = rizu::Length(rizu::rems(1));
    square.size.height = rizu::Length(rizu::rems(1));
    return std::move(*this).child_svg(tabler_icons::tabler_icon(icon).with_style(square));
}

Button&& Button::child_svg(rizu_image::Svg svg) &&
{
    // A square button may keep side padding wider than its content box; the
    // icon keeps its size and stays centred instead of shrinking to nothing.
    svg.style().flex_shrink = 0.0f;
    (void)std::move(m_inner).icon(std::move(svg).into_any_element());
    return std::move(*this);
}

Button&& Button::child(rizu::AnyElement element) &&
{
    (void)std::move(m_inner).child(std::move(element));
    return std::move(*this);
}

Button&& Button::tab_index(std::int64_t index) &&
{
    (void)std::move(m_inner).tab_index(index);
    return std::move(*this);
}

Button&& Button::radius(Radius radius) &&
{
    m_inner.appearance().radius = radius;
    return std::move(*this);
}
Button&& Button::size(std::uint8_t size) &&
{
    m_inner.appearance().size = size;
    return std::move(*this);
}
Button&& Button::color_variant(ColorVariant variant) &&
{
    m_inner.appearance().color_variant = variant;
    return std::move(*this);
}
// Maps the kit's variants onto the unstyled ones, which have no Plain. Only Plain writes
// `underline`; the other cases leave it as it was, so Plain followed by Solid ends as Solid with
// the underline still None.
Button&& Button::variant(ButtonVariant variant) &&
{
    headless::ButtonAppearance& a = m_inner.appearance();
    switch (variant) {
    // Both looks' link variant without an underline: the text colour alone.
    case ButtonVariant::Plain:
        a.variant = headless::ButtonVariant::Link;
        a.underline = headless::LinkUnderline::None;
        break;
    case ButtonVariant::Classic: a.variant = headless::ButtonVariant::Classic; break;
    case ButtonVariant::Solid: a.variant = headless::ButtonVariant::Solid; break;
    case ButtonVariant::Soft: a.variant = headless::ButtonVariant::Soft; break;
    case ButtonVariant::Surface: a.variant = headless::ButtonVariant::Surface; break;
    case ButtonVariant::Outline: a.variant = headless::ButtonVariant::Outline; break;
    case ButtonVariant::Ghost: a.variant = headless::ButtonVariant::Ghost; break;
    }
    return std::move(*this);
}
Button&& Button::accent(std::optional<AccentColor> accent) &&
{
    m_inner.appearance().accent = accent;
    return std::move(*this);
}
Button&& Button::high_contrast(bool value) &&
{
    m_inner.appearance().high_contrast = value;
    return std::move(*this);
}
Button&& Button::disabled(bool value) &&
{
    (void)std::move(m_inner).disabled(value);
    return std::move(*this);
}
Button&& Button::icon_only(bool value) &&
{
    (void)std::move(m_inner).icon_only(value);
    return std::move(*this);
}

rizu::StatefulElement<Button> Button::into_stateful() &&
{
    // The id is copied out in a statement of its own, before `*this` is moved on the next line;
    // within one call the order of the two arguments would not be fixed. A button without an id
    // gets 0.
    rizu::ElementId id = m_inner.base().element_id.value_or(rizu::ElementId(0));
    return rizu::StatefulElement<Button>(std::move(*this), std::move(id));
}

rizu::AnyElement Button::into_any_element() &&
{
    return look_element<ButtonLooks>(std::move(m_inner));
}

// Adds to the caller's own `div` and returns that same object, so the result refers to it and must
// not outlive it.
rizu::Div& child_button(rizu::Div& div, Button button)
{
    (void)std::move(div).child(std::move(button).into_any_element());
    return div;
}

Button title_bar_button(std::source_location at)
{
    // Passing `at` on takes the id from the place it names; a location taken here would give every
    // title bar button the same id. The chain's result is dropped because the setters have already
    // changed `button` itself.
    Button button(at);
    (void)std::move(button).size(3).color_variant(ColorVariant::Muted).variant(ButtonVariant::Ghost);
    button.base_mut().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    return button;
}

} // namespace vovud_ui
