// The kit's data grid in a headless window: one grid value in both looks,
// and dragged column widths that outlive a switch of look.

#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/components/data_grid/data_grid.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;
using headless::Column;
using headless::ColumnValueType;

Column kit_column(const char* id, float width, ColumnValueType type, bool index = false)
{
    Column c;
    c.id = id;
    c.name = id;
    c.default_width = width;
    c.value_type = type;
    c.is_resizable = true;
    c.column_type = index ? headless::ColumnType::Index : headless::ColumnType::Value;
    return c;
}

// A 500 × 200 grid at Large radius: a row number, a name and a flag; two rows.
KitWindow::Build kit_grid()
{
    return [](Window&, App&) {
        vovud_ui::DataGrid grid(ElementId("prompts"));
        grid.look().radius = theme::Radius::Large;
        auto& g = grid.inner();
        g.width_min = 10;
        g.width_max = 1200;
        g.columns = std::make_shared<const std::function<std::vector<Column>(App&)>>([](App&) {
            return std::vector<Column>{kit_column("ix", 100, ColumnValueType::I64, true),
                                       kit_column("name", 150, ColumnValueType::Text),
                                       kit_column("ok", 100, ColumnValueType::Boolean)};
        });
        g.row_count = std::make_shared<const std::function<std::size_t(App&)>>([](App&) { return std::size_t{2}; });
        g.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
            Div, std::size_t, const headless::ColumnRenderer&, Window&, App&)>>(
            [](Div box, std::size_t row, const headless::ColumnRenderer& c, Window&, App& app) {
                std::optional<vovud_ui::CellValue> value;
                if (c.column.id.view() == "name")
                    value = vovud_ui::CellValue(std::string(row == 0 ? "Summary\nof a text" : "Poem"));
                else if (c.column.id.view() == "ok")
                    value = vovud_ui::CellValue(row == 0);
                return std::optional(vovud_ui::data_grid_cell(std::move(box), row, c.column, value, app));
            });
        Div root;
        root.style().size.width = Length(Pixels(500));
        root.style().size.height = Length(Pixels(200));
        root.child(std::move(grid).into_any_element());
        return root.into_any_element();
    };
}

// The grid's frame: the quad with a 1-pixel border on every side.
std::optional<Quad> grid_frame(KitWindow& w)
{
    for (const Quad& q : w.scene().quads())
        if (q.border_widths.top.value == 1 && q.border_widths.left.value == 1 && width(q.bounds) == 500)
            return q;
    return std::nullopt;
}

TEST(KitDataGrid, OneGridValueInBothLooks)
{
    KitWindow w(kit_grid());
    w.draw();
    const theme::Theme& t = w.theme();
    // Radix: lines are right borders in gray alpha 5, corners always 8.
    auto radix = grid_frame(w);
    ASSERT_TRUE(radix);
    EXPECT_EQ(radix->corner_radii.top_left.value, 8.0f);
    int right_borders = 0;
    for (const Quad& q : w.scene().quads())
        right_borders += q.border_widths.right.value == 1 && q.border_widths.left.value == 0 &&
                         near(q.border_color, radix_themes::gray_alpha(t, 5));
    EXPECT_EQ(right_borders, 3 * 3) << "every head and body cell";
    const std::size_t radix_glyphs = w.glyphs().size();

    // Brisel: the same value, lines as inset shadows, corners by the radius.
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    auto brisel = grid_frame(w);
    ASSERT_TRUE(brisel);
    EXPECT_EQ(brisel->corner_radii.top_left.value, 32.0f) << "Large: twice radius step 6";
    right_borders = 0;
    for (const Quad& q : w.scene().quads())
        right_borders += q.border_widths.right.value == 1 && q.border_widths.left.value == 0;
    EXPECT_EQ(right_borders, 0);
    const Hsla border = w.theme().polychromy().base.border;
    EXPECT_GE(w.shadows_of(border).size(), 3u * 3 + 3) << "cells and rows";
    // "ix", "name", "ok", "1", "2", "Summary…", "Poem" (and a check icon
    // where the look's icons are served).
    EXPECT_GE(radix_glyphs, 22u);
    EXPECT_GE(w.glyphs().size(), 22u);
}

TEST(KitDataGrid, ADraggedWidthOutlivesALookSwitch)
{
    KitWindow w(kit_grid());
    w.draw();
    // The first column's handle sits 3 to 6 pixels inside its right edge (x 101).
    w.press(96, 16);
    for (float x : {100.0f, 140.0f}) {
        w.test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(16)}, MouseButton::left(), {}});
        w.draw();
    }
    w.release(140, 16);
    auto head_cell_at = [&](float x0, float wanted) {
        // Radix cells are bordered quads; brisel cells draw only their lines,
        // shifted by the line's offset.
        auto at = [&](const ScaledBounds& b) {
            return std::abs(left(b) - x0) <= 1.0f && std::abs(width(b) - wanted) < 0.5f;
        };
        for (const Quad& q : w.scene().quads())
            if (at(q.bounds))
                return true;
        for (const Shadow& s : w.scene().shadows())
            if (at(s.bounds))
                return true;
        return false;
    };
    // Width = pointer − 3 − the column's left edge.
    ASSERT_TRUE(head_cell_at(1, 136)) << "the column took the drag";
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    EXPECT_TRUE(head_cell_at(1, 136)) << "and keeps it in the other look";
}

} // namespace
} // namespace vovud_ui_test
