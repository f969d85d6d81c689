#include "radix-themes/components/text_field.hpp"

#include <rizu/app.hpp>

#include "headless/component_element.hpp"

namespace radix_themes {

namespace text_field_cpp {

// Position relative, full size, padding by size from the space scale.
rizu::StyleRefinement text_area_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    style.position = rizu::Position::Relative;
    style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    style.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
    const float s1 = theme::space(theme, 1);
    float v = s1;
    float h = 1.5f * s1;
    if (o.size == 2) {
        v = 1.5f * s1;
        h = theme::space(theme, 2);
    } else if (o.size >= 3) {
        v = theme::space(theme, 2);
        h = theme::space(theme, 3);
    }
    theme::set_padding_y(style, v);
    theme::set_padding_x(style, h);
    theme::set_corners(style, theme::radius_on(theme, o.radius, o.radius_custom, 2));
    return style;
}

} // namespace text_field_cpp

void apply_field_look(headless::TextInputProps& props, const Theme& theme, const FieldOptions& options,
                      rizu::StyleRefinement layout)
{
    rizu::StyleRefinement base = field_look(layout, theme, options);
    if (props.is_read_only)
        base = field_alternate(std::move(base), theme);
    theme::append_kit_style(props.text_style, theme::refine_fn(std::move(base)));
    theme::append_kit_style(props.focus_style, theme::refine_fn(field_focus(std::move(layout), theme, options)));
    theme::append_kit_style(props.placeholder_style,
                            theme::refine_fn(field_placeholder(rizu::StyleRefinement{}, theme, options)));
}

rizu::AnyElement TextField::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::text_field::text_field::TextField",
        [input = std::move(m_input), options = m_options](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            apply_field_look(input.props(), theme, options, text_field_layout({}, theme, options));
            return std::move(input).into_any_element();
        }));
}

rizu::AnyElement TextArea::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::text_area::text_area::TextArea",
        [input = std::move(m_input), options = m_options](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            apply_field_look(input.props(), theme, options, text_field_cpp::text_area_layout({}, theme, options));
            return std::move(input).into_any_element();
        }));
}

} // namespace radix_themes
