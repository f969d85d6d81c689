#pragma once

// What both looks' data grids share: the value a cell shows with its text
// forms, the cell renderers a caller's cell callback uses (row numbers,
// right-aligned numbers and date-times, the first line of a text, flag
// checkboxes), and the element that lays the unstyled grid out with one
// look's five styles computed from the theme at every render. Each look
// gives its own log targets, checkbox and style table.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <rizu/unique_function.hpp>

#include "headless/components/checkbox/checkbox.hpp"
#include "headless/components/data_grid/data_grid.hpp"
#include "kit-common/kit.hpp"

namespace kit_common {

// The value a cell shows. Date-times are calendar values; the zoned kinds
// carry their offset east of UTC in seconds.
struct Date {
    std::chrono::year_month_day value;
};
struct Time {
    std::chrono::nanoseconds since_midnight{0};
};
struct Timetz {
    Time time;
    std::int32_t offset_seconds = 0;
};
struct Timestamp {
    std::chrono::sys_time<std::chrono::nanoseconds> value;
};
struct Timestamptz {
    Timestamp local;
    std::int32_t offset_seconds = 0;
};
struct Uuid {
    std::string text;
};
using CellValue = std::variant<std::int16_t, std::int32_t, std::int64_t, float, double, bool, Uuid, Date, Time,
                               Timetz, Timestamp, Timestamptz, std::string>;

// "I32(7)", "Text(\"a\")", ...
std::string debug_form(const CellValue& value);
// Numbers in decimal (floats shortest, never with an exponent), date-times
// as "2024-01-05 13:04:05", zoned ones converted to UTC with " UTC"; none
// for booleans and UUIDs.
std::optional<std::string> text_form(const CellValue& value);

// A look's part in its cells: the log target of each cell kind and the
// checkbox a flag cell holds.
struct CellLook {
    const char* index_target;
    const char* cell_target;
    const char* number_target;
    const char* date_time_target;
    rizu::AnyElement (*checkbox)(rizu::ElementId id, bool checked);
};

// A look's checkbox (with `inner()` the unstyled checkbox) for a flag cell.
template <typename Checkbox>
rizu::AnyElement flag_checkbox(rizu::ElementId id, bool checked)
{
    Checkbox box{std::move(id)};
    (void)std::move(box.inner()).checked(checked ? headless::CheckboxState::Checked : headless::CheckboxState::Unchecked);
    return std::move(box).into_any_element();
}

// The index cell: the row number from 1, at the right.
rizu::AnyElement index_cell(rizu::Div cell, std::size_t row_ix, const CellLook& look);
// A value cell by the column's value type; an absent value leaves it empty.
rizu::AnyElement value_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                            const std::optional<CellValue>& value, const CellLook& look);
// The index cell for an index column, else the value cell.
rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value, const CellLook& look);

// One look's refinement of each of the grid's five lists.
struct DataGridStyles {
    rizu::StyleRefinement root;
    rizu::StyleRefinement head_row;
    rizu::StyleRefinement head_cell;
    rizu::StyleRefinement row;
    rizu::StyleRefinement cell;
};
using DataGridStylesFn = rizu::UniqueFunction<DataGridStyles(const Theme&)>;

// The grid laid out under `type_name` with the look's styles appended to
// its lists, computed from the theme at every render.
rizu::AnyElement styled_data_grid(const char* type_name, headless::DataGrid grid, DataGridStylesFn styles);

} // namespace kit_common
