#pragma once

// The look dispatch of the kit's text inputs: a description (the unstyled
// input and its look values) laid out as the radix or the brisel input.
// Private to the kit's text area and text field.

#include <algorithm>
#include <utility>

#include "brisel-ui/components/text_field.hpp"
#include "radix-themes/components/text_field.hpp"
#include "vovud-ui/components/text_area/field_look.hpp"

namespace vovud_ui::field_looks {

inline radix_themes::FieldOptions radix_options(const FieldLook& l)
{
    return radix_themes::FieldOptions{
        .size = std::min<std::uint8_t>(l.size, 3),
        .variant = static_cast<radix_themes::FieldVariant>(std::min<std::uint8_t>(l.variant, 3)),
        .radius = l.radius,
        .radius_custom = l.radius_custom,
        .accent = l.accent,
        .color_variant = l.color,
        .gray = l.gray,
    };
}

// The brisel look's neutral colours (its `disabled` option) are the gray flag.
inline brisel_ui::FieldOptions brisel_options(const FieldLook& l)
{
    return brisel_ui::FieldOptions{
        .size = std::min<std::uint8_t>(l.size, 3),
        .variant = static_cast<brisel_ui::FieldVariant>(std::min<std::uint8_t>(l.variant, 3)),
        .color_variant = l.color,
        .radius = l.radius,
        .disabled = l.gray,
    };
}

template <typename Input>
struct Description {
    Input input;
    FieldLook look;
};

// `Styled` is a look's input over `Input`; a disabled input is read-only,
// which gives it the look's disabled colours.
template <typename Styled, typename Input, typename Options>
rizu::AnyElement in_look(Description<Input> d, Options options, rizu::Window& window, rizu::App& app)
{
    if (d.look.disabled)
        d.input.props().is_read_only = true;
    share_input_renderer(d.input.props(), window, app);
    Styled styled(rizu::ElementId(std::uint64_t{0}));
    styled.input() = std::move(d.input);
    styled.options() = options;
    return std::move(styled).into_any_element();
}

// The look pair of a kit input `Control` over the unstyled `Input`.
template <typename Control, typename Input, typename Radix, typename Brisel>
struct Looks {
    static constexpr const char* type_name = Control::type_name;
    using Description = field_looks::Description<Input>;

    static rizu::AnyElement radix(Description d, rizu::Window& window, rizu::App& app)
    {
        auto options = radix_options(d.look);
        return in_look<Radix>(std::move(d), options, window, app);
    }
    static rizu::AnyElement brisel(Description d, rizu::Window& window, rizu::App& app)
    {
        auto options = brisel_options(d.look);
        return in_look<Brisel>(std::move(d), options, window, app);
    }
};

} // namespace vovud_ui::field_looks
