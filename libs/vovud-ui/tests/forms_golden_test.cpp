// The kit's form controls (text fields, a text area, sliders and a data
// grid) in both looks, light and dark, drawn by the real renderer with the
// embedded fonts and compared with their golden picture.

#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "golden_window.hpp"
#include "icon_assets.hpp"
#include "kit-common/kit.hpp"
#include "kit_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "vovud-ui/components/data_grid/data_grid.hpp"
#include "vovud-ui/components/slider/slider.hpp"
#include "vovud-ui/components/text_area/text_area.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

Div forms_row(float gap)
{
    Div row;
    row.style().display = Display::Flex;
    row.style().align_items = AlignItems::Center;
    kit_common::set_gap(row.style(), gap);
    return row;
}

Div fixed_box(float w, float h)
{
    Div box;
    box.style().display = Display::Flex;
    box.style().size.width = Length(Pixels(w));
    // A height of 0 leaves the style's height unset, so the box takes it from its content.
    if (h > 0)
        box.style().size.height = Length(Pixels(h));
    return box;
}

AnyElement prompts_grid()
{
    vovud_ui::DataGrid grid(ElementId("prompts"));
    grid.look().radius = theme::Radius::Medium;
    auto& g = grid.inner();
    g.columns = std::make_shared<const std::function<std::vector<headless::Column>(App&)>>([](App&) {
        auto column = [](const char* id, const char* name, float width, bool index, headless::ColumnValueType type) {
            headless::Column c;
            c.id = id;
            c.name = name;
            c.default_width = width;
            c.is_resizable = true;
            c.value_type = type;
            c.column_type = index ? headless::ColumnType::Index : headless::ColumnType::Value;
            return c;
        };
        // The widths add up to 50 + 110 + 190 + 90 = 440, which fits the 452 wide holder below, so
        // no column is pushed out of the picture.
        return std::vector<headless::Column>{column("ix", "", 50, true, headless::ColumnValueType::I64),
                                             column("name", "Name", 110, false, headless::ColumnValueType::Text),
                                             column("content", "Content", 190, false, headless::ColumnValueType::Text),
                                             column("pinned", "Pinned", 90, false, headless::ColumnValueType::Boolean)};
    });
    // Must not exceed the three entries of `names` and `contents`, which render_cell indexes by
    // row without a check.
    g.row_count = std::make_shared<const std::function<std::size_t(App&)>>([](App&) { return std::size_t{3}; });
    g.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
        Div, std::size_t, const headless::ColumnRenderer&, Window&, App&)>>(
        [](Div box, std::size_t row, const headless::ColumnRenderer& c, Window&, App& app) {
            static const char* names[] = {"Summarise", "Translate", "Explain code"};
            // The first entry holds a line break, so the picture also covers text of two lines in
            // a grid cell.
            static const char* contents[] = {"Summarise the text below\nin three lines", "Translate into French",
                                             "Explain what this code does"};
            // Stays empty for the "ix" column, which matches no branch below; its cell has only
            // the row and the column to go by.
            std::optional<vovud_ui::CellValue> value;
            if (c.column.id.view() == "name")
                value = vovud_ui::CellValue(std::string(names[row]));
            else if (c.column.id.view() == "content")
                value = vovud_ui::CellValue(std::string(contents[row]));
            else if (c.column.id.view() == "pinned")
                value = vovud_ui::CellValue(row != 1);
            return std::optional(vovud_ui::data_grid_cell(std::move(box), row, c.column, value, app));
        });
    // Makes 130 pixels: the 4 stands for the head and three rows, so it has to follow a change of
    // row_count.
    Div holder = fixed_box(452, 4 * 32 + 2);
    holder.child(std::move(grid).into_any_element());
    return std::move(holder).into_any_element();
}

