/*
 * Computes the frame, header and body styles of a code block and passes them, with a copy button,
 * to the shared block builder. Lines and the body tint come from the scale of `look.accent`, the
 * text from the separate `look.color`.
 */
#include "radix-themes/components/code_block.hpp"

#include <radix-icons/radix_icon_element.hpp>
#include <rizu/app.hpp>

#include "kit-common/button.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/rich_text.hpp"
#include "radix-themes/button_style.hpp"
#include "radix-themes/typography.hpp"

namespace radix_themes {

namespace code_block_cpp {

// Rounds one end of a box and leaves the other two corners unset, so that header and body meet in
// a straight edge.
void set_corner_pair(rizu::StyleRefinement& style, float r, bool top)
{
    const rizu::AbsoluteLength px{rizu::Pixels(r)};
    if (top) {
        style.corner_radii.top_left = px;
        style.corner_radii.top_right = px;
    } else {
        style.corner_radii.bottom_right = px;
        style.corner_radii.bottom_left = px;
    }
}

} // namespace code_block_cpp

rizu::AnyElement copy_button(rizu::SharedString code)
{
    rizu::StyleRefinement icon;
    icon.size.width = rizu::Length(rizu::Pixels(15));
    icon.size.height = rizu::Length(rizu::Pixels(15));
    // Uses the same element name and `button_styles` as a regular button, so the copy button
    // follows changes to the button look.
    return kit_common::copy_button_element("radix_themes::components::button::button::Button", button_styles,
                                           std::move(code), radix_icons::radix_icon(radix_icons::RadixIcon::Copy).with_style(icon).into_any_element());
}

rizu::AnyElement code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                            rizu::SpanLayout layout, const CodeBlockLook& look, rizu::Window& window, rizu::App& app)
{
    using namespace code_block_cpp;
    const Theme& t = Theme::global(app);
    const Scale s = scale_of(t, look.accent, look.color_variant);
    // One radius serves all three boxes; if the header or body used another, its corners would no
    // longer line up with the frame's.
    const float r = kit_common::radius_on(t, look.radius, look.radius_custom, 3);
    const rizu::AbsoluteLength small_text{rizu::rems(0.875f)};
    const rizu::AbsoluteLength line{rizu::Pixels(1)};

    rizu::StyleRefinement frame;
    // The outline is a shadow ring, not a border width, in the same alpha 5 as the line under the
    // header.
    frame.box_shadow = std::vector<rizu::BoxShadow>{kit_common::ring(s.alpha(5))};
    kit_common::set_corners(frame, r);
    frame.overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};
    frame.text.color = accent_text_color(t, look.color);
    frame.text.font_size = small_text;

    rizu::StyleRefinement header;
    header.text.font_size = small_text;
    header.border_widths.bottom = line;
    header.border_color = s.alpha(5);
    set_corner_pair(header, r, true);
    kit_common::set_padding_y(header, kit_common::space(t, 2));
    kit_common::set_padding_x(header, kit_common::space(t, 4));
    header.overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};

    rizu::StyleRefinement body;
    body.text.font_size = small_text;
    body.text.white_space = rizu::WhiteSpace::Normal;
    set_corner_pair(body, r, false);
    kit_common::set_padding_y(body, kit_common::space(t, 2));
    kit_common::set_padding_x(body, kit_common::space(t, 4));
    body.background = rizu::Background(s.alpha(2));
    body.overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};

    // `code` is used twice and moved in neither place: C++ leaves the evaluation order of
    // arguments unspecified, so a move in one could empty the string before the other reads it.
    return kit_common::styled_code_block(std::move(id), code, language, std::move(layout),
                                         {std::move(frame), std::move(header), std::move(body)}, copy_button(code),
                                         window, app);
}

} // namespace radix_themes
