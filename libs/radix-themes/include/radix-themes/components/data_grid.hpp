#pragma once

// The radix look of the data grid and the cell renderers a caller's cell
// callback uses: the grid's five lists get lines in the grid's colour L
// (alpha 5 of its colour variant's scale, alpha 7 in high contrast), and
// each cell is drawn by its column's kind and value type.

#include <cstdint>
#include <optional>

#include "kit-common/data_grid.hpp"
#include "radix-themes/colors.hpp"

namespace radix_themes {

using kit_common::CellValue;
using kit_common::Date;
using kit_common::debug_form;
using kit_common::text_form;
using kit_common::Time;
using kit_common::Timestamp;
using kit_common::Timestamptz;
using kit_common::Timetz;
using kit_common::Uuid;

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
