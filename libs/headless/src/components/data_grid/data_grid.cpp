/*
 * Draws a table of pinned and scrolling columns under a header, building rows and cells for the
 * ranges its lists ask for. A DataGrid carries the settings and callbacks; turned into an element,
 * it moves them into a DataGridRenderer, whose update fits the new columns onto the kept widths
 * and whose render reads both. Head cells record their bounds in the renderer; the rows take them
 * as cell sizes and resize_column measures a drag from them. One horizontal scroll handle, shared
 * by the header and the rows, keeps the two aligned.
 */
#include "headless/components/data_grid/data_grid.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/elements/callback_element.hpp>
#include <rizu/key_context.hpp>
#include <rizu/view.hpp>

#include "headless/component_element.hpp"
#include "headless/components/scrollbar/scrollbar.hpp"
#include "headless/components/uniform_list/uniform_list.hpp"
#include "headless/components/virtual_list/virtual_list.hpp"
#include "theme/theme.hpp"

namespace headless {

namespace data_grid_impl {

constexpr const char* renderer_target = "headless::components::data_grid::xrenderer";
constexpr const char* head_target = "headless::components::data_grid::xcomponents::head";
constexpr const char* rows_target = "headless::components::data_grid::xcomponents::rows";
constexpr const char* row_target = "headless::components::data_grid::xcomponents::row";

using rizu::Pixels;

const rizu::Length full = rizu::Length(rizu::DefiniteLength::fraction(1.0f));

// A childless box whose prepaint hands its bounds on.
rizu::AnyElement bounds_probe(rizu::StyleRefinement style,
                              std::function<void(rizu::Bounds<rizu::Pixels>, rizu::Window&, rizu::App&)> on_bounds)
{
    // CallbackElement hands the result of its prepaint callback to its paint callback. There is no
    // paint callback here, so the bool is a mere placeholder and nothing is drawn.
    return rizu::AnyElement::from(rizu::CallbackElement<bool>(
        std::move(style),
        [on_bounds = std::move(on_bounds)](rizu::Bounds<rizu::Pixels> bounds, rizu::Window& w, rizu::App& a) {
            on_bounds(bounds, w, a);
            return true;
        },
        nullptr));
}

// The common frame of head and body cells: the width is in pixels, the height fills the row, and
// larger content is clipped rather than spilling into the next column. The body's cells are
// refined with cell_style afterwards, which can replace these values.
rizu::Div cell_box(float width)
{
    rizu::Div box;
    box.style().display = rizu::Display::Flex;
    box.style().flex_direction = rizu::FlexDirection::Row;
    box.style().align_items = rizu::AlignItems::Center;
    box.style().size.width = rizu::Length(rizu::Pixels(width));
    box.style().size.height = full;
    box.style().overflow.x = rizu::Overflow::Hidden;
    box.style().overflow.y = rizu::Overflow::Hidden;
    return box;
}

// The view that follows the pointer during a resize. It is an empty div, so the drag shows nothing
// of its own.
struct DragView {
    rizu::AnyElement render(rizu::Window&, rizu::Context<DragView>&) { return rizu::div().into_any_element(); }
};

// Builds the strip at the right of a head cell that starts a resize. The drag carries the grid's
// entity id and the column, and a listener put on the window at paint time reads them back from
// the active drag and calls resize_column. Listening on the window matters because the pointer
// soon leaves a strip three pixels wide.
rizu::AnyElement resize_handle(const rizu::Entity<DataGridRenderer>& grid, const ColumnRenderer& column)
{
    auto handle = rizu::div().id("ResizeHandle");
    handle.style().position = rizu::Position::Absolute;
    handle.style().inset.right = rizu::Length(rizu::Pixels(3));
    handle.style().size.width = rizu::Length(rizu::Pixels(3));
    handle.style().size.height = full;
    handle.style().mouse_cursor = rizu::CursorStyle::ResizeColumn;
    (void)std::move(handle)
        .occlude()
        .on_drag(ColumnResizeDrag{grid.entity_id(), column},
                 [](const ColumnResizeDrag&, rizu::Point<rizu::Pixels>, rizu::Window&, rizu::App& app) {
                     return rizu::AnyView::from(app.new_entity<DragView>([] { return DragView{}; }));
                 });
    // Each handle moves the widths of its own grid on every pointer move of the drag.
    rizu::StyleRefinement hook;
    hook.position = rizu::Position::Absolute;
    (void)std::move(handle).child(rizu::AnyElement::from(rizu::CallbackElement<bool>(
        std::move(hook), [](rizu::Bounds<rizu::Pixels>, rizu::Window&, rizu::App&) { return true; },
        [grid](rizu::Bounds<rizu::Pixels>, bool, rizu::Window& window, rizu::App&) {
            window.on_mouse_event([grid](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase, rizu::Window& w,
                                         rizu::App& app) {
                const auto* move = event.as<rizu::MouseMoveEvent>();
                if (!move || phase != rizu::DispatchPhase::Bubble || !w.active_drag())
                    return;
                const std::shared_ptr<rizu::AnyValue>& payload = w.active_drag()->payload;
                // The payload is type-erased and may belong to some other kind of drag, so its
                // type is compared before the static_cast below.
                if (!payload || payload->type_id() != rizu::type_id_of<ColumnResizeDrag>())
                    return;
                const auto& drag = *static_cast<const ColumnResizeDrag*>(payload->get());
                // Other grids in the window have listeners too; the entity id keeps a drag in one
                // grid from changing another's widths.
                if (drag.grid != grid.entity_id())
                    return;
                app.update(grid, [&](DataGridRenderer& r, rizu::Context<DataGridRenderer>&) {
                    resize_column(r, drag.column, move->position.x.value);
                });
            });
        })));
    return std::move(handle).into_any_element();
}

// Wraps what render_head_cell returns in a cell of the column's width, then adds a resize handle
// if the column allows it and a probe that writes the cell's bounds back to the renderer. The cell
// is positioned Relative because the handle and the probe are placed absolutely against it.
rizu::AnyElement head_cell(const rizu::Entity<DataGridRenderer>& grid, const ColumnRenderer& column,
                           const std::optional<rizu::StyleRefinement>& head_cell_style,
                           const DataGrid::RenderHeadCell& render, rizu::Window& window, rizu::App& app)
{
    XLOG_DEBUG(head_target, "column.width={}", column.width);
    auto cell = rizu::div().id(rizu::ElementId(fmt::format("Head:{}", column.column.id.view())));
    cell.style().display = rizu::Display::Flex;
    cell.style().flex_direction = rizu::FlexDirection::Row;
    cell.style().position = rizu::Position::Relative;
    // The cell itself takes the column's width, so a look's padding falls
    // inside it and the head stays aligned with the body's cells.
    cell.style().size.width = rizu::Length(rizu::Pixels(column.width));
    // Cells keep their width when the columns together are wider than the header, so the header
    // scrolls instead of squeezing them.
    cell.style().flex_shrink = 0.0f;
    cell.style().refine_opt(head_cell_style);
    rizu::Div content = cell_box(column.width);
    // Replaces the width set by cell_box: the content fills what the look's padding leaves of the
    // cell.
    content.style().size.width = full;
    (void)std::move(cell).child((*render)(std::move(content), column, window, app));
    if (column.column.is_resizable)
        (void)std::move(cell).child(resize_handle(grid, column));
    rizu::StyleRefinement probe;
    probe.position = rizu::Position::Absolute;
    // Pinned to the cell's edges: a look's padding must not move the
    // column's recorded left edge.
    probe.inset.left = rizu::Length(rizu::Pixels(0));
    probe.inset.top = rizu::Length(rizu::Pixels(0));
    probe.size.width = full;
    probe.size.height = full;
    const std::size_t ix = column.column.ix;
    (void)std::move(cell).child(bounds_probe(std::move(probe), [grid, ix](rizu::Bounds<rizu::Pixels> bounds, rizu::Window&,
                                                                          rizu::App& a) {
        a.update(grid, [&](DataGridRenderer& r, rizu::Context<DataGridRenderer>&) {
            // ix was captured when the cell was built; the check covers a column list that has
            // become shorter by the time the bounds arrive.
            if (ix < r.columns.size())
                r.columns[ix].bounds = bounds;
        });
    }));
    return std::move(cell).into_any_element();
}

// Builds the scrolling cells of one row. start and end count non-pinned columns, not positions in
// columns, so an index is looked up through non_pinned_ix: with one pinned column in front, index
// 0 finds the column at position 1. columns is the snapshot render_rows took for its range.
ItemElements render_cells(const rizu::Entity<DataGridRenderer>& grid, std::size_t row,
                          const std::shared_ptr<const std::vector<ColumnRenderer>>& columns, std::size_t start,
                          std::size_t end, rizu::Window& window, rizu::App& app)
{
    XLOG_DEBUG(row_target, "virtual_list, range={}..{}", start, end);
    const DataGridRenderer& r = app.read(grid);
    const DataGrid& p = defaultable(r.props);
    // Held by value: the shared function stays alive through the loop even if a callback, which is
    // given app, leads to new props.
    const DataGrid::RenderCell render = p.render_cell;
    const std::optional<rizu::StyleRefinement> cell_style = rizu::fold_style_fns(p.cell_style);
    ItemElements out;
    for (std::size_t i = start; i < end; ++i) {
        const auto found = std::find_if(columns->begin(), columns->end(),
                                        [i](const ColumnRenderer& c) { return c.non_pinned_ix == i; });
        if (found == columns->end())
            continue;
        XLOG_DEBUG(row_target, "column_renderer={}", debug_form(*found));
        rizu::Div box = cell_box(found->width);
        box.style().refine_opt(cell_style);
        if (std::optional<rizu::AnyElement> cell = (*render)(std::move(box), row, *found, window, app))
            out.push_back(std::move(*cell));
    }
    return out;
}

// Builds the body rows from start up to but not including end, for the UniformList in render. A
// row is a flex line of two parts: the pinned cells, built here, and a horizontal VirtualList
// whose cells render_cells builds on request. Styles and callbacks are looked up once for the
// range, not per row.
ItemElements render_rows(const rizu::Entity<DataGridRenderer>& grid, std::size_t start, std::size_t end,
                         rizu::Window& window, rizu::App& app)
{
    XLOG_DEBUG(rows_target, "range={}..{}", start, end);
    const DataGridRenderer& r = app.read(grid);
    const DataGrid& p = defaultable(r.props);
    const float height = r.row_height();
    const std::optional<rizu::StyleRefinement> row_style = rizu::fold_style_fns(p.row_style);
    const std::optional<rizu::StyleRefinement> cell_style = rizu::fold_style_fns(p.cell_style);
    const DataGrid::RenderRow render_row = p.render_row;
    const DataGrid::RenderCell render_cell = p.render_cell;
    const rizu::ScrollHandle horizontal = r.horizontal_scroll_handle;
    // One copy of the columns, and one list of cell sizes, for all rows of the range.
    auto columns = std::make_shared<const std::vector<ColumnRenderer>>(r.columns);
    auto sizes = std::make_shared<std::vector<rizu::Size<rizu::Pixels>>>();
    // Item sizes are the bounds recorded by the head cells' probes, not the width fields. They
    // follow the order of the columns, so the entry at i belongs to the column whose non_pinned_ix
    // is i.
    for (const ColumnRenderer& c : *columns)
        if (c.non_pinned_ix)
            sizes->push_back(c.bounds.size);
    const ItemSizes shared_sizes = sizes;
    const std::size_t non_pinned = sizes->size();

    ItemElements rows;
    for (std::size_t row = start; row < end; ++row) {
        // render_row provides the bare div, the layout below overrides what it set for the same
        // fields, and row_style comes last and can override both.
        rizu::Div base = (*render_row)(row, window, app);
        auto line = std::move(base).id(rizu::ElementId("Row", row));
        line.style().display = rizu::Display::Flex;
        line.style().flex_direction = rizu::FlexDirection::Row;
        line.style().align_items = rizu::AlignItems::Center;
        line.style().size.width = full;
        line.style().size.height = rizu::Length(rizu::Pixels(height));
        line.style().refine_opt(row_style);

        rizu::Div pinned;
        pinned.style().display = rizu::Display::Flex;
        pinned.style().flex_direction = rizu::FlexDirection::Row;
        pinned.style().align_items = rizu::AlignItems::Center;
        pinned.style().justify_content = rizu::AlignContent::Center;
        pinned.style().position = rizu::Position::Relative;
        pinned.style().size.height = full;
        for (const ColumnRenderer& c : *columns) {
            if (!c.column.is_pinned)
                continue;
            rizu::Div box = cell_box(c.width);
            box.style().refine_opt(cell_style);
            std::optional<rizu::AnyElement> cell = (*render_cell)(std::move(box), row, c, window, app);
            if (!cell)
                break;
            pinned.child(std::move(*cell));
        }

        // The row number serves as the id, so the lists of different rows stay distinct. The
        // closure shares ownership of the columns snapshot, which therefore lives as long as the
        // list can call back.
        VirtualList cells(rizu::ElementId(std::uint64_t{row}), Axis::Horizontal, non_pinned, shared_sizes,
                          [grid, row, columns](std::size_t s, std::size_t e, rizu::Window& w, rizu::App& a) {
                              return render_cells(grid, row, columns, s, e, w, a);
                          });
        cells.style().size.width = full;
        cells.style().size.height = full;
        cells.style().overflow.x = rizu::Overflow::Scroll;
        cells.style().overflow.y = rizu::Overflow::Scroll;
        // The same handle goes to the header's scrolling area in render: scrolling one row moves
        // the header and the other rows along.
        cells.scroll_handle = horizontal;

        (void)std::move(line).child(std::move(pinned)).child(std::move(cells).into_any_element());
        rows.push_back(std::move(line).into_any_element());
    }
    return rows;
}

} // namespace data_grid_impl


std::string debug_form(const Column& c)
{
    using namespace data_grid_impl;
    return fmt::format("Column {{ id: {:?}, name: {:?}, ix: {}, column_type: {}, default_width: {}, "
                       "default_column_sort: {}, value_type: {}, is_sortable: {}, is_movable: {}, is_resizable: {}, "
                       "is_pinned: {} }}",
                       std::string(c.id.view()), std::string(c.name.view()), c.ix,
                       static_cast<int>(c.column_type), c.default_width, static_cast<int>(c.default_column_sort),
                       static_cast<int>(c.value_type), c.is_sortable, c.is_movable, c.is_resizable, c.is_pinned);
}

std::string debug_form(const ColumnRenderer& c)
{
    using namespace data_grid_impl;
    return fmt::format("ColumnRenderer {{ column: {}, non_pinned_ix: {}, width: {}, bounds: {}, column_sort: {} }}",
                       debug_form(c.column),
                       c.non_pinned_ix ? fmt::format("Some({})", *c.non_pinned_ix) : std::string("None"), c.width,
                       c.bounds, static_cast<int>(c.column_sort));
}

// Maps the grid's size setting to a height in pixels, used for the header and the rows alike.
// Values 0, 1 and 2 give 26, 30 and 32; anything from 3 up gives 40.
float data_grid_row_height(std::uint8_t size)
{
    using namespace data_grid_impl;
    switch (size) {
    case 0: return 26;
    case 1: return 30;
    case 2: return 32;
    default: return 40;
    }
}

// Fills in the callbacks, because update and render call them without a null check. A grid with
// nothing else set has no columns and no rows and shows an empty box as its body. A caller that
// replaces a callback must put a non-null function in its place.
DataGrid::DataGrid(rizu::ElementId id)
{
    using namespace data_grid_impl;
    interactivity_.element_id = std::move(id);
    columns = std::make_shared<const std::function<std::vector<Column>(rizu::App&)>>(
        [](rizu::App&) { return std::vector<Column>{}; });
    row_count = std::make_shared<const std::function<std::size_t(rizu::App&)>>([](rizu::App&) { return std::size_t{0}; });
    render_row = std::make_shared<const std::function<rizu::Div(std::size_t, rizu::Window&, rizu::App&)>>(
        [](std::size_t, rizu::Window&, rizu::App&) { return rizu::Div(); });
    render_head_cell = std::make_shared<
        const std::function<rizu::AnyElement(rizu::Div, const ColumnRenderer&, rizu::Window&, rizu::App&)>>(
        [](rizu::Div box, const ColumnRenderer& c, rizu::Window&, rizu::App&) {
            return std::move(box).child(c.column.name).into_any_element();
        });
    render_cell = std::make_shared<const std::function<std::optional<rizu::AnyElement>(
        rizu::Div, std::size_t, const ColumnRenderer&, rizu::Window&, rizu::App&)>>(
        [](rizu::Div box, std::size_t, const ColumnRenderer&, rizu::Window&, rizu::App&) {
            return std::optional(std::move(box).into_any_element());
        });
    render_empty = std::make_shared<const std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
        [](rizu::Window&, rizu::App&) {
            rizu::Div box;
            box.style().display = rizu::Display::Flex;
            box.style().flex_direction = rizu::FlexDirection::Row;
            box.style().align_items = rizu::AlignItems::Center;
            box.style().justify_content = rizu::AlignContent::Center;
            box.style().size.width = full;
            box.style().size.height = full;
            return box.into_any_element();
        });
}

