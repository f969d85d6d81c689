// The brisel select and menu lists: an open select's painted box, rows,
// separator and highlight, its redraw in the other mode, and the separator
// margins that differ between the two kinds.

#include <gtest/gtest.h>

#include "brisel-ui/components/lists.hpp"
#include "brisel-ui/list_style.hpp"
#include "headless/components/popper/popper_root.hpp"
#include "kit_fixture.hpp"

namespace brisel_ui_test {
namespace {

using namespace radix_themes_test;
using theme::ColorVariant;

// Used for the first window and again to swap the theme while the list is open.
theme::Theme list_theme(bool dark)
{
    return theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .is_dark = dark});
}

// A 100 × 30 trigger at (20, 20) opening a brisel select of size 1, item
// look 1, colour variant Primary, with rows "One", "Two", a separator and
// "Three"; "Two" is chosen.
KitWindow::Build brisel_select_window()
{
    return [](Window&, App&) {
        // The popper root holds this builder and the list is made through it, so the rows are set
        // up in here and not in the outer function.
        auto content = std::make_shared<headless::PopperRoot<headless::SelectContent>::ContentBuilder>(
            [](Window&, App& a) -> std::optional<Entity<headless::SelectContent>> {
                auto made = brisel_ui::select_content(a);
                // The state is changed through a pointer, so these edits reach the list that is
                // returned. Only the colour variant, rows and selection are set; size and item
                // look stay as select_content made them.
                auto state = a.read(made).state();
                state->color_variant = ColorVariant::Primary;
                const char* labels[] = {"One", "Two", "Three"};
                for (int i = 0; i < 3; ++i) {
                    // Runs before the third label is added, which puts the separator between "Two"
                    // and "Three".
                    if (i == 2)
                        state->items.push_back(headless::SelectRow::separator());
                    headless::SelectItem item(ElementId(SharedString("row"), i));
                    item.label.push_back(std::make_shared<std::function<AnyElement(Window&, App&)>>(
                        [text = labels[i]](Window&, App&) { return Div().child(SharedString(text)).into_any_element(); }));
                    state->items.push_back(headless::SelectRow::of(std::move(item)));
                }
                // Index 1 is "Two" whether or not separators are counted, since the separator
                // comes after it.
                state->selected_ix = 1;
                return made;
            });
        Div trigger;
        trigger.style().size.width = Length(Pixels(100));
        trigger.style().size.height = Length(Pixels(30));
        Div root;
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(20))};
        root.child(headless::PopperRoot<headless::SelectContent>(ElementId("root"),
                                                                 std::move(trigger).into_any_element(), content)
                       .into_any_element());
        return root.into_any_element();
    };
}

// Finds the list's background by colour and height, and returns nothing when no quad fits.
std::optional<Quad> list_box(KitWindow& w, const theme::BriselUIPolychromy& p)
{
    std::optional<Quad> box;
    // Smaller quads may share the colour, hence the height limit. Three rows of 32 pixels make 96,
    // and padding and separator take the list past 100. If several quads fit, the last one is
    // kept.
    for (const Quad& q : w.quads_of(p.muted_scales.solid.step(2)))
        if (height(q.bounds) > 100)
            box = q;
    return box;
}

