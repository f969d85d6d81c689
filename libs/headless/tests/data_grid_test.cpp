/*
 * Drives a data grid through drawn frames and reads back which cells it asked for and what its
 * renderer recorded. The fixture keeps the renderer, the column list and the row count, while each
 * build makes a new grid around them, so widths and scroll offsets last from frame to frame. A
 * test changes the fixture's fields or sends pointer events, draws, and checks the renderer. The
 * last test calls the resize step directly instead.
 */
#include <set>

#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/components/data_grid/data_grid.hpp"

namespace headless_test {
namespace {

using headless::Column;
using headless::ColumnRenderer;
using headless::DataGrid;
using headless::DataGridRenderer;

Column column(const char* id, float width, bool pinned = false, bool resizable = true)
{
    Column c;
    c.id = id;
    c.name = id;
    c.default_width = width;
    c.is_pinned = pinned;
    c.is_resizable = resizable;
    // No grid here has a column at position 99, so an ix that reads back as 5 must have been
    // written by the grid.
    c.ix = 99;
    return c;
}

// A 300 by 200 px grid of 32 px rows: one pinned 50 px column and five of
// 100 px, `rows` rows; records which cells it was asked to build.
struct GridFixture : ComponentFixture {
    Entity<DataGridRenderer> renderer =
        app->update([](App& cx) { return cx.new_entity<DataGridRenderer>([] { return DataGridRenderer(); }); });
    std::vector<Column> columns{column("#", 50, true), column("a", 100), column("b", 100), column("c", 100),
                                column("d", 100), column("e", 100)};
    std::size_t rows = 100;
    std::set<std::size_t> built_rows;
    std::set<std::size_t> built_columns;
    float width_min = 10;
    float width_max = 1200;