// Lays out the whole picture from top to bottom: a row of text fields, a row with the text area
// beside the sliders, then the grid. The tree is the same for both looks and is built anew on each
// call.
AnyElement forms_showcase(bool dark)
{
    Div root;
    root.style().display = Display::Flex;
    root.style().flex_direction = FlexDirection::Column;
    kit_common::set_gap(root.style(), 14);
    kit_common::set_padding(root.style(), 16);
    root.style().size.width = Length(DefiniteLength::fraction(1));
    root.style().size.height = Length(DefiniteLength::fraction(1));
    // `dark` reaches nothing but this background; no control is told about it.
    root.style().background = Background(dark ? hsla(0, 0, 0.1f, 1) : Hsla::white());
    root.style().text.font_family = SharedString::from_static("IBM Plex Sans");

    Div fields = forms_row(12);
    Div first = fixed_box(200, 0);
    // Explicit ids name each input, so its identity does not hang on the source line that builds
    // it.
    vovud_ui::TextField filled(ElementId("filled"));
    (void)filled.input().default_value("Hello, world");
    first.child(std::move(filled).size(2).into_any_element());
    Div second = fixed_box(220, 0);
    // Has no value, so this is the field that shows a placeholder.
    vovud_ui::TextField search(ElementId("search"));
    (void)search.input().placeholder("Search conversations…");
    second.child(std::move(search).size(2).into_any_element());
    Div third = fixed_box(140, 0);
    vovud_ui::TextField small(ElementId("small"));
    (void)small.input().default_value("Disabled");
    // Disabling also makes the input read-only on its way into either look, which is what brings
    // out the disabled colours.
    third.child(std::move(small).size(1).disabled().into_any_element());
    fields.child(std::move(first));
    fields.child(std::move(second));
    fields.child(std::move(third));
    root.child(std::move(fields));

    Div middle = forms_row(16);
    Div area_box = fixed_box(220, 72);
    vovud_ui::TextArea area(ElementId("system prompt"));
    (void)area.input().default_value("You are a careful assistant.\nAnswer briefly.");
    area_box.child(std::move(area).size(2).into_any_element());
    middle.child(std::move(area_box));
    Div sliders;
    sliders.style().display = Display::Flex;
    sliders.style().flex_direction = FlexDirection::Column;
    kit_common::set_gap(sliders.style(), 10);
    const vovud_ui::SliderVariant kinds[] = {vovud_ui::SliderVariant::Classic, vovud_ui::SliderVariant::Surface,
                                             vovud_ui::SliderVariant::Soft};
    // Four sliders over three variants: i % 3 wraps, so the last is Classic again, this time
    // disabled. The values run 0.3, 0.5, 0.7 and 0.3, and only the second is Muted.
    for (std::size_t i = 0; i < 4; ++i) {
        Div holder = fixed_box(300, 0);
        // The index is part of the id, since the name alone would be the same for all four.
        vovud_ui::Slider slider = std::move(vovud_ui::Slider(ElementId(SharedString("slider"), i)))
                                      .default_value(0.3f + 0.2f * static_cast<float>(i % 3))
                     .variant(kinds[i % 3])
                     .color_variant(i == 1 ? theme::ColorVariant::Muted : theme::ColorVariant::Primary)
                     .disabled(i == 3);
        holder.child(std::move(slider).into_any_element());
        sliders.child(std::move(holder));
    }
    middle.child(std::move(sliders));
    root.child(std::move(middle));
    root.child(prompts_grid());
    return root.into_any_element();
}

TEST(KitForms, MatchTheirGoldenImage)
{
    // A change to the showcase's content or sizes changes the picture, so the golden image has to
    // be renewed with it.
    expect_themes_match_golden(
        "kit_forms", 640, 320,
        [](theme::ThemeVariant, bool dark) {
            // The variant is ignored on purpose of the comparison: one tree must serve both looks,
            // and the controls pick theirs from the theme.
            return [dark](Window&, App&) { return forms_showcase(dark); };
        },
        [](KitWindow& w) -> const Scene& {
            // Icons have to be served before the first draw, or the grid's check marks could be
            // absent from the picture.
            w.app->update([](App& cx) { serve_kit_icons(cx); });
            w.draw();
            // The clock is moved by hand, so whatever depends on time is drawn at the same moment
            // in every run.
            w.dispatcher().advance_clock(std::chrono::milliseconds(200));
            // Sliders size their range from the frame before.
            w.draw();
            // The third draw supplies the scene to compare; the two before it only bring the
            // window to a settled state.
            return w.draw();
        });
}

} // namespace
} // namespace vovud_ui_test
