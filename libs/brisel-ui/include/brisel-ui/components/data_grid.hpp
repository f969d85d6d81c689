#pragma once

// The brisel look of the data grid and the cell renderers a caller's cell
// callback uses: a frame and lines in the colour theme's `border`, rounded
// by the grid's radius, a Muted solid 3 header, lines inside the right edge
// of each cell and the bottom edge of each row; each cell is drawn by its
// column's kind and value type.

#include <optional>

#include "brisel-ui/colors.hpp"
#include "kit-common/data_grid.hpp"

namespace brisel_ui {

using kit_common::CellValue;

struct DataGridLook {
    Radius radius = Radius::Medium;
};

// The five lists' styles.
kit_common::DataGridStyles data_grid_styles(const Theme& theme, const DataGridLook& look);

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

} // namespace brisel_ui
