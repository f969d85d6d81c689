/*
 * Gives the shared data grid its radix look. The three cell functions pass their arguments to the
 * shared versions along with one constant table, `cells`, and `DataGrid` supplies a function that
 * computes the grid's styles from a theme. Its lines all use one colour.
 */
#include "radix-themes/components/data_grid.hpp"

#include "radix-themes/components/checkbox.hpp"

namespace radix_themes {

namespace data_grid_cpp {

// The table is constant, so the cell functions can pass it on without building anything per cell.
// Its checkbox entry instantiates the shared flag checkbox with this library's `Checkbox`.
constexpr kit_common::CellLook cells{
    .index_target = "radix_themes::components::data_grid::cell::xcomponents::data_grid_ix_cell",
    .cell_target = "radix_themes::components::data_grid::cell::xcomponents::data_grid_cell",
    .number_target = "radix_themes::components::data_grid::cell::xcomponents::data_grid_number_cell",
    .date_time_target = "radix_themes::components::data_grid::cell::xcomponents::data_grid_date_time_cell",
    .checkbox = kit_common::flag_checkbox<Checkbox>,
};

} // namespace data_grid_cpp

rizu::AnyElement index_cell(rizu::Div cell, std::size_t row_ix)
{
    return kit_common::index_cell(std::move(cell), row_ix, data_grid_cpp::cells);
}

rizu::AnyElement value_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                            const std::optional<CellValue>& value)
{
    return kit_common::value_cell(std::move(cell), row_ix, column, value, data_grid_cpp::cells);
}

rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value)
{
    return kit_common::data_grid_cell(std::move(cell), row_ix, column, value, data_grid_cpp::cells);
}

rizu::AnyElement DataGrid::into_any_element() &&
{
    return kit_common::styled_data_grid(
        "radix_themes::components::data_grid::data_grid::data_grid::DataGrid", std::move(m_inner),
        [look = m_look](const Theme& t) {
            // With no accent given, the scale depends on the theme and the colour variant. High
            // contrast strengthens the lines from alpha 5 to alpha 7.
            const rizu::Hsla line = scale_of(t, std::nullopt, look.color_variant).alpha(look.high_contrast ? 7 : 5);
            const rizu::AbsoluteLength one{rizu::Pixels(1)};
            const rizu::AbsoluteLength none{rizu::Pixels(0)};
            // An inset shadow shifted up by one pixel without blur shows as a 1-pixel line along
            // the bottom edge. Unlike a border width it takes no room in the row's layout.
            const auto bottom_line = kit_common::shadow_layer(line, 0, -1, 0, 0, true);
            kit_common::DataGridStyles s;

            kit_common::set_border(s.root, 1, line);
            kit_common::set_corners(s.root, kit_common::radius_step(t, 4));

            s.head_row.background = rizu::Background(gray(t, 2));
            s.head_row.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(t, 3)));
            s.head_row.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(t, 3)));
            s.head_row.text.font_weight = rizu::FontWeight{kit_common::font_weight(t, 4)};
            s.head_row.text.color = gray(t, 12);
            // Border widths are set to zero explicitly, leaving the shadow below as the head row's
            // own line.
            s.head_row.border_widths = {none, none, none, none};
            s.head_row.box_shadow = std::vector<rizu::BoxShadow>{bottom_line};

            // Head cells are padded on four sides, body cells on the left and right alone, so a
            // body cell gets no vertical space from this style.
            kit_common::set_padding(s.head_cell, kit_common::space(t, 3));
            s.head_cell.border_widths.right = one;
            s.head_cell.border_color = line;

            // Size and line height repeat the head row's step 3 to keep the text even; the weight
            // is set for the head row alone.
            s.row.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(t, 3)));
            s.row.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(t, 3)));
            s.row.text.color = gray(t, 12);
            s.row.box_shadow = std::vector<rizu::BoxShadow>{bottom_line};

            kit_common::set_padding_x(s.cell, kit_common::space(t, 3));
            s.cell.border_widths.right = one;
            s.cell.border_color = line;
            return s;
        });
}

} // namespace radix_themes
