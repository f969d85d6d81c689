// The brisel slider and data grid drawn in a headless window.

#include <gtest/gtest.h>

#include "brisel-ui/components/data_grid.hpp"
#include "brisel-ui/components/slider.hpp"
#include "kit_fixture.hpp"
#include "palette/radix_theme.hpp"

namespace brisel_ui_test {
namespace {

using namespace radix_themes_test;
using theme::ColorVariant;

theme::Theme sg_theme(bool dark = false)
{
    return theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .is_dark = dark});
}

// One slider set-up per test window. The tests name the fields they change, as in {.reversed =
// true, .value = 0.25f}, and C++ wants such names in declaration order, so moving a field here can
// break those calls.
struct BriselSliderCase {
    bool disabled = false;
    bool reversed = false;
    bool vertical = false;
    // The default, 1, is drawn with rings around its parts; the test below also draws 2, which has
    // no ring in the fill's colour.
    std::uint8_t variant = 1;
    ColorVariant color = ColorVariant::Muted;
    // A fraction of the bar's length: 0.5 fills 100 of its 200 pixels.
    float value = 0.5f;
};

// A 200-pixel slider at (20, 20).
KitWindow::Build brisel_slider(BriselSliderCase c)
{
    // The case is captured by value, because the window calls this builder after brisel_slider()
    // has returned, and again for later frames.
    return [c](Window&, App&) {
        Div root;
        // This padding puts the slider at (20, 20), the origin that the expected positions below
        // count from.
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(20))};
        Div holder;
        holder.style().size.width = Length(Pixels(200));
        holder.style().size.height = Length(Pixels(200));
        // A vertical slider grows into a flex parent's height.
        holder.style().display = Display::Flex;
        brisel_ui::Slider slider(ElementId("slider"));
        slider.inner().disabled = c.disabled;
        slider.inner().reversed = c.reversed;
        slider.inner().default_value = c.value;
        slider.inner().axis = c.vertical ? headless::Axis::Vertical : headless::Axis::Horizontal;
        slider.appearance().variant = c.variant;
        slider.appearance().color_variant = c.color;
        holder.child(std::move(slider).into_any_element());
        root.child(std::move(holder).into_any_element());
        return root.into_any_element();
    };
}

TEST(BriselSlider, SurfaceSoftDisabledAndReversed)
{
    KitWindow w(brisel_slider({}), sg_theme());
    w.draw(); // the fill follows the bar bounds of the frame before
    // The expected colours for the later windows come from this first window's theme too. That
    // works because all of them are made with the same sg_theme().
    const theme::Theme& t = w.theme();
    const auto& p = t.polychromy();
    // The 12-pixel row starts at y = 20 and leaves (12 - 8) / 2 = 2 pixels above the bar, hence y
    // = 22.
    auto bar = w.quad_at(20, 22, 200, 8);
    ASSERT_TRUE(bar) << "an 8-pixel bar centred in the 12-pixel row";
    EXPECT_TRUE(near(bar->fill.color, brisel_ui::alpha(t, ColorVariant::Muted, 3)));
    auto fill = w.quad_at(20, 22, 100, 8);
    ASSERT_TRUE(fill);
    EXPECT_TRUE(near(fill->fill.color, p.variant_color(ColorVariant::Muted)));
    EXPECT_GE(w.shadows_of(brisel_ui::alpha(t, ColorVariant::Muted, 5)).size(), 3u)
        << "rings on bar, fill and thumb";
    // White is the thumb's colour alone in this window, so exactly one quad may have it. Its
    // 18-pixel width makes 9 the radius of a full circle.
    auto thumbs = w.quads_of(Hsla::white());
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(width(thumbs[0].bounds), 18.0f);
    EXPECT_EQ(thumbs[0].corner_radii.top_left.value, 9.0f) << "fully rounded";
    EXPECT_EQ(w.shadows_of(t.radix.black_alpha.step(2)).size(), 1u) << "the thumb's drop shadow";

    KitWindow soft(brisel_slider({.variant = 2, .color = ColorVariant::Primary}), sg_theme());
    soft.draw();
    auto soft_fill = soft.quad_at(20, 22, 100, 8);
    ASSERT_TRUE(soft_fill);
    EXPECT_TRUE(near(soft_fill->fill.color, brisel_ui::solid(t, ColorVariant::Primary, 6)));
    EXPECT_TRUE(soft.shadows_of(brisel_ui::solid(t, ColorVariant::Primary, 6)).empty());

    KitWindow disabled(brisel_slider({.disabled = true}), sg_theme());
    disabled.draw();
    // In the disabled slider the bar and the thumb share this colour, which is why two quads are
    // expected to have it further down.
    const auto n2 = brisel_ui::neutral_solid(t, 2);
    ASSERT_TRUE(disabled.quad_at(20, 22, 200, 8));
    EXPECT_TRUE(near(disabled.quad_at(20, 22, 200, 8)->fill.color, n2));
    EXPECT_TRUE(near(disabled.quad_at(20, 22, 100, 8)->fill.color, brisel_ui::neutral_solid(t, 5)));
    EXPECT_EQ(disabled.quads_of(n2).size(), 2u) << "bar and thumb";
    EXPECT_EQ(disabled.shadows_of(brisel_ui::neutral_solid(t, 6)).size(), 1u);

    // A value of 0.25 fills 50 of 200 pixels. Counted from the right end, at 20 + 200 = 220, the
    // fill starts at 170.
    KitWindow reversed(brisel_slider({.reversed = true, .value = 0.25f}), sg_theme());
    reversed.draw();
    EXPECT_TRUE(reversed.quad_at(170, 22, 50, 8)) << "a quarter of the bar, anchored at the right end";

    KitWindow vertical(brisel_slider({.vertical = true}), sg_theme());
    vertical.draw();
    // The vertical bar is looked up by its size, 8 by 200, so the check does not depend on its
    // position across the holder.
    std::optional<Quad> bar_v;
    for (const Quad& q : vertical.scene().quads())
        if (width(q.bounds) == 8 && height(q.bounds) == 200)
            bar_v = q;
    ASSERT_TRUE(bar_v) << "the bar 8 pixels wide";
    EXPECT_TRUE(near(bar_v->fill.color, brisel_ui::alpha(t, ColorVariant::Muted, 3)));
}

