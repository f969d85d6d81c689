/*
 * Draws a data grid, and single cells of it, in the active look. The grid travels with its kit
 * look values to one of two adapters, which first settle the shared renderer, then move the grid
 * into the styled control and pass on the look values that control takes.
 */
#include "vovud-ui/components/data_grid/data_grid.hpp"

#include "brisel-ui/components/data_grid.hpp"
#include "headless/component_element.hpp"
#include "radix-themes/components/data_grid.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

namespace data_grid_cpp {

struct Description {
    headless::DataGrid grid;
    DataGridLook look;
};

// Both looks are handed the renderer found (or made) under the kit
// control's id, so dragged widths outlive a switch of look.
void share_renderer(headless::DataGrid& grid, rizu::Window& window, rizu::App& app)
{
    grid.renderer = headless::resolve_renderer<headless::DataGridRenderer>(
        grid.renderer, grid.interactivity_.element_id, window, app, [] { return headless::DataGridRenderer(); });
}

struct DataGridLooks {
    static constexpr const char* type_name = DataGrid::type_name;
    using Description = data_grid_cpp::Description;

    static rizu::AnyElement radix(Description d, rizu::Window& window, rizu::App& app)
    {
        // Must come before the grid is moved below: it stores the renderer in `d.grid`, and the
        // move carries it into the styled grid.
        share_renderer(d.grid, window, app);
        radix_themes::DataGrid styled(rizu::ElementId(std::uint64_t{0}));
        styled.inner() = std::move(d.grid);
        // The border step becomes a yes or no here: 0 gives normal contrast, 1 or 3 alike give
        // high contrast. The radius is not passed on.
        styled.look() = {.color_variant = d.look.color, .high_contrast = d.look.border_step != 0};
        return std::move(styled).into_any_element();
    }
    static rizu::AnyElement brisel(Description d, rizu::Window& window, rizu::App& app)
    {
        share_renderer(d.grid, window, app);
        brisel_ui::DataGrid styled(rizu::ElementId(std::uint64_t{0}));
        styled.inner() = std::move(d.grid);
        // Only the radius is handed over; the colour and border step have no effect in this look.
        styled.look() = {.radius = d.look.radius};
        return std::move(styled).into_any_element();
    }
};

} // namespace data_grid_cpp

DataGrid::DataGrid(std::source_location at) : m_inner(rizu::ElementId::code_location(at)) {}

rizu::AnyElement DataGrid::into_any_element() &&
{
    return look_element<data_grid_cpp::DataGridLooks>({std::move(m_inner), m_look});
}

// The look is read at the moment of the call, so a cell has to be built again to follow a switch.
// Any look other than Brisel takes the radix cell.
rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value, rizu::App& app)
{
    if (active_look(app) == Look::Brisel)
        return brisel_ui::data_grid_cell(std::move(cell), row_ix, column, value);
    return radix_themes::data_grid_cell(std::move(cell), row_ix, column, value);
}

} // namespace vovud_ui
