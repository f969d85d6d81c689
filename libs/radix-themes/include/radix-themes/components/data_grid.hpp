#pragma once

// The radix look of the data grid and the cell renderers a caller's cell
// callback uses: the grid's five lists get lines in the grid's colour L
// (alpha 5 of its colour variant's scale, alpha 7 in high contrast), and
// each cell is drawn by its column's kind and value type.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "headless/components/data_grid/data_grid.hpp"
#include "radix-themes/colors.hpp"

namespace radix_themes {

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

struct DataGridLook {
    ColorVariant color_variant = ColorVariant::Muted;
    bool high_contrast = false;
};

class DataGrid {
public:
    explicit DataGrid(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::DataGrid& inner() { return m_inner; }
    DataGridLook& look() { return m_look; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::DataGrid m_inner;
    DataGridLook m_look;
};

// The index cell: the row number from 1, at the right.
rizu::AnyElement index_cell(rizu::Div cell, std::size_t row_ix);
// A value cell by the column's value type; an absent value leaves it empty.
rizu::AnyElement value_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                            const std::optional<CellValue>& value);
// The index cell for an index column, else the value cell.
rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value);

} // namespace radix_themes
