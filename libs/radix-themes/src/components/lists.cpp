/*
 * Collects this library's list styles in one constant table and creates select and menu contents
 * from it. The small functions at the top adapt the style functions of the overlay look, which
 * take a size, to the table's signatures, which take a whole box or row look.
 */
#include "radix-themes/components/lists.hpp"

#include <rizu-image/svg.hpp>

#include "kit-common/lists.hpp"
#include "radix-themes/overlay_style.hpp"

namespace radix_themes {

namespace lists_cpp {

using kit_common::ListBoxLook;

rizu::StyleRefinement content(rizu::StyleRefinement style, const Theme& t, const ListBoxLook& box)
{
    return list_content_style(std::move(style), t, box.size);
}
rizu::StyleRefinement rows(rizu::StyleRefinement style, const Theme& t, const ListBoxLook& box)
{
    return list_rows_style(std::move(style), t, box.size);
}
// Unlike the content and rows, a separator also depends on the kind of list, so `box.kind` is
// passed along.
rizu::StyleRefinement separator(rizu::StyleRefinement style, const Theme& t, const ListBoxLook& box)
{
    return list_separator_style(std::move(style), t, box.kind, box.size);
}
rizu::StyleRefinement indicator(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    return select_indicator_style(std::move(style), t, row.size);
}

// The radix icons' own 15-pixel square.
rizu::AnyElement check_mark(const Theme& t)
{
    rizu::StyleRefinement icon;
    icon.size.width = rizu::Length(rizu::Pixels(15));
    icon.size.height = rizu::Length(rizu::Pixels(15));
    return rizu_image::set_svg_icon_path(rizu_image::svg(), t.icons.check.view()).with_style(icon).into_any_element();
}

// Functions whose signatures already fit are entered directly. Designated initializers must follow
// the order in which `ListLook` declares its members, so a new entry has to go in at the matching
// place.
constexpr kit_common::ListLook radix_list_look{
    .content = content,
    .rows = rows,
    .separator = separator,
    .select_row = select_row_style,
    .select_indicator = indicator,
    .menu_row = menu_row_style,
    .highlighted = highlighted_row_style,
    .check_mark = check_mark,
};

} // namespace lists_cpp

// The table has static storage, so the returned reference stays valid for the whole run and
// callers may keep it.
const kit_common::ListLook& list_look() { return lists_cpp::radix_list_look; }

rizu::Entity<headless::SelectContent> select_content(rizu::App& app, headless::SharedSelectContentState state,
                                                     headless::SharedPopperContentState popper)
{
    // Both shared states are moved into the new content; the look comes from the same table that
    // `menu_content` uses, which keeps the two kinds of list alike.
    return headless::SelectContent::create(app, std::move(state), std::move(popper),
                                           kit_common::select_list_look(list_look()));
}

rizu::Entity<headless::MenuContent> menu_content(rizu::App& app, headless::SharedMenuContentState state,
                                                 headless::SharedPopperContentState popper)
{
    return headless::MenuContent::create(app, std::move(state), std::move(popper),
                                         kit_common::menu_list_look(list_look()));
}

} // namespace radix_themes
