/*
 * Collects the style functions for list content, rows, separators and indicators in one table,
 * which select and menu contents both draw from. Each content is created by its headless class,
 * with the table first converted to the form that class takes. A change to the table therefore
 * shows in selects and menus alike.
 */
#include "brisel-ui/components/lists.hpp"

#include <rizu-image/svg.hpp>

#include "brisel-ui/list_style.hpp"

namespace brisel_ui {

namespace brisel_lists_cpp {

// A check mark in the row's text colour.
rizu::AnyElement check_mark(const Theme& t)
{
    // One rem square, so the mark grows with the rem size; its path comes from the theme's icon
    // set.
    rizu::StyleRefinement icon;
    icon.size.width = rizu::Length(rizu::rems(1));
    icon.size.height = rizu::Length(rizu::rems(1));
    return rizu_image::set_svg_icon_path(rizu_image::svg(), t.icons.check.view()).with_style(icon).into_any_element();
}

constexpr kit_common::ListLook brisel_list_look{
    .content = list_content_style,
    .rows = list_rows_style,
    .separator = list_separator_style,
    .select_row = select_row_style,
    .select_indicator = select_indicator_style,
    .menu_row = menu_row_style,
    .highlighted = highlighted_row_style,
    .check_mark = check_mark,
};

} // namespace brisel_lists_cpp

// The table is a namespace-level constant, so the reference stays valid for the whole run.
const kit_common::ListLook& list_look() { return brisel_lists_cpp::brisel_list_look; }

rizu::Entity<headless::SelectContent> select_content(rizu::App& app, headless::SharedSelectContentState state,
                                                     headless::SharedPopperContentState popper)
{
    return headless::SelectContent::create(app, std::move(state), std::move(popper),
                                           kit_common::select_list_look(list_look()));
}

rizu::Entity<headless::MenuContent> menu_content(rizu::App& app, headless::SharedMenuContentState state,
                                                 headless::SharedPopperContentState popper)
{
    return headless::MenuContent::create(app, std::move(state), std::move(popper),
                                         kit_common::menu_list_look(list_look()));
}

} // namespace brisel_ui