// Defers the work until a window is at hand: the closure resolves the renderer, hands it the grid
// and returns its view. As self is moved out, the closure is good for one run. Widths, scroll
// handles and focus belong to the renderer, not to the DataGrid, so a new DataGrid does not reset
// them.
rizu::AnyElement DataGrid::into_any_element() &&
{
    using namespace data_grid_impl;
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::data_grid::data_grid::DataGrid",
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            auto renderer = resolve_renderer<DataGridRenderer>(self.renderer, self.interactivity_.element_id, window,
                                                               app, [] { return DataGridRenderer(); });
            // Has to come before the move, or the renderer would keep a handle to itself in its
            // own props.
            self.renderer.reset();
            app.update(renderer, [&](DataGridRenderer& r, rizu::Context<DataGridRenderer>&) {
                r.update(std::move(self), app);
            });
            return renderer_view(renderer);
        }));
}

// Takes over a new DataGrid and fits its columns onto the kept ones. A position that existed
// before keeps its width, sort and bounds and gets the new column data; a new position starts from
// the column's defaults. With kept widths 100, 150 and 200, two columns drop the third width,
// while four give the last one its default_width.
void DataGridRenderer::update(DataGrid grid, rizu::App& app)
{
    using namespace data_grid_impl;
    props = std::move(grid);
    std::vector<Column> next = (*props->columns)(app);
    // Widths follow positions, not column ids.
    columns.resize(std::min(columns.size(), next.size()));
    std::size_t non_pinned = 0;
    for (std::size_t p = 0; p < next.size(); ++p) {
        // The position replaces whatever ix the columns callback set; head_cell and resize_column
        // use it to index columns.
        next[p].ix = p;
        if (p < columns.size()) {
            columns[p].column = std::move(next[p]);
        } else {
            ColumnRenderer fresh;
            fresh.width = next[p].default_width;
            fresh.column_sort = next[p].default_column_sort;
            fresh.column = std::move(next[p]);
            columns.push_back(std::move(fresh));
        }
        ColumnRenderer& c = columns[p];
        // The counter advances for non-pinned columns alone: pinned, plain, plain gives none, 0,
        // 1. These are the indices that render_cells looks up.
        c.non_pinned_ix = c.column.is_pinned ? std::nullopt : std::optional(non_pinned++);
    }
    // Created once and then kept, so a later update does not lose the focus.
    if (!focus_handle)
        focus_handle.emplace(app.focus_table());
}

