/*
 * Builds buttons and a select trigger in a headless window and reads quads, glyphs, shadows and
 * the cursor back from the painted scene. A case is turned into a build function, the window draws
 * it, and simulated pointer input redraws it before the next reading. Expected colours come from
 * the theme's gray scale, so the checks follow the theme rather than fixed values.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/button_style.hpp"
#include "radix-themes/components/button.hpp"
#include "radix-themes/components/select_trigger.hpp"

namespace radix_themes_test {
namespace {

using headless::ButtonVariant;

// The defaults describe a plain enabled Solid button. Designated initializers must name the fields
// in this order, so a new field has to keep the present order intact.
struct ButtonCase {
    ButtonVariant variant = ButtonVariant::Solid;
    bool disabled = false;
    bool selected = false;
};

// One labelled button at (0, 0).
KitWindow::Build one_button(ButtonCase c)
{
    // The case is captured by value because the window calls this function again at each draw,
    // long after the argument is gone.
    return [c](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        // Start keeps the root from stretching the button, whose own height of 32 is what
        // button_quad searches for.
        root.style().align_items = AlignItems::Start;
        radix_themes::Button button(ElementId("button"));
        button.appearance().variant = c.variant;
        (void)std::move(button.inner()).disabled(c.disabled).selected(c.selected);
        root.child(std::move(button).child(Div().child(SharedString("Save")).into_any_element()).into_any_element());
        return root.into_any_element();
    };
}

// The button's quad: the one 32 pixels high at the origin.
std::optional<Quad> button_quad(KitWindow& w)
{
    // The match is returned as a copy, so a colour read before a press can still be compared after
    // the redraw.
    for (const Quad& q : w.scene().quads())
        if (left(q.bounds) == 0 && top(q.bounds) == 0 && height(q.bounds) == 32)
            return q;
    return std::nullopt;
}

TEST(RadixButton, DefaultSolidButtonIsPaintedAsTheLookSays)
{
    KitWindow w(one_button({}));
    // This point is inside the 600 by 400 window but far from the button, so the resting look is
    // painted.
    w.move(500, 350);
    const theme::Theme& t = w.theme();
    auto q = button_quad(w);
    ASSERT_TRUE(q);
    const auto glyphs = w.glyphs();
    ASSERT_EQ(glyphs.size(), 4u);
    // 12 pixels of padding on each side of the label.
    EXPECT_NEAR(left(glyphs.front().bounds), 12, 1);
    // The quad starts at x 0, so its width is also its right edge; taking off the end of the last
    // glyph leaves the right padding.
    const auto& last = glyphs.back().bounds;
    EXPECT_NEAR(width(q->bounds) - (left(last) + width(last)), 12, 3);
    EXPECT_EQ(q->corner_radii.top_left.value, 4.0f);
    EXPECT_TRUE(near(q->fill.color, radix_themes::gray(t, 9)));
    for (const auto& g : glyphs)
        EXPECT_TRUE(near(g.color, Hsla::white()));
}

TEST(RadixButton, HoverPressAndSelectedBackgroundsPerVariant)
{
    theme::Theme t = theme::Theme::create({});
    const radix_themes::Scale g = radix_themes::gray_scale(t);
    struct Case {
        ButtonVariant variant;
        Hsla rest, hover, pressed;
    };
    const Case cases[] = {
        {ButtonVariant::Solid, g.step(9), g.step(10), kit_common::brighten(kit_common::saturate(g.step(10), 1.1f), 0.92f)},
        {ButtonVariant::Soft, g.alpha(3), g.alpha(4), g.alpha(5)},
        {ButtonVariant::Outline, Hsla::transparent_black(), g.alpha(2), g.alpha(3)},
        {ButtonVariant::Ghost, Hsla::transparent_black(), g.alpha(3), g.alpha(4)},
    };
    // A new window per variant keeps hover and press state from leaking into the next case.
    for (const Case& c : cases) {
        KitWindow w(one_button({.variant = c.variant}));
        w.move(500, 350);
        // Searches the current scene at each call. No quad reads as transparent black, so the rest
        // check of Outline and Ghost holds whether they paint a clear quad or none.
        auto fill = [&] {
            auto q = button_quad(w);
            return q ? q->fill.color : Hsla::transparent_black();
        };
        EXPECT_TRUE(near(fill(), c.rest)) << int(c.variant);
        w.move(10, 10);
        EXPECT_TRUE(near(fill(), c.hover)) << int(c.variant);
        w.press(10, 10);
        EXPECT_TRUE(near(fill(), c.pressed)) << int(c.variant);
        // Releasing leaves the pointer over the button, so it must also move away before the
        // resting colour can return.
        w.release(10, 10);
        w.move(300, 300);
        EXPECT_TRUE(near(fill(), c.rest)) << int(c.variant);
    }
    KitWindow selected(one_button({.selected = true}));
    selected.move(500, 350);
    auto selected_fill = button_quad(selected)->fill.color;
    EXPECT_TRUE(near(selected_fill, kit_common::brighten(kit_common::saturate(g.step(10), 1.15f), 0.88f)));
    // The press first moves the pointer onto the button, so this covers the hover look as well as
    // the pressed one.
    selected.press(10, 10);
    EXPECT_TRUE(near(button_quad(selected)->fill.color, selected_fill)) << "a selected button shows no pressed look";
}

TEST(RadixButton, DisabledSurfaceButton)
{
    KitWindow w(one_button({.variant = ButtonVariant::Surface, .disabled = true}));
    const theme::Theme& t = w.theme();
    auto q = button_quad(w);
    ASSERT_TRUE(q);
    EXPECT_TRUE(near(q->fill.color, radix_themes::gray_alpha(t, 2)));
    EXPECT_EQ(w.shadows_of(radix_themes::gray_alpha(t, 6)).size(), 1u);
    EXPECT_TRUE(near(w.glyphs().front().color, radix_themes::gray_alpha(t, 8)));
    w.move(10, 10);
    EXPECT_TRUE(near(button_quad(w)->fill.color, radix_themes::gray_alpha(t, 2))) << "no hover look";
    EXPECT_EQ(w.surface->cursor, CursorStyle::OperationNotAllowed);
}

} // namespace
} // namespace radix_themes_test

namespace radix_themes_test {
namespace {

// A 120-pixel holder forces a long label to be cut, while the chevron must keep its place at the
// right.
TEST(RadixSelectTrigger, TruncatesItsLabelKeepsTheChevronAndHasNoHoverLook)
{
    KitWindow w([](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        Div holder;
        holder.style().size.width = Length(Pixels(120));
        holder.style().display = Display::Flex;
        radix_themes::SelectTrigger trigger(ElementId("trigger"));
        holder.child(std::move(trigger)
                         .label(Div().child(SharedString("A label far too long for the trigger")).into_any_element())
                         .into_any_element());
        root.child(std::move(holder).into_any_element());
        return root.into_any_element();
    });
    w.move(500, 350);
    const theme::Theme& t = w.theme();
    auto trigger = w.quad_at(0, 0, 120, 32);
    ASSERT_TRUE(trigger);
    EXPECT_TRUE(near(trigger->fill.color, radix_themes::gray(t, 9)));
    ASSERT_EQ(w.scene().monochrome_sprites().empty(), false);
    float right_of_text = 0;
    // Icons are monochrome sprites too, so the limit of 120 - 12 = 108 binds the chevron as well
    // as the letters.
    for (const auto& g : w.glyphs())
        right_of_text = std::max(right_of_text, left(g.bounds) + width(g.bounds));
    EXPECT_LE(right_of_text, 120 - 12) << "the label is cut inside the padding";
    bool chevron = false;
    for (const auto& s : w.scene().monochrome_sprites())
        chevron |= height(s.bounds) > 10 && left(s.bounds) > 80;
    EXPECT_TRUE(chevron) << "the chevron stays visible";
    w.move(50, 16);
    EXPECT_TRUE(near(w.quad_at(0, 0, 120, 32)->fill.color, radix_themes::gray(t, 9))) << "no hover look";
}

} // namespace
} // namespace radix_themes_test