// The id serves as the column's title too, and the cell renderer below picks its content by that
// id. Renaming a column here without changing the renderer would leave its cells without a value.
headless::Column grid_column(const char* id, float width, headless::ColumnValueType type, bool index = false)
{
    headless::Column c;
    c.id = id;
    c.name = id;
    c.default_width = width;
    c.value_type = type;
    c.column_type = index ? headless::ColumnType::Index : headless::ColumnType::Value;
    return c;
}

// A 500 × 200 grid: an index column, a text and a flag, two rows.
KitWindow::Build brisel_grid(theme::Radius radius)
{
    // The radius is captured by value, as the builder runs after this function has returned.
    return [radius](Window&, App&) {
        brisel_ui::DataGrid grid(ElementId("grid"));
        grid.look().radius = radius;
        auto& g = grid.inner();
        // The three widths add up to 300, so the columns leave part of the 500-pixel grid free.
        // The text column spans x from 50 to 200, which the glyph count in the test relies on.
        g.columns = std::make_shared<const std::function<std::vector<headless::Column>(App&)>>([](App&) {
            return std::vector<headless::Column>{grid_column("#", 50, headless::ColumnValueType::I64, true),
                                                 grid_column("t", 150, headless::ColumnValueType::Text),
                                                 grid_column("ok", 100, headless::ColumnValueType::Boolean)};
        });
        g.row_count = std::make_shared<const std::function<std::size_t(App&)>>([](App&) { return std::size_t{2}; });
        g.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
            Div, std::size_t, const headless::ColumnRenderer&, Window&, App&)>>(
            [](Div box, std::size_t row, const headless::ColumnRenderer& c, Window&, App&) {
                // Stays empty for the index column, which has no value of its own. The text column
                // gets two lines in row 0 and one word in row 1; the flag is true in row 0 and
                // false in row 1.
                std::optional<brisel_ui::CellValue> value;
                if (c.column.id.view() == "t")
                    value = brisel_ui::CellValue(std::string(row == 0 ? "first\nsecond" : "one"));
                else if (c.column.id.view() == "ok")
                    value = brisel_ui::CellValue(row == 0);
                return std::optional(brisel_ui::data_grid_cell(std::move(box), row, c.column, value));
            });
        Div root;
        root.style().size.width = Length(Pixels(500));
        root.style().size.height = Length(Pixels(200));
        root.child(std::move(grid).into_any_element());
        return root.into_any_element();
    };
}

TEST(BriselDataGrid, FrameCornersByRadiusAndInsetLines)
{
    // The corner radius in pixels that the grid's outer frame must have for a given theme radius.
    struct Case {
        theme::Radius radius;
        float corner;
    } cases[] = {{theme::Radius::Medium, 16}, {theme::Radius::Small, 8}, {theme::Radius::Large, 32},
                 {theme::Radius::None, 0}};
    for (const Case& c : cases) {
        KitWindow w(brisel_grid(c.radius), sg_theme());
        w.draw();
        const theme::Theme& t = w.theme();
        const Hsla border = t.polychromy().base.border;
        // The frame is recognised by its one-pixel top and left borders in the theme's border
        // colour. If several quads match, the last one drawn is checked.
        std::optional<Quad> frame;
        for (const Quad& q : w.scene().quads())
            if (q.border_widths.top.value == 1 && q.border_widths.left.value == 1 && near(q.border_color, border))
                frame = q;
        ASSERT_TRUE(frame) << int(c.radius);
        EXPECT_EQ(frame->corner_radii.top_left.value, c.corner) << int(c.radius);
        // The remaining checks look at lines and text rather than corners, so one radius is enough
        // for them.
        if (c.radius != theme::Radius::Medium)
            continue;
        EXPECT_EQ(w.quads_of(brisel_ui::solid(t, ColorVariant::Muted, 3)).size(), 1u) << "the head row";
        // Columns are 50, 150 and 100 pixels wide, so an inset line in a box under 200 belongs to
        // a cell and counts as a right edge. A wider box is a row, and its line counts as a bottom
        // edge.
        int bottom = 0, right = 0;
        for (const Shadow& s : w.shadows_of(border)) {
            if (!s.inset)
                continue;
            // Offsets are not kept in the scene; a line's side shows in its kind of box.
            ++(width(s.bounds) < 200 ? right : bottom);
        }
        EXPECT_EQ(bottom, 3) << "the head row and two body rows";
        EXPECT_EQ(right, 3 * 3) << "every head and body cell";
        // "first\nsecond" shows as "first…"; "one" whole.
        std::size_t text_glyphs = 0;
        // Adds one for every glyph in the text column's body. The limits on x leave out the index
        // column (up to 50) and the flag column (from 200), and the limit on y leaves out the head
        // row.
        for (const auto& g : w.glyphs())
            text_glyphs += left(g.bounds) > 51 && left(g.bounds) < 200 && top(g.bounds) > 40;
        // Five letters, one ellipsis glyph and three letters make 9. A second line that was drawn
        // instead of cut would raise the count.
        EXPECT_EQ(text_glyphs, std::string("first").size() + 1 + std::string("one").size());
    }
}

} // namespace
} // namespace brisel_ui_test