float DataGridRenderer::row_height() const { return data_grid_row_height(defaultable(props).size); }

// Stacks the header, then the rows or the empty view, then a probe for the grid's extent, and lays
// both scrollbars on top. It relies on update having set props and columns. The closures given to
// the list and the probes hold the entity, not this object, and reach the renderer through app
// when they are called.
rizu::AnyElement DataGridRenderer::render(rizu::Window& window, rizu::Context<DataGridRenderer>& cx)
{
    using namespace data_grid_impl;
    DataGrid& p = defaultable(props);
    rizu::App& app = cx.app;
    const rizu::Entity<DataGridRenderer> self = cx.entity();
    const std::size_t rows = (*p.row_count)(app);
    // Pinned columns of 80 and 120 give 200, which becomes the left end of the horizontal
    // scrollbar, so the bar spans the scrolling part alone.
    float pinned_width = 0;
    for (const ColumnRenderer& c : columns)
        if (c.column.is_pinned)
            pinned_width += c.width;
    XLOG_DEBUG(renderer_target, "row_count={}", rows);
    XLOG_DEBUG(renderer_target, "column_count={}", columns.size());
    XLOG_DEBUG(renderer_target, "pinned_width={}", pinned_width);
    const float height = row_height();

    auto root = rizu::div().id("DataGrid");
    root.style().size.width = full;
    root.style().size.height = full;
    root.style().overflow.x = rizu::Overflow::Hidden;
    root.style().overflow.y = rizu::Overflow::Hidden;
    // A column, so the rows get the height below the header: as blocks they
    // were as tall as the grid, built a row too many and hid the last one.
    root.style().display = rizu::Display::Flex;
    root.style().flex_direction = rizu::FlexDirection::Column;
    root.style().refine_opt(rizu::fold_style_fns(p.root_style));
    if (p.interactivity_.tab_index)
        (void)std::move(root).tab_index(*p.interactivity_.tab_index);
    (void)std::move(root).tab_stop(p.interactivity_.tab_stop);
    (void)std::move(root).key_context(rizu::KeyContext::parse("DataGrid"));
    if (focus_handle)
        (void)std::move(root).track_focus(*focus_handle);

    rizu::Div header;
    header.style().display = rizu::Display::Flex;
    header.style().flex_direction = rizu::FlexDirection::Row;
    header.style().size.width = full;
    header.style().size.height = rizu::Length(rizu::Pixels(height));
    // Keeps the header at its full height when the body asks for more than the room left.
    header.style().flex_shrink = 0.0f;
    header.style().border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    if (const theme::Theme* t = app.try_global<theme::Theme>())
        header.style().border_color = t->border();
    header.style().refine_opt(rizu::fold_style_fns(p.head_row_style));
    const std::optional<rizu::StyleRefinement> head_cell_style = rizu::fold_style_fns(p.head_cell_style);

    rizu::Div pinned_cells;
    auto non_pinned_cells = rizu::div();
    non_pinned_cells.style().display = rizu::Display::Flex;
    non_pinned_cells.style().flex_direction = rizu::FlexDirection::Row;
    non_pinned_cells.style().align_items = rizu::AlignItems::Center;
    non_pinned_cells.style().justify_content = rizu::AlignContent::Center;
    non_pinned_cells.style().position = rizu::Position::Relative;
    // Splits the head cells into two groups and keeps the column order within each, matching
    // render_rows, which also puts the pinned cells first.
    for (const ColumnRenderer& c : columns) {
        rizu::AnyElement cell = head_cell(self, c, head_cell_style, p.render_head_cell, window, app);
        if (c.column.is_pinned)
            pinned_cells.child(std::move(cell));
        else
            non_pinned_cells.child(std::move(cell));
    }
    rizu::Div pinned_area;
    pinned_area.style().display = rizu::Display::Flex;
    pinned_area.style().flex_direction = rizu::FlexDirection::Row;
    pinned_area.style().position = rizu::Position::Relative;
    pinned_area.style().size.height = full;
    pinned_area.child(std::move(pinned_cells));
    auto non_pinned_area = rizu::div().id("NonPinned");
    non_pinned_area.style().display = rizu::Display::Flex;
    non_pinned_area.style().flex_direction = rizu::FlexDirection::Row;
    non_pinned_area.style().position = rizu::Position::Relative;
    non_pinned_area.style().size.width = full;
    non_pinned_area.style().size.height = full;
    non_pinned_area.style().overflow.x = rizu::Overflow::Scroll;
    non_pinned_area.style().overflow.y = rizu::Overflow::Scroll;
    (void)std::move(non_pinned_area).track_scroll(horizontal_scroll_handle).child(std::move(non_pinned_cells));
    header.child(std::move(pinned_area)).child(std::move(non_pinned_area));
    (void)std::move(root).child(std::move(header));

    if (rows > 0) {
        // The list calls render_rows with the range it needs, so the work follows that range and
        // not row_count.
        UniformList body(rizu::ElementId("Rows"), rows,
                         [self](std::size_t s, std::size_t e, rizu::Window& w, rizu::App& a) {
                             return render_rows(self, s, e, w, a);
                         });
        body.sizing = ListSizing::Plain;
        body.style().size.width = full;
        body.style().size.height = full;
        body.style().overflow.x = rizu::Overflow::Scroll;
        body.style().overflow.y = rizu::Overflow::Scroll;
        (void)std::move(body).track_scroll(rows_scroll_handle.base_handle());
        (void)std::move(root).child(std::move(body).into_any_element());
    } else {
        (void)std::move(root).child(rizu::div().child((*p.render_empty)(window, app)));
    }

    (void)std::move(root).child(bounds_probe({}, [self](rizu::Bounds<rizu::Pixels> bounds, rizu::Window&, rizu::App& a) {
        // resize_column compares the pointer with this extent to decide on scrolling; it reads the
        // left edge and the width.
        a.update(self, [&](DataGridRenderer& r, rizu::Context<DataGridRenderer>&) { r.grid_extent = bounds; });
    }));

    rizu::Div vertical_box;
    vertical_box.style().position = rizu::Position::Absolute;
    // The bar starts below the header, whose height equals that of a row.
    vertical_box.style().inset.top = rizu::Length(rizu::Pixels(height));
    vertical_box.style().inset.right = rizu::Length(rizu::Pixels(0));
    vertical_box.style().inset.bottom = rizu::Length(rizu::Pixels(0));
    vertical_box.style().display = rizu::Display::Flex;
    vertical_box.child(Scrollbar(rizu::ElementId("RowsScrollbar"), ScrollbarHandle(rows_scroll_handle)));
    rizu::Div horizontal_box;
    horizontal_box.style().position = rizu::Position::Absolute;
    horizontal_box.style().inset.left = rizu::Length(rizu::Pixels(pinned_width));
    horizontal_box.style().inset.right = rizu::Length(rizu::Pixels(0));
    horizontal_box.style().inset.bottom = rizu::Length(rizu::Pixels(0));
    horizontal_box.style().display = rizu::Display::Flex;
    horizontal_box.child(Scrollbar::horizontal(ScrollbarHandle(horizontal_scroll_handle)));
    (void)std::move(root).child(std::move(vertical_box)).child(std::move(horizontal_box));
    return std::move(root).into_any_element();
}

