/*
 * Gives the kit's data grid its look and its cells. The grid's styles are worked out from the
 * theme in a callback, while the cell functions forward to kit_common with one shared description
 * of the cells. Rows and cells are separated by inset shadows, and the root alone has a real
 * border.
 */
#include "brisel-ui/components/data_grid.hpp"

#include "brisel-ui/components/checkbox.hpp"

namespace brisel_ui {

namespace brisel_data_grid_cpp {

// Shared by the three cell functions below, so a cell keeps the same target names and checkbox
// whichever of them builds it.
constexpr kit_common::CellLook cells{
    .index_target = "brisel_ui::components::data_grid::cell::xcomponents::data_grid_ix_cell",
    .cell_target = "brisel_ui::components::data_grid::cell::xcomponents::data_grid_cell",
    .number_target = "brisel_ui::components::data_grid::cell::xcomponents::data_grid_number_cell",
    .date_time_target = "brisel_ui::components::data_grid::cell::xcomponents::data_grid_date_time_cell",
    .checkbox = kit_common::flag_checkbox<Checkbox>,
};

// Size and line height use the same step, 3; change them together to keep the text's proportions.
// The weight is left alone, so the header can set its own.
void set_text(rizu::StyleRefinement& style, const Theme& t, rizu::Hsla color)
{
    style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(t, 3)));
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(t, 3)));
    style.text.color = color;
}

} // namespace brisel_data_grid_cpp

kit_common::DataGridStyles data_grid_styles(const Theme& t, const DataGridLook& look)
{
    using brisel_data_grid_cpp::set_text;
    const auto& p = polychromy(t);
    const rizu::Hsla border = p.base.border;
    // Lines drawn inside the bottom edge of rows and the right edge of cells.
    const std::vector<rizu::BoxShadow> bottom_line{kit_common::shadow_layer(border, 0, -1, 0, 0, true)};
    // An inset layer moved by -1 shows one pixel along the right edge. Unlike a border width it
    // takes no room in the layout, so columns keep their widths.
    const std::vector<rizu::BoxShadow> right_line{kit_common::shadow_layer(border, -1, 0, 0, 0, true)};
    kit_common::DataGridStyles s;

    kit_common::set_border(s.root, 1, border);
    kit_common::set_corners(s.root, radius_px(t, look.radius, 6));
    s.root.corner_superellipse = 0.5f;

    s.head_row.background = rizu::Background(solid(t, ColorVariant::Muted, 3));
    set_text(s.head_row, t, p.base.foreground);
    s.head_row.text.font_weight = rizu::FontWeight{kit_common::font_weight(t, 4)};
    s.head_row.box_shadow = bottom_line;

    kit_common::set_padding(s.head_cell, kit_common::space(t, 3));
    s.head_cell.box_shadow = right_line;

    set_text(s.row, t, p.base.foreground);
    s.row.box_shadow = bottom_line;

    // Sides only, unlike the header cells: this padding adds nothing to the height of a row.
    kit_common::set_padding_x(s.cell, kit_common::space(t, 3));
    s.cell.box_shadow = right_line;
    return s;
}

rizu::AnyElement DataGrid::into_any_element() &&
{
    // The look is copied into the callback, since the callback may run after this grid, which is
    // consumed here, is gone.
    return kit_common::styled_data_grid("brisel_ui::components::data_grid::data_grid::data_grid::DataGrid",
                                        std::move(m_inner),
                                        [look = m_look](const Theme& t) { return data_grid_styles(t, look); });
}

rizu::AnyElement index_cell(rizu::Div cell, std::size_t row_ix)
{
    return kit_common::index_cell(std::move(cell), row_ix, brisel_data_grid_cpp::cells);
}

// An absent value is not handled here; it goes on to kit_common as it is.
rizu::AnyElement value_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                            const std::optional<CellValue>& value)
{
    return kit_common::value_cell(std::move(cell), row_ix, column, value, brisel_data_grid_cpp::cells);
}

rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value)
{
    return kit_common::data_grid_cell(std::move(cell), row_ix, column, value, brisel_data_grid_cpp::cells);
}

} // namespace brisel_ui
