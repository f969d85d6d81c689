/*
 * Paints a small data grid and checks its frame, cell lines, number alignment and flag box, then
 * checks the text forms of cell values without a window. The grid gets its columns, row count and
 * cells through shared callbacks, and the painted result is judged by border widths, colours and
 * glyph positions. Those positions depend on the column widths given here.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/components/data_grid.hpp"

namespace radix_themes_test {
namespace {

using headless::Column;
using headless::ColumnValueType;
using radix_themes::CellValue;

// The id doubles as the visible name, and the cell callback later picks its value by that id.
Column make_column(const char* id, float width, ColumnValueType type, bool index = false)
{
    Column c;
    c.id = id;
    c.name = id;
    c.default_width = width;
    c.value_type = type;
    c.column_type = index ? headless::ColumnType::Index : headless::ColumnType::Value;
    return c;
}

// A 500 × 200 grid: an index column, a number, a two-line text and a flag.
KitWindow::Build grid_window(bool high_contrast)
{
    return [high_contrast](Window&, App&) {
        radix_themes::DataGrid grid(ElementId("grid"));
        grid.look().high_contrast = high_contrast;
        auto& g = grid.inner();
        g.columns = std::make_shared<const std::function<std::vector<Column>(App&)>>([](App&) {
            // The widths add up to 400, so all four columns fit in the 500-pixel grid without
            // scrolling.
            return std::vector<Column>{make_column("#", 50, ColumnValueType::I64, true),
                                       make_column("n", 100, ColumnValueType::I32),
                                       make_column("t", 150, ColumnValueType::Text),
                                       make_column("ok", 100, ColumnValueType::Boolean)};
        });
        g.row_count = std::make_shared<const std::function<std::size_t(App&)>>([](App&) { return std::size_t{2}; });
        g.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
            Div, std::size_t, const headless::ColumnRenderer&, Window&, App&)>>(
            [](Div box, std::size_t row, const headless::ColumnRenderer& c, Window&, App&) {
                // Stays empty for "ok" in row 1, so only row 0 has a true flag and a single gray 9
                // box is expected.
                std::optional<CellValue> value;
                if (c.column.id.view() == "n")
                    value = CellValue(std::int32_t(row == 0 ? 7 : -12));
                else if (c.column.id.view() == "t")
                    value = CellValue(std::string("first\nsecond"));
                else if (c.column.id.view() == "ok" && row == 0)
                    value = CellValue(true);
                return std::optional(radix_themes::data_grid_cell(std::move(box), row, c.column, value));
            });
        Div root;
        root.style().size.width = Length(Pixels(500));
        root.style().size.height = Length(Pixels(200));
        root.child(std::move(grid).into_any_element());
        return root.into_any_element();
    };
}

TEST(RadixDataGrid, FrameHeaderLinesAndCells)
{
    // A Full radius theme is used to show that the frame's 8-pixel corners do not follow the
    // theme.
    theme::Theme full = theme::Theme::create({});
    full.radius = theme::Radius::Full;
    KitWindow w(grid_window(false), std::move(full));
    w.draw();
    const theme::Theme& t = w.theme();
    const Hsla line = radix_themes::gray_alpha(t, 5);

    std::optional<Quad> frame;
    int right_lines = 0;
    for (const Quad& q : w.scene().quads()) {
        // Borders tell the quads apart: top and left of 1 mark the frame, while a right border
        // without a left one marks a cell's line. With 4 columns and 3 rows, head included, at
        // least 12 such lines are due.
        const auto& b = q.border_widths;
        if (b.top.value == 1 && b.left.value == 1 && near(q.border_color, line))
            frame = q;
        else if (b.right.value == 1 && b.left.value == 0 && near(q.border_color, line))
            ++right_lines;
    }
    ASSERT_TRUE(frame) << "a 1-pixel frame in gray alpha 5";
    EXPECT_EQ(frame->corner_radii.top_left.value, 8.0f) << "whatever the theme's radius";
    EXPECT_GE(right_lines, 4 * 3) << "a line at the right of every head and body cell";
    EXPECT_EQ(w.quads_of(radix_themes::gray(t, 2)).size(), 1u) << "the head row";
    // Inset lines at the bottom of the head row and of each body row.
    int bottom_lines = 0;
    // The comparison adds 1 for each inset shadow, giving one for the head and two for the body
    // rows.
    for (const Shadow& s : w.shadows_of(line))
        bottom_lines += s.inset == 1;
    EXPECT_EQ(bottom_lines, 3);

    // The index cell numbers rows from 1 at its right end; numbers are right-aligned.
    auto glyphs = w.glyphs();
    // Keeps glyphs lying wholly between the two x positions; the limit of 40 on y leaves out the
    // head row's labels.
    auto in_column = [&](float from, float to) {
        std::vector<MonochromeSprite> out;
        for (const auto& g : glyphs)
            if (left(g.bounds) >= from && left(g.bounds) + width(g.bounds) <= to && top(g.bounds) > 40)
                out.push_back(g);
        return out;
    };
    // The 1-pixel frame shifts the columns: the index spans 1 to 51, and the 100-pixel number
    // column 51 to 151.
    auto index = in_column(1, 51);
    ASSERT_EQ(index.size(), 2u) << "\"1\" and \"2\"";
    EXPECT_GT(left(index[0].bounds), 25.0f);
    auto numbers = in_column(51, 151);
    ASSERT_FALSE(numbers.empty());
    // The last digit must start past about the middle of the column, which right alignment gives
    // and left alignment would not.
    EXPECT_GT(left(numbers.back().bounds), 100.0f);
    // A true flag shows a checked box; a false one an unchecked box.
    EXPECT_EQ(w.quads_of(radix_themes::gray(t, 9)).size(), 1u);

    // Colours are still taken from the first window's theme, which differs from this window's
    // default one only in its radius.
    KitWindow contrast(grid_window(true));
    contrast.draw();
    bool frame_in_alpha_7 = false;
    for (const Quad& q : contrast.scene().quads())
        frame_in_alpha_7 |= q.border_widths.top.value == 1 && near(q.border_color, radix_themes::gray_alpha(t, 7));
    EXPECT_TRUE(frame_in_alpha_7);
}

TEST(RadixDataGrid, CellTextForms)
{
    using namespace std::chrono;
    using namespace radix_themes;
    const sys_days day = sys_days(year(2024) / January / 5);
    struct Case {
        CellValue value;
        // Empty for values with no plain text form, here the flag and the Uuid, though both still
        // have a debug form.
        std::optional<std::string> text;
        std::string debug;
    };
    // Zoned values carry an offset in seconds and are shown in UTC. With 2 * 3600, 01:00 becomes
    // 23:00: a time alone wraps round midnight, while a timestamp also steps back from 2024-01-05
    // to 2024-01-04. The float 0.1f must print as 0.1, without the extra digits that widening to
    // double would show.
    const Case cases[] = {
        {std::int16_t(-3), "-3", "I16(-3)"},
        {std::int64_t(9000000000), "9000000000", "I64(9000000000)"},
        {0.1f, "0.1", "F32(0.1)"},
        {1e20, "100000000000000000000", "F64(100000000000000000000)"},
        {true, std::nullopt, "Boolean(true)"},
        {radix_themes::Uuid{"0b8f"}, std::nullopt, "Uuid(0b8f)"},
        {Date{year(2024) / January / 5}, "2024-01-05", "Date(2024-01-05)"},
        {Time{hours(13) + minutes(4) + seconds(5) + milliseconds(120)}, "13:04:05.120", "Time(13:04:05.120)"},
        {Timetz{Time{hours(1)}, 2 * 3600}, "23:00:00 UTC", "Timetz(23:00:00 UTC)"},
        {Timestamp{day + hours(13) + minutes(4) + seconds(5)}, "2024-01-05 13:04:05",
         "Timestamp(2024-01-05 13:04:05)"},
        {Timestamptz{Timestamp{day + hours(1)}, 2 * 3600}, "2024-01-04 23:00:00 UTC",
         "Timestamptz(2024-01-04 23:00:00 UTC)"},
        {std::string("a\"b"), "a\"b", "Text(\"a\\\"b\")"},
    };
    // The debug form wraps the value in its type name and, for text, adds quotes and escapes; the
    // text form leaves a"b as it is.
    for (const Case& c : cases) {
        EXPECT_EQ(text_form(c.value), c.text) << c.debug;
        EXPECT_EQ(debug_form(c.value), c.debug);
    }
}

} // namespace
} // namespace radix_themes_test
