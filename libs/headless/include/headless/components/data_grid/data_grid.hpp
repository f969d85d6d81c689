#pragma once

// The unstyled table: a header row and a body of rows of one height, built
// from the columns the caller supplies every frame. Pinned columns stay at
// the left; the others scroll sideways in an area the header and every row
// share. Only the visible rows, and in each row only the visible scrolling
// cells, are built. Column widths start at each column's default, can be
// dragged between the grid's limits and are kept by column position. The
// looks and the cell contents come from the caller's styles and callbacks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/focus.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/styled.hpp>

#include "headless/components/uniform_list/uniform_list_scroll_handle.hpp"

namespace headless {

class DataGridRenderer;

enum class ColumnType : std::uint8_t { Index = 0, Value = 1 };
enum class ColumnSort : std::uint8_t { Default = 0, Ascending = 1, Descending = 2 };
enum class ColumnValueType : std::uint8_t {
    I16, I32, I64, F32, F64, Uuid, Date, Time, Timetz, Timestamp, Timestamptz, Varchar, Text, Boolean, Unknown,
};

struct Column {
    rizu::SharedString id;
    rizu::SharedString name;
    // Overwritten with the column's position.
    std::size_t ix = 0;
    float default_width = 100;
    ColumnType column_type = ColumnType::Value;
    // Carried for callers; the grid itself reads only resizing and pinning.
    bool is_sortable = false;
    bool is_movable = false;
    bool is_resizable = false;
    bool is_pinned = false;
    ColumnSort default_column_sort = ColumnSort::Default;
    ColumnValueType value_type = ColumnValueType::Text;
};

// The grid's lasting record of one column.
struct ColumnRenderer {
    Column column;
    // The column's place among the scrolling columns; none when pinned.
    std::optional<std::size_t> non_pinned_ix;
    // The header cell's bounds as of its last prepaint.
    rizu::Bounds<rizu::Pixels> bounds{};
    float width = 0;
    ColumnSort column_sort = ColumnSort::Default;
};

std::string debug_form(const Column& column);
std::string debug_form(const ColumnRenderer& column);

// 26, 30, 32 or 40 px for sizes 0 to 3.
float data_grid_row_height(std::uint8_t size);

class DataGrid : public rizu::Styled<DataGrid>, public rizu::InteractiveElement<DataGrid> {
public:
    using Columns = std::shared_ptr<const std::function<std::vector<Column>(rizu::App&)>>;
    using RowCount = std::shared_ptr<const std::function<std::size_t(rizu::App&)>>;
    using RenderRow = std::shared_ptr<const std::function<rizu::Div(std::size_t, rizu::Window&, rizu::App&)>>;
    using RenderHeadCell =
        std::shared_ptr<const std::function<rizu::AnyElement(rizu::Div, const ColumnRenderer&, rizu::Window&, rizu::App&)>>;
    using RenderCell = std::shared_ptr<const std::function<std::optional<rizu::AnyElement>(
        rizu::Div, std::size_t, const ColumnRenderer&, rizu::Window&, rizu::App&)>>;
    using RenderEmpty = std::shared_ptr<const std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>;

    explicit DataGrid(rizu::ElementId id = rizu::ElementId(std::uint64_t{0}));

    rizu::StyleRefinement& style() { return interactivity_.base_style; }
    rizu::Interactivity& interactivity() { return interactivity_; }
    rizu::AnyElement into_any_element() &&;

    rizu::Interactivity interactivity_;
    rizu::StyleFns root_style;
    rizu::StyleFns head_row_style;
    rizu::StyleFns head_cell_style;
    rizu::StyleFns row_style;
    rizu::StyleFns cell_style;
    Columns columns;
    RowCount row_count;
    RenderRow render_row;
    RenderHeadCell render_head_cell;
    RenderCell render_cell;
    RenderEmpty render_empty;
    // The limits of a dragged column width; min must not exceed max.
    float width_min = 10;
    float width_max = 1200;
    // 0 to 3.
    std::uint8_t size = 2;
    std::optional<rizu::Entity<DataGridRenderer>> renderer;
};

class DataGridRenderer {
public:
    std::optional<DataGrid> props;
    std::vector<ColumnRenderer> columns;
    std::optional<rizu::FocusHandle> focus_handle;
    UniformListScrollHandle rows_scroll_handle;
    // Shared by the scrolling part of the header and every row.
    rizu::ScrollHandle horizontal_scroll_handle;
    // The grid's bounds as of its last prepaint.
    rizu::Bounds<rizu::Pixels> grid_extent{};

    // Takes the new builder and rebuilds the column list by position.
    void update(DataGrid grid, rizu::App& app);
    float row_height() const;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DataGridRenderer>& cx);
};

// The payload of a column-width drag: the grid and the column as it was
// when the drag began.
struct ColumnResizeDrag {
    rizu::EntityId grid;
    ColumnRenderer column;
};

// One drag-move step of a column-width drag at pointer x.
void resize_column(DataGridRenderer& grid, const ColumnRenderer& dragged, float x);

} // namespace headless
