/*
 * Opens a select list by clicking its trigger and checks the metrics of the drawn box, its
 * separator and its rows. select_window fills the list's state with three labelled rows and a
 * separator. The test then finds the box by colour and height and derives each later position from
 * the box's top left corner. The pointer is moved onto the first row partway through, so the
 * checks after that see a highlighted row.
 */
#include <gtest/gtest.h>

#include "headless/components/popper/popper_root.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/lists.hpp"

namespace radix_themes_test {
namespace {

// A 100 × 30 trigger at (20, 20) opening a radix select list of size 1 with
// rows "One", "Two", a separator and "Three"; "Two" is chosen.
KitWindow::Build select_window()
{
    return [](Window&, App&) {
        auto content = std::make_shared<headless::PopperRoot<headless::SelectContent>::ContentBuilder>(
            [](Window&, App& a) -> std::optional<Entity<headless::SelectContent>> {
                auto made = radix_themes::select_content(a);
                // The rows are added through the content's own state, so they must be in place
                // before the entity is handed to the popper.
                auto state = a.read(made).state();
                const char* labels[] = {"One", "Two", "Three"};
                for (int i = 0; i < 3; ++i) {
                    // The separator goes in before the third label, which gives the order One,
                    // Two, separator, Three.
                    if (i == 2)
                        state->items.push_back(headless::SelectRow::separator());
                    headless::SelectItem item(ElementId(SharedString("row"), i));
                    // The label is a function so that each render gets a new element. It copies
                    // the pointer to the literal, not the array, which is gone once this builder
                    // returns.
                    item.label.push_back(std::make_shared<std::function<AnyElement(Window&, App&)>>(
                        [text = labels[i]](Window&, App&) { return Div().child(SharedString(text)).into_any_element(); }));
                    state->items.push_back(headless::SelectRow::of(std::move(item)));
                }
                // "Two" comes before the separator, so its index is 1 whether or not separators
                // are counted.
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

TEST(RadixSelect, SizeOneListMetrics)
{
    KitWindow w(select_window());
    // The trigger covers x 20 to 120 and y 20 to 50, so this point is inside it.
    w.click(50, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    const theme::Theme& t = w.theme();

    // Three rows of 32 and the 8 pixels above them already come to 104, so the limit of 100 lets
    // the list through and drops smaller white quads.
    std::optional<Quad> box;
    for (const Quad& q : w.quads_of(Hsla::white()))
        if (height(q.bounds) > 100)
            box = q;
    ASSERT_TRUE(box) << "the list on the panel colour";
    EXPECT_EQ(box->corner_radii.top_left.value, 8.0f);
    const auto level5 = radix_themes::shadow_level(t, 5);
    for (const BoxShadow& layer : level5)
        EXPECT_FALSE(w.shadows_of(layer.color).empty());

    auto separators = w.quads_of(radix_themes::gray_alpha(t, 6));
    ASSERT_EQ(separators.size(), 1u);
    EXPECT_EQ(height(separators[0].bounds), 1.0f);
    EXPECT_EQ(left(separators[0].bounds) - left(box->bounds), 8.0f + 24) << "list padding and the left margin";
    // The gap on the right is the box's right edge minus the separator's right edge: 8 of list
    // padding plus a margin of 12, half the margin on the left.
    EXPECT_EQ(left(box->bounds) + width(box->bounds) - (left(separators[0].bounds) + width(separators[0].bounds)),
              8.0f + 12);

    // Rows are 32 high: the first starts 8 below the box's top.
    auto glyphs = w.glyphs();
    ASSERT_FALSE(glyphs.empty());
    const float first_row_top = top(box->bounds) + 8;
    const float x = left(box->bounds) + 40;
    // 16 is half a row, so the pointer rests in the middle of the first row and highlights it.
    w.move(x, first_row_top + 16);
    std::optional<Quad> highlighted;
    for (const Quad& q : w.quads_of(radix_themes::gray(t, 9)))
        highlighted = q;
    ASSERT_TRUE(highlighted) << "the solid highlight";
    EXPECT_EQ(height(highlighted->bounds), 32.0f);
    EXPECT_EQ(top(highlighted->bounds), first_row_top);
    EXPECT_EQ(highlighted->corner_radii.top_left.value, 4.0f);
    // Only glyphs whose top lies within the first row's 32 pixels count; white text elsewhere
    // would prove nothing about the highlight.
    bool white_text = false;
    for (const auto& g : w.glyphs())
        white_text |= top(g.bounds) > first_row_top && top(g.bounds) < first_row_top + 32 && near(g.color, Hsla::white());
    EXPECT_TRUE(white_text);
    // The chosen row shows its check mark, and nothing else sets it apart.
    bool check = false;
    // The second row spans 32 to 64 pixels below the first row's top. The 15-pixel width tells the
    // check mark from the letters of the label.
    for (const auto& s : w.scene().monochrome_sprites())
        check |= width(s.bounds) == 15 && top(s.bounds) > first_row_top + 32 && top(s.bounds) < first_row_top + 64;
    EXPECT_TRUE(check);
}

} // namespace
} // namespace radix_themes_test
