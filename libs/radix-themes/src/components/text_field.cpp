/*
 * Gives single-line fields and text areas one themed look over different layouts. Each element
 * waits until its closure receives the app, computes its layout from the theme and passes it to
 * apply_field_look, which adds styles to the input's props. Only then is the input moved out and
 * turned into an element.
 */
#include "radix-themes/components/text_field.hpp"

#include <rizu/app.hpp>

#include "headless/component_element.hpp"
#include "headless/components/layout/kit_layout.hpp"

namespace radix_themes {

namespace text_field_cpp {

// The shared text-area geometry with the look's corners.
rizu::StyleRefinement text_area_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    const auto space = kit_common::space_px(theme);
    style = headless::text_area_padding_style(std::move(style), o.size, space);
    kit_common::set_corners(style, kit_common::radius_on(theme, o.radius, o.radius_custom, 2));
    return style;
}

} // namespace text_field_cpp

void apply_field_look(headless::TextInputProps& props, const Theme& theme, const FieldOptions& options,
                      rizu::StyleRefinement layout)
{
    // The layout is copied here because the focus style below starts from the bare layout, not
    // from this finished base.
    rizu::StyleRefinement base = field_look(layout, theme, options);
    // Has to follow field_look, since it overwrites the background and text colour set there. Font
    // size and shadow stay, and the focus style is the same for read-only inputs.
    if (props.is_read_only)
        base = field_alternate(std::move(base), theme);
    headless::push_style_fn(props.text_style, kit_common::refine_fn(std::move(base)));
    headless::push_style_fn(props.focus_style, kit_common::refine_fn(field_focus(std::move(layout), theme, options)));
    headless::push_style_fn(props.placeholder_style,
                            kit_common::refine_fn(field_placeholder(rizu::StyleRefinement{}, theme, options)));
    props.highlight_color = field_highlight(theme, options);
}

rizu::AnyElement TextField::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::text_field::text_field::TextField",
        [input = std::move(m_input), options = m_options](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            // The props are changed in place through a reference, so this must happen before the
            // input is moved on the next line.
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
