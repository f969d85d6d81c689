#pragma once

// What the select and the menu contents share: their rows (items, custom
// rows, separators), the keyboard moves over choosable rows (an item that
// is not disabled) without wrap-around, and the row and list elements.
// Both close at once: a dismiss sets `dismissing`, and the next render
// emits `DismissCompletedEvent` and draws nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/style.hpp>

#include "headless/components/dialog/dialog_content.hpp"
#include "headless/components/popper/popper_content.hpp"
#include "headless/components/sectioned_scroll_area/sectioned_scroll_area.hpp"
#include "theme/theme.hpp"

namespace headless {

using ClickCallback = std::shared_ptr<std::function<void(rizu::Window&, rizu::App&)>>;

// 26 is "no colour name".
inline constexpr std::uint8_t no_color_name = 26;

// The fields select and menu items share.
struct ListItemBase {
    rizu::ElementId id;
    bool disabled = false;
    ClickCallback on_click;
    std::uint8_t color_name = no_color_name;
    // The row's corners, read by the kits.
    theme::Radius radius = theme::Radius::Medium;
    float radius_custom = 0;
    rizu::StyleFns style;
    rizu::StyleFns highlighted_style;

    explicit ListItemBase(rizu::ElementId element_id) : id(std::move(element_id)) {}
};

enum class ListRowKind : std::uint8_t { Item, Custom, Separator };

template <typename Item>
struct ListRow {
    ListRowKind kind = ListRowKind::Separator;
    std::optional<Item> item;
    // A custom row's element, given its index.
    std::shared_ptr<std::function<rizu::AnyElement(std::size_t, rizu::Window&, rizu::App&)>> custom;

    static ListRow of(Item item) { return {ListRowKind::Item, std::move(item), nullptr}; }
    static ListRow separator() { return {}; }
    static ListRow custom_row(std::shared_ptr<std::function<rizu::AnyElement(std::size_t, rizu::Window&, rizu::App&)>> build)
    {
        return {ListRowKind::Custom, std::nullopt, std::move(build)};
    }
    bool is_choosable() const { return kind == ListRowKind::Item && item && !item->disabled; }
};

namespace list_content_impl {
template <typename Content>
struct Ops;
}

enum class ListMove : std::uint8_t { Next, Previous, First, Last };

// Keyboard moves over `rows`; each returns the new highlighted row. None of
// them wraps around; a highlight past the end is tolerated.
template <typename Row>
std::optional<std::size_t> list_select_first(const std::vector<Row>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].is_choosable())
            return i;
    return std::nullopt;
}
template <typename Row>
std::optional<std::size_t> list_select_last(const std::vector<Row>& rows, std::optional<std::size_t> focused)
{
    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows[i].is_choosable())
            return i;
    return focused;
}
template <typename Row>
std::optional<std::size_t> list_select_next(const std::vector<Row>& rows, std::optional<std::size_t> focused)
{
    if (!focused)
        return list_select_first(rows);
    for (std::size_t i = *focused + 1; i < rows.size(); ++i)
        if (rows[i].is_choosable())
            return i;
    return focused;
}
template <typename Row>
std::optional<std::size_t> list_select_previous(const std::vector<Row>& rows, std::optional<std::size_t> focused)
{
    if (!focused)
        return list_select_last(rows, focused);
    for (std::size_t i = std::min(*focused, rows.size()); i-- > 0;)
        if (rows[i].is_choosable())
            return i;
    return focused;
}
template <typename Row>
std::optional<std::size_t> list_move(const std::vector<Row>& rows, std::optional<std::size_t> focused, ListMove move)
{
    switch (move) {
    case ListMove::Next: return list_select_next(rows, focused);
    case ListMove::Previous: return list_select_previous(rows, focused);
    case ListMove::First: return list_select_first(rows);
    case ListMove::Last: return list_select_last(rows, focused);
    }
    return focused;
}

// The box of a list: backdrop at full opacity, then a column of at most
// three quarters of the viewport's height whose header stays while the
// rows scroll; presses on it never reach the backdrop. The caller adds its
// styles, key context, focus and actions to `box`.
// `on_rows` learns the rows' bounds at every prepaint.
rizu::AnyElement list_content_element(const PopperAnchor& anchor, rizu::Entity<PopperContentRenderer> renderer,
                                      SectionedScrollArea box, std::optional<rizu::AnyElement> header,
                                      std::vector<rizu::AnyElement> rows, const rizu::StyleFns& list_styles,
                                      rizu::ScrollHandle scroll, rizu::Div::ChildrenPrepainted on_rows,
                                      rizu::Window& window);

// Raises the box's minimum width to the trigger's when the list opens from
// one, so a list of short rows never sits narrower than what opened it.
void at_least_trigger_wide(rizu::StyleRefinement& box, const PopperAnchor& anchor, rizu::Window& window);

// Scrolls the least that shows all of `row` (window coordinates, as
// prepainted) in the handle's view, or its top when it is taller; the new
// offset shows from the next frame, which it asks for.
void scroll_row_into_view(const rizu::ScrollHandle& scroll, rizu::Bounds<rizu::Pixels> row, rizu::Window& window);

// How rows of one height lay out in a list's scroll view, learnt from a
// frame that laid some out: row i's top lies `origin + i * pitch` below the
// top of the scrolled content, and each row is `height` high. A list that
// knows it builds only the rows in view and stands in for the others with
// padding of their height.
struct RowGeometry {
    float origin = 0;
    float height = 0;
    float pitch = 0;
};

// The rows a list opened with builds before it knows its geometry: enough
// to measure a long list's width by, never all of a list of any length.
inline constexpr std::size_t rows_before_geometry = 256;

// The geometry of rows `first`… laid out at `rows` (window coordinates, as
// prepainted) in the handle's view; none unless there are two or more rows
// of one height, evenly spaced.
std::optional<RowGeometry> row_geometry(const std::vector<rizu::Bounds<rizu::Pixels>>& rows, std::size_t first,
                                        const rizu::ScrollHandle& scroll);
// The rows [first, end) of `count` that meet the handle's view at its
// offset, clamped as the next prepaint will clamp it.
std::pair<std::size_t, std::size_t> rows_in_view(const RowGeometry& rows, std::size_t count,
                                                 const rizu::ScrollHandle& scroll);
// Scrolls the least that shows all of row `ix` (its top when it is taller
// than the view); it shows in the frame being built.
void scroll_row_into_view(const rizu::ScrollHandle& scroll, const RowGeometry& rows, std::size_t ix);

// A row's listeners: pointer moves highlight it (`hover(ix)`), a click runs
// `on_click` and then dismisses the list.
void add_row_listeners(rizu::Div& row, std::size_t ix, ClickCallback on_click,
                       std::function<void(std::size_t, rizu::App&)> hover,
                       rizu::Entity<PopperContentRenderer> renderer);
// The pointer part alone, for a disabled menu row.
void add_row_hover(rizu::Div& row, std::size_t ix, std::function<void(std::size_t, rizu::App&)> hover);

} // namespace headless