// Applies one pointer move of a column drag: first it sets the column's width, then it nudges the
// horizontal scroll if the pointer is outside the grid. x is compared with recorded bounds, so
// both must be in the same coordinates. dragged comes from the drag's payload; the entry in
// grid.columns is the one written.
void resize_column(DataGridRenderer& grid, const ColumnRenderer& dragged, float x)
{
    using namespace data_grid_impl;
    const DataGrid& p = defaultable(grid.props);
    if (dragged.column.is_resizable) {
        XLOG_DEBUG(renderer_target, "width_min={}", p.width_min);
        XLOG_DEBUG(renderer_target, "width_max={}", p.width_max);
        // std::clamp is undefined for a minimum above the maximum, so such limits panic here
        // instead.
        if (p.width_min > p.width_max)
            xstd::panic("clamp: min must not exceed max");
        // The new width is the distance from the column's left edge to the pointer, less 3,
        // rounded down and held within the limits. With the left edge at 100 and x at 253.5 this
        // is floor(150.5) = 150; a width_max of 120 would make it 120.
        const float next =
            std::clamp(std::floor(x - 3 - dragged.bounds.origin.x.value), p.width_min, p.width_max);
        if (next != dragged.width) {
            XLOG_DEBUG(renderer_target, "column.ix={}", dragged.column.ix);
            XLOG_DEBUG(renderer_target, "column.width={}", dragged.width);
            XLOG_DEBUG(renderer_target, "new_column_width={}", next);
            // The list may have become shorter during the drag, so ix is checked before it is
            // used.
            if (dragged.column.ix < grid.columns.size())
                grid.columns[dragged.column.ix].width = next;
        }
    }
    const float left = grid.grid_extent.origin.x.value;
    const float right = left + grid.grid_extent.size.width.value;
    const float column_right = dragged.bounds.origin.x.value + dragged.bounds.size.width.value;
    rizu::Point<rizu::Pixels> offset = grid.horizontal_scroll_handle.offset();
    // Scrolls one pixel per call while the pointer is beyond an edge and the column's right side
    // lies less than 20 pixels inside that edge, or past it. For a grid from 100 to 700, x = 95
    // with column_right = 110 adds 1, and x = 705 with column_right = 690 subtracts 1.
    if (x < left && column_right < left + 20)
        offset.x = offset.x + rizu::Pixels(1);
    if (x > right && column_right > right - 20)
        offset.x = offset.x - rizu::Pixels(1);
    grid.horizontal_scroll_handle.set_offset(offset);
}

} // namespace headless
