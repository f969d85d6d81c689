/*
 * Draws a code block as a frame holding a header and a body, with a button that copies the code.
 * The theme and the caller's look are turned into three style refinements, which kit_common
 * assembles together with the button. Header and body share one padding rule so that their
 * contents line up at the sides.
 */
#include "brisel-ui/components/code_block.hpp"

#include <lucide-icons/lucide_icon_element.hpp>
#include <rizu/app.hpp>

#include "brisel-ui/colors.hpp"
#include "brisel-ui/button_style.hpp"
#include "kit-common/button.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/rich_text.hpp"

namespace brisel_ui {

namespace code_block_cpp {

// 8 pixels above and below, 16 at the sides, at the theme's scaling.
void pad(rizu::StyleRefinement& style, const Theme& t)
{
    kit_common::set_padding_y(style, 8 * t.scaling);
    kit_common::set_padding_x(style, 16 * t.scaling);
}

} // namespace code_block_cpp

rizu::AnyElement copy_button(rizu::SharedString code)
{
    // What the size 0 square leaves inside its padding, so the icon keeps
    // its proportions.
    rizu::StyleRefinement icon;
    icon.size.width = rizu::Length(rizu::Pixels(12));
    icon.size.height = rizu::Length(rizu::Pixels(12));
    return kit_common::copy_button_element("brisel_ui::components::button::button::Button", button_styles,
                                           std::move(code), lucide_icons::lucide_icon(lucide_icons::LucideIcon::Copy).with_style(icon).into_any_element());
}

rizu::AnyElement code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                            rizu::SpanLayout layout, const CodeBlockLook& look, rizu::Window& window, rizu::App& app)
{
    using namespace code_block_cpp;
    const Theme& t = Theme::global(app);
    const theme::BriselUIPolychromy& p = polychromy(t);
    // The look's variant reaches the frame's border and the body's background; the header keeps
    // the muted background and the base border colour whatever the variant.
    const VariantColors colors = variant_colors(t, look.color_variant);
    // 14 pixels at a rem of 16. It is given in rem, while the padding is multiplied by the theme's
    // scaling.
    const rizu::AbsoluteLength small_text{rizu::rems(0.875f)};

    // The frame sits on muted step 3, which shows under the header.
    rizu::StyleRefinement frame;
    frame.background = rizu::Background(solid(t, ColorVariant::Muted, 3));
    frame.text.font_size = small_text;
    kit_common::set_border(frame, 1, colors.outline);
    kit_common::set_corners(frame, radius_px(t, look.radius, 6));
    frame.corner_superellipse = 0.5f;
    frame.overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};

    rizu::StyleRefinement header;
    header.text.font_size = small_text;
    // A bottom edge alone, as the line between header and body; the frame draws the outer border.
    header.border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    header.border_color = p.base.border;
    pad(header, t);

    rizu::StyleRefinement body;
    body.text.font_size = small_text;
    // Normal white space lets long lines wrap; the frame hides whatever runs past its edges.
    body.text.white_space = rizu::WhiteSpace::Normal;
    pad(body, t);
    body.background = rizu::Background(colors.soft);

    // code is needed twice, for the block and for the button, so it isn't moved: arguments have no
    // fixed order of evaluation, and a move in one could leave the other with an empty string.
    return kit_common::styled_code_block(std::move(id), code, language, std::move(layout),
                                         {std::move(frame), std::move(header), std::move(body)}, copy_button(code),
                                         window, app);
}

} // namespace brisel_ui
