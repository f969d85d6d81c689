#pragma once

// The kit's data grid: the unstyled grid (typed columns, virtual rows,
// pinned and resizable columns), drawn by the look in force at every frame.
// Column widths, focus and scroll positions live in the grid's renderer,
// kept under this control's element id, so they outlive a switch of look.
// A caller's cell callback draws each cell with `data_grid_cell`.

#include <cstdint>
#include <optional>
#include <source_location>

#include "headless/components/data_grid/data_grid.hpp"
#include "kit-common/data_grid.hpp"
#include "theme/theme.hpp"

namespace vovud_ui {

using kit_common::CellValue;

struct DataGridLook {
    // Brisel look only.
    theme::Radius radius = theme::Radius::FromTheme;
    // Radix look only: the colour of the frame and lines.
    theme::ColorVariant color = theme::ColorVariant::Muted;
    // Radix look only: 0 draws lines in alpha 5 of the colour, 1 in alpha 7.
    std::uint8_t border_step = 0;
};

class DataGrid {
public:
    static constexpr const char* type_name = "vovud_ui::components::data_grid::data_grid::DataGrid";

    // The id is the caller's source location.
    explicit DataGrid(std::source_location at = std::source_location::current());
    explicit DataGrid(rizu::ElementId id) : m_inner(std::move(id)) {}

    // Columns, callbacks, limits, size and the caller's style lists.
    headless::DataGrid& inner() { return m_inner; }
    DataGridLook& look() { return m_look; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::DataGrid m_inner;
    DataGridLook m_look;
};

// One cell by its column's kind and value type, in the look in force: the
// row number from 1 at the right for an index column, right-aligned
// numbers and date-times, the first line of a text (with "…" when it has
// more), a checkbox for a flag; an absent value leaves the cell empty.
rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value, rizu::App& app);

} // namespace vovud_ui