TEST(BriselList, SizeOneSelectInLightModeThenDark)
{
    KitWindow w(brisel_select_window(), list_theme(false));
    // With the 20 pixel padding the trigger covers 20 to 120 across and 20 to 50 down, so this
    // click lands inside it.
    w.click(50, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    // A reference into the window's theme, not a copy. A theme holds both the light and the dark
    // colours, so after the swap below this reads the light set of the new theme.
    const theme::BriselUIPolychromy& light = w.theme().light_polychromy;

    std::optional<Quad> box = list_box(w, light);
    ASSERT_TRUE(box) << "the list on Muted solid 2";
    // Medium radius at step 4 + size 1 = 5.
    EXPECT_EQ(box->corner_radii.top_left.value, 12.0f);
    // The border is its own quad over the fill, 1 pixel in the Primary base colour.
    bool border = false;
    // Matching the bounds exactly ties the border to the list and not to some row or other box.
    for (const Quad& q : w.scene().quads())
        border |= q.bounds == box->bounds && q.border_widths.top.value == 1 && near(q.border_color, light.base.primary);
    EXPECT_TRUE(border);

    auto separators = w.quads_of(light.muted_scales.alpha.step(6));
    ASSERT_EQ(separators.size(), 1u);
    EXPECT_EQ(height(separators[0].bounds), 1.0f);
    // The line starts 45 pixels in from the box: border 1, padding 8, then a margin of 12 + 24 =
    // 36 that clears the indicator.
    EXPECT_EQ(left(separators[0].bounds) - left(box->bounds), 1 + 8.0f + 36) << "border, list padding and the left margin";
    // The right side has no indicator, so the distance is only 1 + 8 + 12 = 21.
    EXPECT_EQ(left(box->bounds) + width(box->bounds) - (left(separators[0].bounds) + width(separators[0].bounds)),
              1 + 8.0f + 12);

    // The first row starts below the 1 pixel border and the 8 pixels of padding.
    const float first_row_top = top(box->bounds) + 1 + 8;
    // Moves 16 pixels down into a 32 pixel row, to its middle, so small layout changes do not put
    // the pointer on the next row.
    w.move(left(box->bounds) + 40, first_row_top + 16);
    std::optional<Quad> highlighted;
    for (const Quad& q : w.quads_of(light.primary_scales.solid.step(9)))
        highlighted = q;
    ASSERT_TRUE(highlighted) << "item look 1: Primary solid 9";
    EXPECT_EQ(height(highlighted->bounds), 32.0f);
    // Together with the height this shows that the highlight fills the whole first row, and not
    // the chosen row "Two".
    EXPECT_EQ(top(highlighted->bounds), first_row_top);
    // The row uses corner step 3 + size, one below the step of the box around it.
    EXPECT_EQ(highlighted->corner_radii.top_left.value, 8.0f);

    // The open list takes the dark colour theme at the next frame.
    w.theme() = list_theme(true);
    w.draw();
    const theme::BriselUIPolychromy& dark = w.theme().dark_polychromy;
    EXPECT_TRUE(list_box(w, dark));
    // The pointer has not moved since, so the highlight must survive the change of theme and be
    // repainted in the dark colour.
    EXPECT_FALSE(w.quads_of(dark.primary_scales.solid.step(9)).empty());
    // Shows that no light highlight is left behind. This works only while step 9 of Primary
    // differs between the two modes.
    EXPECT_TRUE(w.quads_of(light.primary_scales.solid.step(9)).empty());
}

// Calls the style functions directly with empty styles, for cases that the window test does not
// reach.
TEST(BriselList, RowHighlightAndSeparatorsByKind)
{
    const theme::Theme t = list_theme(false);
    const auto& primary = t.light_polychromy.primary_scales;
    kit_common::ListRowLook row{.solid_highlight = false, .color_variant = ColorVariant::Primary};
    auto soft = brisel_ui::highlighted_row_style({}, t, row);
    EXPECT_TRUE(near(std::get<Hsla>(*soft.background), primary.alpha.step(4)));
    EXPECT_TRUE(near(*soft.text.color, primary.alpha.step(11)));
    row.disabled = true;
    // Disabled must win over the colour variant: the row is still Primary, yet its text is neutral
    // alpha 8 instead of Primary alpha 12.
    EXPECT_TRUE(near(*brisel_ui::select_row_style({}, t, row).text.color, t.light_polychromy.neutral_scales.alpha.step(8)));

    // Margins in pixels. The Select cases are 8 + 16 = 24 and 12 + 24 = 36 on the left; the Menu
    // cases are the same on both sides.
    struct Case {
        kit_common::ListKind kind;
        std::uint8_t size;
        float left, right;
    };
    for (const Case c : {Case{kit_common::ListKind::Select, 0, 24, 8}, Case{kit_common::ListKind::Select, 2, 36, 12},
                         Case{kit_common::ListKind::Menu, 1, 8, 8}, Case{kit_common::ListKind::Menu, 2, 12, 12}}) {
        const auto s = brisel_ui::list_separator_style({}, t, {.kind = c.kind, .size = c.size});
        EXPECT_EQ(s.margin.left, Length(Pixels(c.left))) << int(c.size);
        EXPECT_EQ(s.margin.right, Length(Pixels(c.right))) << int(c.size);
        // The vertical margin depends on neither kind nor size.
        EXPECT_EQ(s.margin.top, Length(Pixels(8)));
    }
}

} // namespace
} // namespace brisel_ui_test
