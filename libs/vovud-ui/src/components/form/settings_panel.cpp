/*
 * Builds the column a settings page sits in, and styles the sections and headers stacked inside
 * it. settings_panel makes the outer element with an id and an optional child, taking its style
 * from settings_panel_style, which can also be applied to a div the caller already has. The
 * section helpers likewise take a div, write into its style and hand it back.
 */
#include "vovud-ui/components/form/settings_panel.hpp"

#include "kit-common/kit.hpp"

namespace vovud_ui {

rizu::StatefulElement<rizu::Div> settings_panel(rizu::App& app, std::optional<rizu::AnyElement> child,
                                                std::source_location at)
{
    // The id comes from `at`, so two panels built with the same source location get equal ids.
    rizu::StatefulElement<rizu::Div> panel =
        settings_panel_style(rizu::Div(), app).id(rizu::ElementId::code_location(at));
    // child changes panel in place, so its result can be dropped and panel itself returned.
    if (child)
        (void)std::move(panel).child(std::move(*child));
    return panel;
}

rizu::Div settings_panel_style(rizu::Div div, rizu::App& app)
{
    rizu::StyleRefinement& s = div.style();
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Column;
    s.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
    s.flex_grow = 1.0f;
    s.min_size.width = rizu::Length(rizu::Pixels(450));
    const rizu::Hsla shade{0, 0, 0, 0.1f};
    s.box_shadow = std::vector<rizu::BoxShadow>{kit_common::shadow_layer(shade, 0, 4, 6, -1, false),
                                               kit_common::shadow_layer(shade, 0, 2, 4, -2, false)};
    s.background = rizu::Background(theme::Theme::global(app).background());
    return div;
}

rizu::Div section_column_style(rizu::Div div, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    rizu::StyleRefinement& s = div.style();
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Column;
    s.align_items = rizu::AlignItems::Start;
    s.justify_content = rizu::AlignContent::Start;
    s.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    // The column fills its parent up to 64 rems, which is 1024 pixels at a 16-pixel rem.
    s.max_size.width = rizu::Length(rizu::rems(64));
    kit_common::set_padding_y(s, kit_common::space(theme, 4));
    kit_common::set_padding_x(s, kit_common::space(theme, 6));
    kit_common::set_gap(s, kit_common::space(theme, 2));
    return div;
}

rizu::Div section_header_style(rizu::Div div, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    rizu::StyleRefinement& s = div.style();
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Column;
    s.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    kit_common::set_gap(s, kit_common::space(theme, 3));
    kit_common::set_padding_y(s, kit_common::space(theme, 4));
    s.border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    rizu::Hsla border = theme.border();
    // border is a copy, so halving its alpha, say from 0.2 to 0.1, leaves the theme's own colour
    // alone.
    border.a /= 2;
    s.border_color = border;
    return div;
}

} // namespace vovud_ui