    GridFixture() : ComponentFixture(300, 200)
    {
        build = [this](Window&, App&) {
            DataGrid grid(ElementId("grid"));
            grid.renderer = renderer;
            grid.width_min = width_min;
            grid.width_max = width_max;
            grid.columns = std::make_shared<const std::function<std::vector<Column>(App&)>>(
                [this](App&) { return columns; });
            grid.row_count = std::make_shared<const std::function<std::size_t(App&)>>([this](App&) { return rows; });
            grid.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
                Div, std::size_t, const ColumnRenderer&, Window&, App&)>>(
                [this](Div box, std::size_t row, const ColumnRenderer& c, Window&, App&) {
                    built_rows.insert(row);
                    built_columns.insert(c.column.ix);
                    return std::optional(std::move(box).into_any_element());
                });
            return div().size_full().child(std::move(grid)).into_any_element();
        };
        draw();
        draw();
    }
    const DataGridRenderer& r() { return app->read(renderer); }
    // Clears the records first, since the sets only grow and the constructor's two draws have
    // already filled them.
    void rebuild()
    {
        built_rows.clear();
        built_columns.clear();
        draw();
    }
};

TEST(DataGrid, BuildsOnlyTheVisibleRowsAndCells)
{
    GridFixture f;
    f.rebuild();
    // The body is the 168 px below the header: rows 0 to 5. 250 px of
    // scrolling area show the first three 100 px columns and one more.
    EXPECT_EQ(f.built_rows, (std::set<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.built_columns, (std::set<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.r().columns[3].non_pinned_ix, std::optional<std::size_t>(2));
    EXPECT_FALSE(f.r().columns[0].non_pinned_ix);
    EXPECT_EQ(f.r().columns[5].column.ix, 5u) << "the caller's ix is replaced by the position";
    EXPECT_FLOAT_EQ(f.r().columns[1].bounds.origin.x.value, 50) << "header bounds are taken in the same frame";
    EXPECT_FLOAT_EQ(f.r().grid_extent.size.width.value, 300);

    // One hundred rows of 32 px make 3200 px and 168 px of them fit, so the offset is held at
    // -3032. Row 94 spans 3008 to 3040 and is the first one still partly in view.
    f.r().rows_scroll_handle.base_handle().set_offset({Pixels(0), Pixels(-3200)});
    // The copy shares its offset with the renderer's handle, so setting it here scrolls the grid.
    // At -250 the scrolling area shows 250 to 500 of its 500 px, and column 1, at 0 to 100, is
    // outside.
    ScrollHandle horizontal = f.r().horizontal_scroll_handle;
    horizontal.set_offset({Pixels(-250), Pixels(0)});
    f.rebuild();
    EXPECT_EQ(f.built_rows, (std::set<std::size_t>{0, 94, 95, 96, 97, 98, 99}))
        << "scrolled to the end: the last rows, and row 0 measured for the row height";
    EXPECT_FLOAT_EQ(f.r().rows_scroll_handle.base_handle().offset().y.value, -(3200 - 168))
        << "the last row ends at the grid's bottom edge";
    EXPECT_TRUE(f.built_columns.contains(5));
    EXPECT_FALSE(f.built_columns.contains(1)) << "columns scrolled out are not built";
}

TEST(DataGrid, AnEmptyGridShowsItsHeaderAndTheEmptyElement)
{
    GridFixture f;
    // Without rows even row 0, otherwise built for its height, must not be asked for.
    f.rows = 0;
    f.rebuild();
    EXPECT_TRUE(f.built_rows.empty());
    EXPECT_EQ(f.r().columns.size(), 6u);
    EXPECT_FLOAT_EQ(f.r().columns[2].bounds.size.width.value, 100) << "the header is still drawn";
}

TEST(DataGrid, ColumnWidthsAreKeptByPosition)
{
    GridFixture f;
    // Widths 50 and 100 stay at positions 0 and 1 whatever columns come there.
    f.columns = {column("x", 100), column("y", 150), column("z", 200)};
    f.draw();
    f.columns.erase(f.columns.begin());
    f.draw();
    ASSERT_EQ(f.r().columns.size(), 2u);
    EXPECT_EQ(f.r().columns[0].column.id, SharedString("y"));
    EXPECT_FLOAT_EQ(f.r().columns[0].width, 50);
    EXPECT_FLOAT_EQ(f.r().columns[1].width, 100);
    // Position 2 had a width of 100 before the list shrank to two columns. That width went with
    // the column, so the 70 is taken instead of the old value.
    f.columns.push_back(column("w", 70));
    f.draw();
    EXPECT_FLOAT_EQ(f.r().columns[2].width, 70) << "a new position starts at its default width";
}

TEST(DataGrid, DraggingAResizeHandleSetsTheWidthWithinTheLimits)
{
    GridFixture f;
    f.width_min = 40;
    f.width_max = 300;
    f.draw();
    // Column "a" spans 50 to 150; its handle is 3 px wide, 3 px from its end.
    f.move(145, 16);
    f.press(145, 16);
    f.draw();
    f.move(160, 16, MouseButton::left());
    f.draw();
    // The width is the pointer's x less the column's left edge and 3 px, with the fraction
    // dropped: 250.6 - 50 - 3 = 197.6 gives 197. At 20 the result is negative and the minimum of
    // 40 applies; at 1000 it is 947 and the maximum of 300 applies.
    f.move(250.6f, 16, MouseButton::left());
    EXPECT_FLOAT_EQ(f.r().columns[1].width, 197);
    f.move(20, 16, MouseButton::left());
    EXPECT_FLOAT_EQ(f.r().columns[1].width, 40);
    f.move(1000, 16, MouseButton::left());
    EXPECT_FLOAT_EQ(f.r().columns[1].width, 300);
    f.release(1000, 16);
    f.draw();
    EXPECT_FLOAT_EQ(f.r().columns[2].width, 100) << "other columns keep their widths";
}

TEST(DataGrid, ResizeStepClampsAndNudgesTheScrollPosition)
{
    GridFixture f;
    // A copy: the bounds set on it below feed the calculation, while the widths are read from the
    // renderer's own column.
    ColumnRenderer dragged = f.r().columns[1];
    dragged.bounds.origin.x = Pixels(100);
    dragged.bounds.size.width = Pixels(10);
    f.app->update([&](App& cx) {
        cx.update(f.renderer, [&](DataGridRenderer& r, Context<DataGridRenderer>&) {
            headless::resize_column(r, dragged, 250.6f);
            EXPECT_FLOAT_EQ(r.columns[1].width, 147);
            // Left of the grid while the column ends within 20 px of its left edge.
            dragged.bounds.origin.x = Pixels(-5);
            // The column ends at -5 + 10 = 5, within the 20 px, so the scroll offset goes from 0
            // to 1. The width comes out at -10 + 5 - 3 = -8 and is raised to the minimum of 10.
            headless::resize_column(r, dragged, -10);
            EXPECT_FLOAT_EQ(r.horizontal_scroll_handle.offset().x.value, 1);
            ColumnRenderer frozen = dragged;
            frozen.column.is_resizable = false;
            // A resizable column would get 250 + 5 - 3 = 252 here.
            headless::resize_column(r, frozen, 250);
            EXPECT_FLOAT_EQ(r.columns[1].width, 10) << "set by the step before; a fixed column never changes";
        });
    });
}

} // namespace
} // namespace headless_test
