// The kit's popper roots in a headless window: their seeds, the opening
// press, the focus hand-over and the closing.

#include <gtest/gtest.h>

#include "headless/components/tooltip/tooltip.hpp"
#include "popup_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/xinit.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// Checks the anchors straight from the builders, with no window involved. The component seed also
// carries values for fields that belong to the other anchor types.
TEST(KitPopperRoot, BuildersSeedTheirAnchorTypeAndTakeTheCallersLocation)
{
    using Root = vovud_ui::PopperRoot<KitPopup>;
    EXPECT_EQ(Root::drawer().anchor().popper_anchor_type, headless::PopperAnchorType::Drawer);
    EXPECT_EQ(Root::center().anchor().popper_anchor_type, headless::PopperAnchorType::Center);
    // Held in a named local because seed refers to the anchor inside it. Bound to a temporary
    // root, the reference would dangle after this statement.
    Root component = Root::component();
    const headless::PopperAnchor& seed = component.anchor();
    EXPECT_EQ(seed.popper_anchor_type, headless::PopperAnchorType::Component);
    EXPECT_EQ(seed.drawer_placement, headless::DrawerPlacement::Right);
    EXPECT_FALSE(seed.center_px.has_value());
    EXPECT_EQ(seed.component_corner, headless::Corner::TopLeft);
    EXPECT_EQ(seed.position_corner, headless::Corner::TopLeft);
}

// Opens the popup with a real press and release, then checks the entry count, the focus and the
// position before dismissing it through the backdrop.
TEST(KitPopperRoot, PressOpensOneEntryFocusesItAfterTheFlushAndABackdropClickClosesIt)
{
    std::optional<Entity<KitPopup>> opened;
    KitWindow w([&](Window&, App&) {
        Div root;
        // The padding puts the trigger at x 40 to 120 and y 40 to 60, so the press at (50, 50)
        // hits it and the popup's offset from the window's corner can be measured.
        root.style().padding.left = DefiniteLength(Pixels(40));
        root.style().padding.top = DefiniteLength(Pixels(40));
        auto popper = vovud_ui::PopperRoot<KitPopup>::component();
        // The seeded corner is TopLeft. Moving it to BottomLeft hangs the popup under the trigger;
        // its own position_corner stays TopLeft.
        popper.anchor().component_corner = headless::Corner::BottomLeft;
        root.child(std::move(popper)
                       .child(sized_box(80, 20, trigger_color).into_any_element())
                       .content([&](Window&, App& app) -> std::optional<Entity<KitPopup>> {
                           // The variable is captured by reference and declared before the window,
                           // so it outlives the builder that writes to it.
                           opened = KitPopup::create(app);
                           return opened;
                       })
                       .into_any_element());
        return root.into_any_element();
    });
    w.press(50, 50);
    w.release(50, 50);
    ASSERT_TRUE(opened);
    EXPECT_EQ(w.overlay_count(), 1u);
    const FocusId inside = w.app->read(*opened).state->focus_handle.id();
    EXPECT_EQ(w.app->update([&](App& cx) { return cx.window(w.handle.id)->focused(); }), inside);
    // Below the trigger's bottom-left corner, 5 px away.
    auto popup = w.quads_of(popup_color);
    ASSERT_EQ(popup.size(), 1u);
    EXPECT_EQ(left(popup[0].bounds), 40);
    // The trigger's top of 40 plus its height of 20 plus the gap of 5 gives 65.
    EXPECT_EQ(top(popup[0].bounds), 65);

    // The popup covers x 40 to 90 and y 65 to 95, so this point is on the backdrop. KitPopup has
    // no exit motion, so the entry is gone without advancing the clock.
    w.click(500, 350);
    EXPECT_EQ(w.overlay_count(), 0u);
    // Nothing was focused before the press, so after the closing the window's focus is empty
    // again.
    EXPECT_FALSE(w.app->update([&](App& cx) { return cx.window(w.handle.id)->focused(); }).has_value());
}

// The click lands on the trigger, but with no content builder set there is no entity to show, and
// no entry is added.
TEST(KitPopperRoot, ARootWithoutContentOpensNothing)
{
    KitWindow w([&](Window&, App&) {
        return vovud_ui::PopperRoot<KitPopup>::center()
            .child(sized_box(80, 20, trigger_color).into_any_element())
            .into_any_element();
    });
    w.click(10, 10);
    EXPECT_EQ(w.overlay_count(), 0u);
}

// A trigger's tooltip never stands over what the trigger opened: not the
// one shown before the press, nor one the pointer resting on the trigger
// (under the backdrop) would bring back.
TEST(KitPopperRoot, OpeningFromATriggerWithATooltipHidesTheTooltip)
{
    KitWindow w([&](Window&, App&) {
        Div root;
        root.style().padding.left = DefiniteLength(Pixels(40));
        root.style().padding.top = DefiniteLength(Pixels(40));
        Div trigger = sized_box(80, 20, trigger_color);
        root.child(vovud_ui::PopperRoot<KitPopup>::drawer()
                       .child(std::move(trigger)
                                  .id("trigger")
                                  .tooltip([](Window&, App& cx) {
                                      return AnyView::from(headless::Tooltip::text("New prompt", cx));
                                  })
                                  .into_any_element())
                       .content([&](Window&, App& app) -> std::optional<Entity<KitPopup>> {
                           return KitPopup::create(app);
                       })
                       .into_any_element());
        return root.into_any_element();
    });
    w.app->update([](App& cx) { vovud_ui::init(cx); });
    // The tooltip has no handle in this test, so it is recognised by its fill, step 12 of the
    // first look's gray.
    const Hsla tooltip_fill = radix_themes::gray(w.theme(), 12);
    w.move(50, 50);
    w.advance(std::chrono::milliseconds(500));
    // Shows that the tooltip was really up before the press. Without this the two emptiness checks
    // below would hold even if no tooltip ever appeared.
    ASSERT_FALSE(w.quads_of(tooltip_fill).empty());

    w.press(50, 50);
    w.release(50, 50);
    ASSERT_EQ(w.overlay_count(), 1u);
    EXPECT_TRUE(w.quads_of(tooltip_fill).empty());
    // The pointer moves a little but stays over the trigger, now under the backdrop. The 600 ms
    // that follow are longer than the 500 ms rest that brought the tooltip up earlier.
    w.move(52, 51);
    w.advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(w.quads_of(tooltip_fill).empty());
}

} // namespace
} // namespace vovud_ui_test
