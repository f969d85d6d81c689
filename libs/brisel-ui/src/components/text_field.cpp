/*
 * Styles single-line fields and text areas. Each component moves its input and options into a
 * callback; when that runs, it reads the theme, builds the layout for its kind of field and lays
 * the common look over it. The results are pushed onto the input's properties as separate styles
 * for text, focus and placeholder, and then the input becomes an element. The properties must be
 * complete before that last step, since the input is moved away in it.
 */
#include "brisel-ui/components/text_field.hpp"

#include <algorithm>

#include <rizu/app.hpp>

#include "headless/component_element.hpp"
#include "headless/components/layout/kit_layout.hpp"
#include "kit-common/kit.hpp"

namespace brisel_ui {

namespace brisel_field_cpp {

// Sizes 0 and 1 use step 3, size 2 uses step 4 and anything larger step 5, so callers needn't
// limit the size first.
std::size_t corner_step(std::uint8_t size) { return size <= 1 ? 3 : size == 2 ? 4 : 5; }

void corners(rizu::StyleRefinement& style, const Theme& theme, const FieldOptions& o)
{
    kit_common::set_corners(style, radius_px(theme, o.radius, corner_step(o.size)));
    style.corner_superellipse = 0.5f;
}

// Soft is the one variant whose text takes the chosen colour; the others stay on the muted scale.
rizu::Hsla enabled_text(const Theme& theme, const FieldOptions& o)
{
    return o.variant == FieldVariant::Soft ? solid(theme, o.color_variant, 12)
                                           : solid(theme, ColorVariant::Muted, 12);
}

void apply_look(headless::TextInputProps& props, const Theme& theme, const FieldOptions& o,
                rizu::StyleRefinement layout)
{
    rizu::StyleRefinement base = field_look(layout, theme, o);
    // Applied after field_look, so read-only wins over disabled: a field that is both gets its
    // text from neutral alpha step 9, not 6.
    if (props.is_read_only)
        base = field_alternate(std::move(base), theme);
    headless::push_style_fn(props.text_style, kit_common::refine_fn(std::move(base)));
    // Focus and placeholder start from an empty refinement, so they carry just their own changes
    // and not a second copy of the layout.
    headless::push_style_fn(props.focus_style, kit_common::refine_fn(field_focus({}, theme, o)));
    headless::push_style_fn(props.placeholder_style, kit_common::refine_fn(field_placeholder({}, theme, o)));
}

} // namespace brisel_field_cpp

rizu::StyleRefinement field_look(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    switch (o.variant) {
    case FieldVariant::Classic:
        style.background = rizu::Background(mode_surface(theme));
        style.box_shadow = floating_shadow(theme);
        break;
    case FieldVariant::Surface:
        style.background = rizu::Background(mode_surface(theme));
        style.box_shadow = std::vector<rizu::BoxShadow>{kit_common::ring(alpha(theme, ColorVariant::Muted, 5), false)};
        break;
    case FieldVariant::Soft: style.background = rizu::Background(alpha(theme, o.color_variant, 3)); break;
    // Ghost sets neither background nor shadow, so whatever the passed-in style holds stays.
    case FieldVariant::Ghost: break;
    }
    // Has to follow the switch to replace the variant's background. Even a Ghost field gets one
    // when disabled, while the variant's shadow is kept.
    if (o.disabled)
        style.background = rizu::Background(neutral_solid(theme, 3));
    // Sizes above 3 count as 3. The line height is read one step above the font size: size 2 gives
    // font step 3 and line height step 4, and size 3 gives steps 4 and 5.
    const std::size_t k = std::min<std::size_t>(o.size, 3);
    style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(theme, k + 1)));
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(theme, k + 2)));
    style.text.color = o.disabled ? neutral_alpha(theme, 6) : brisel_field_cpp::enabled_text(theme, o);
    return style;
}

rizu::StyleRefinement field_focus(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    const rizu::Hsla color = o.disabled ? neutral_alpha(theme, 8) : alpha(theme, o.color_variant, 8);
    return kit_common::focus_outline(std::move(style), color, std::nullopt, true);
}

rizu::StyleRefinement field_alternate(rizu::StyleRefinement style, const Theme& theme)
{
    style.background = rizu::Background(neutral_solid(theme, 3));
    style.text.color = neutral_alpha(theme, 9);
    return style;
}

rizu::StyleRefinement field_placeholder(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    rizu::Hsla color = brisel_field_cpp::enabled_text(theme, o);
    // Multiplies the alpha instead of setting it, so a text colour that is already translucent
    // gets fainter still: 1 becomes 0.6 and 0.5 becomes 0.3.
    color.a *= 0.6f;
    style.text.color = color;
    return style;
}

rizu::StyleRefinement text_field_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    // Limits the size for padding and height; corners() gets the options unchanged and has its own
    // upper case.
    const std::uint8_t size = std::min<std::uint8_t>(o.size, 3);
    brisel_field_cpp::corners(style, theme, o);
    kit_common::set_padding_x(style, kit_common::space(theme, size < 2 ? 2 : 3));
    style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    // Sizes 1 to 3 use spacing steps 5 to 7. Size 0 lies off that row, at one and a quarter times
    // step 4: 20 pixels if the step is 16.
    kit_common::set_height(style, size == 0 ? kit_common::space(theme, 4) * 1.25f : kit_common::space(theme, 4 + size));
    style.display = rizu::Display::Flex;
    style.align_items = rizu::AlignItems::Center;
    return style;
}

// Unlike the single-line layout, this sets no width, height or flex alignment of its own; it adds
// the corners to the headless padding.
rizu::StyleRefinement text_area_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    style = headless::text_area_padding_style(std::move(style), o.size, kit_common::space_px(theme));
    brisel_field_cpp::corners(style, theme, o);
    return style;
}

rizu::AnyElement TextField::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "brisel_ui::components::text_field::text_field::TextField",
        [input = std::move(m_input), options = m_options](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            brisel_field_cpp::apply_look(input.props(), theme, options, text_field_layout({}, theme, options));
            return std::move(input).into_any_element();
        }));
}

rizu::AnyElement TextArea::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "brisel_ui::components::text_area::text_area::TextArea",
        [input = std::move(m_input), options = m_options](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            brisel_field_cpp::apply_look(input.props(), theme, options, text_area_layout({}, theme, options));
            return std::move(input).into_any_element();
        }));
}

} // namespace brisel_ui
