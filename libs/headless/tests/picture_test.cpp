// Draws a scroll area with its scrollbar, a slider, a checkbox and a data
// grid with the real renderer (headless EGL) and checks a few pixels.
// VOVUD_HEADLESS_PICTURE=<file.png> also writes the picture.

#include <cstdlib>

#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/components/checkbox/checkbox.hpp"
#include "headless/components/data_grid/data_grid.hpp"
#include "headless/components/scrollbar/scrollbar.hpp"
#include "headless/components/slider/slider.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"

namespace headless_test {
namespace {

Div sized(float w, float h, Hsla color)
{
    Div d;
    d.style().size.width = Length(Pixels(w));
    d.style().size.height = Length(Pixels(h));
    d.style().background = Background(color);
    return d;
}

// Turns a callback that edits a style in place into the form the style lists take, which receives
// a style by value and returns the changed one. The callback is copied into the result, but what
// it captured by reference must still live when the style is applied, during a draw.
StyleFn refine(std::function<void(StyleRefinement&)> f)
{
    return [f](StyleRefinement s) {
        f(s);
        return s;
    };
}

// Builds the scene, scrolls it, renders the finished frame to an image and samples two points. The
// points are computed from the sizes used in the build closure, so a change to the paddings, gaps
// or widths there must be carried over to the sample coordinates.
TEST(Picture, ScrollbarSliderCheckboxAndGridDrawAsTheyShould)
{
    ComponentFixture f(480, 320);
    // The colours live outside the build closure because it captures them by reference and runs
    // again in later draws. White and line have no saturation, so their red, green and blue are
    // equal, which the pixel checks rely on to tell them from blue.
    const Hsla white{0, 0, 1, 1};
    const Hsla blue{0.6f, 0.8f, 0.5f, 1};
    const Hsla light{0.6f, 0.3f, 0.9f, 1};
    const Hsla line{0, 0, 0.8f, 1};
    // One handle is shared by the scroll area, the scrollbar and the test; kept outside the
    // closure, it holds the scroll position across rebuilt frames.
    ScrollHandle handle;
    f.build = [&](Window&, App&) {
        Div root = sized(480, 320, white);
        root.style().display = Display::Flex;
        root.style().flex_direction = FlexDirection::Row;
        root.style().gap.width = DefiniteLength(Pixels(20));
        root.style().padding.left = DefiniteLength(Pixels(20));
        root.style().padding.top = DefiniteLength(Pixels(20));

        // A scroll area of stripes with its scrollbar.
        auto scrolled = div().id("scrolled");
        scrolled.style().size.width = Length(Pixels(120));
        scrolled.style().size.height = Length(Pixels(200));
        scrolled.style().overflow.y = Overflow::Scroll;
        // Thirty stripes of 20 px make 600 px of content in a 200 px viewport, so there is
        // something to scroll and the thumb is shorter than its track.
        Div stripes;
        for (int i = 0; i < 30; ++i)
            stripes.child(sized(120, 20, i % 2 ? light : white));
        (void)std::move(scrolled).track_scroll(handle).child(std::move(stripes));
        // Pinned to the top, right and bottom but not to the left, so the overlay runs the full
        // height and takes its width from the scrollbar.
        Div overlay;
        overlay.style().position = Position::Absolute;
        overlay.style().inset.top = Length(Pixels(0));
        overlay.style().inset.right = Length(Pixels(0));
        overlay.style().inset.bottom = Length(Pixels(0));
        overlay.style().display = Display::Flex;
        overlay.child(headless::Scrollbar(ElementId("bar"), headless::ScrollbarHandle(handle)));
        Div area = sized(120, 200, white);
        // The overlay is a sibling of the scroll area, not its child, so it does not move with the
        // stripes; added second, it paints over them.
        area.child(std::move(scrolled)).child(std::move(overlay));

        // A slider and a checked checkbox in a column.
        headless::Slider slider(ElementId("slider"));
        headless::push_style_fn(slider.container_style, refine([](StyleRefinement& s) {
                                    s = headless::slider_container_style(s, true, Pixels(8), Pixels(12));
                                }));
        // The helper's result replaces the whole style, so the background has to be set after it;
        // the other order would lose the colour. The fill and thumb below follow the same order.
        headless::push_style_fn(slider.bar_style, refine([&](StyleRefinement& s) {
                                    s = headless::slider_bar_style(s, headless::Axis::Horizontal, Pixels(6));
                                    s.background = Background(line);
                                }));
        headless::push_style_fn(slider.fill_style, refine([&](StyleRefinement& s) {
                                    // The fill is 0.5 * 120 = 60 px long, half of the box's width.
                                    // The number is given here directly, so it must be kept in
                                    // step with the width of slider_box.
                                    s = headless::slider_fill_style(s, false, true, Pixels(0.5f * 120));
                                    s.background = Background(blue);
                                }));
        headless::push_style_fn(slider.thumb_style, refine([&](StyleRefinement& s) {
                                    s = headless::slider_thumb_style(s, Pixels(6), Pixels(4));
                                    s.background = Background(white);
                                    s.border_widths.top = AbsoluteLength(Pixels(2));
                                    s.border_widths.right = AbsoluteLength(Pixels(2));
                                    s.border_widths.bottom = AbsoluteLength(Pixels(2));
                                    s.border_widths.left = AbsoluteLength(Pixels(2));
                                    s.border_color = blue;
                                }));
        // Gives the slider its 120 px; the fill length above is worked out from the same number.
        Div slider_box;
        slider_box.style().display = Display::Flex;
        slider_box.style().size.width = Length(Pixels(120));
        slider_box.child(std::move(slider));
        headless::Checkbox checkbox(ElementId("check"));
        checkbox.style().size.width = Length(Pixels(18));
        checkbox.style().size.height = Length(Pixels(18));
        // Flex with centring on both axes places the 8 px mark in the middle of the 18 px box, 5
        // px from its sides.
        checkbox.style().display = Display::Flex;
        checkbox.style().align_items = AlignItems::Center;
        checkbox.style().justify_content = AlignContent::Center;
        // Applied for the checked state, so the blue box appears in the picture only because the
        // checkbox is built as Checked below.
        headless::push_style_fn(checkbox.checked_style, refine([&](StyleRefinement& s) {
                                    s.background = Background(blue);
                                    s.corner_radii.top_left = AbsoluteLength(Pixels(4));
                                    s.corner_radii.top_right = AbsoluteLength(Pixels(4));
                                    s.corner_radii.bottom_left = AbsoluteLength(Pixels(4));
                                    s.corner_radii.bottom_right = AbsoluteLength(Pixels(4));
                                }));
        Div column;
        column.style().display = Display::Flex;
        column.style().flex_direction = FlexDirection::Column;
        column.style().gap.height = DefiniteLength(Pixels(20));
        column.child(std::move(slider_box))
            .child(std::move(checkbox)
                       .checked(headless::CheckboxState::Checked)
                       .element_for(headless::CheckboxState::Checked, sized(8, 8, white).into_any_element()));

        // A grid of 40 rows with one pinned column and lines between cells.
        headless::DataGrid grid(ElementId("grid"));
        grid.size = 0;
        grid.columns = std::make_shared<const std::function<std::vector<headless::Column>(App&)>>([](App&) {
            std::vector<headless::Column> columns(4);
            // The first column is pinned and 30 px wide, the other three are 70 px, 240 px in all.
            // That is wider than the 200 px grid box, so the columns do not all fit at once.
            for (std::size_t i = 0; i < columns.size(); ++i) {
                columns[i].id = fmt::format("c{}", i);
                columns[i].default_width = i == 0 ? 30 : 70;
                columns[i].is_pinned = i == 0;
                columns[i].is_resizable = true;
            }
            return columns;
        });
        grid.row_count = std::make_shared<const std::function<std::size_t(App&)>>([](App&) { return std::size_t{40}; });
        grid.render_head_cell = std::make_shared<const std::function<AnyElement(Div, const headless::ColumnRenderer&,
                                                                                  Window&, App&)>>(
            [&](Div box, const headless::ColumnRenderer&, Window&, App&) {
                box.style().background = Background(light);
                box.style().border_widths.right = AbsoluteLength(Pixels(1));
                box.style().border_color = line;
                return box.into_any_element();
            });
        // The callback receives a prepared box and returns it with colours and borders added,
        // rather than making a new element. The result is optional, but here a cell is returned
        // for whatever row and column is asked.
        grid.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
            Div, std::size_t, const headless::ColumnRenderer&, Window&, App&)>>(
            [&](Div box, std::size_t row, const headless::ColumnRenderer& c, Window&, App&) {
                // Only the right and bottom edges are drawn, so neighbouring cells share a single
                // 1 px line instead of two side by side.
                box.style().border_widths.right = AbsoluteLength(Pixels(1));
                box.style().border_widths.bottom = AbsoluteLength(Pixels(1));
                box.style().border_color = line;
                // Pinned cells are light in all rows; in the other columns rows 0, 3, 6 and so on
                // are tinted. The pinned test comes first in the choice of colour, so a pinned
                // cell in row 3 stays light.
                if (c.column.is_pinned || row % 3 == 0)
                    box.style().background = Background(c.column.is_pinned ? light : Hsla{0.3f, 0.5f, 0.9f, 1});
                return std::optional(box.into_any_element());
            });
        Div grid_box = sized(200, 200, white);
        grid_box.style().border_widths.top = AbsoluteLength(Pixels(1));
        grid_box.style().border_widths.right = AbsoluteLength(Pixels(1));
        grid_box.style().border_widths.bottom = AbsoluteLength(Pixels(1));
        grid_box.style().border_widths.left = AbsoluteLength(Pixels(1));
        grid_box.style().border_color = line;
        grid_box.child(std::move(grid));
        return root.child(std::move(area)).child(std::move(column)).child(std::move(grid_box)).into_any_element();
    };
    f.draw();
    f.draw();
    // 150 of the 600 px of content is a quarter, which puts the thumb's top about 50 px down the
    // 200 px track. The sample below uses this: 20 px of padding, those 50 px, and 5 px more to
    // land inside the thumb.
    handle.set_offset({Pixels(0), Pixels(-150)});
    f.advance(std::chrono::milliseconds(200));
    f.draw();
    f.draw();

    // Taken after the last draw, so the scene holds the scrolled position and not the one the
    // first frames had.
    rizu::Scene scene = f.window().rendered_frame().scene;
    rizu_linux::testing::Image image =
        rizu_linux::testing::render(scene, 480, 320, rizu::WindowBackgroundAppearance::Opaque);
    // Stops the test before pixels are read from an image of the wrong width.
    ASSERT_EQ(image.width, 480u);
    // The thumb: 8 px wide at the scroll area's right edge (x 128 to 136),
    // grey at half alpha over the stripes.
    const auto thumb = rizu_linux::testing::pixel(image, 132, 20 + 5 + 50);
    // The light stripe's own red and blue differ by 0.06 (0.87 and 0.93), so 0.1 accepts a grey
    // thumb over either stripe but not a strongly coloured one.
    EXPECT_NEAR(thumb.r, thumb.b, 0.1f);
    // The two limits bracket a half transparent grey: 0.95 excludes a bare white stripe, and 0.6
    // excludes a dark opaque thumb.
    EXPECT_LT(thumb.r, 0.95f);
    EXPECT_GT(thumb.r, 0.6f);
    // The slider's filled half is blue.
    const auto fill = rizu_linux::testing::pixel(image, 160 + 20, 20 + 10);
    // The column starts at 20 + 120 + 20 = 160, so the sample lies 20 px into the 60 px fill. The
    // grey of the bar has equal red and blue, so this strict comparison fails where the fill is
    // absent.
    EXPECT_GT(fill.b, fill.r);
    // getenv gives null when the variable is not set, and then no picture is written; when it is
    // set, a picture that cannot be written fails the test.
    if (const char* out = std::getenv("VOVUD_HEADLESS_PICTURE")) {
        EXPECT_TRUE(rizu_linux::testing::write_png(out, image));
    }
}

} // namespace
} // namespace headless_test
