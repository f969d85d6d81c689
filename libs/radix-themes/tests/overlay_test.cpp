/*
 * Opens dialogs and drawers by clicking a trigger in a test window and measures what was drawn.
 * trigger_opening supplies the window's element tree, and make_dialog or make_drawer supplies the
 * content the popper shows. The body of that content is a small box in the marker colour, so its
 * distance from the panel's edge gives the padding. Each test clicks, lets time pass and only then
 * reads the scene, picking out panels by colour and width.
 */
#include <gtest/gtest.h>

#include "headless/components/popper/popper_root.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/overlays.hpp"

namespace radix_themes_test {
namespace {

// A 100 × 40 trigger at (20, 20) that opens a radix dialog of `size`,
// centred, 600 pixels wide when the window allows, holding a 50 × 20 box.
template <typename T>
KitWindow::Build trigger_opening(std::function<rizu::Entity<T>(App&)> make,
                                 headless::PopperAnchorType type = headless::PopperAnchorType::Center,
                                 headless::DrawerPlacement placement = headless::DrawerPlacement::Right)
{
    // The captures are copies because the window keeps this closure and calls it after
    // trigger_opening has returned.
    return [make, type, placement](Window&, App&) {
        // PopperRoot's builder returns an optional entity, so make, which returns a plain one, is
        // wrapped.
        auto content = std::make_shared<typename headless::PopperRoot<T>::ContentBuilder>(
            [make](Window&, App& a) -> std::optional<Entity<T>> { return make(a); });
        Div trigger;
        trigger.style().size.width = Length(Pixels(100));
        trigger.style().size.height = Length(Pixels(40));
        headless::PopperAnchor anchor;
        anchor.popper_anchor_type = type;
        anchor.drawer_placement = placement;
        Div root;
        // The padding puts the trigger at x 20 to 120 and y 20 to 60, which is why the tests click
        // at (50, 40).
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(20))};
        root.child(headless::PopperRoot<T>(ElementId("root"), std::move(trigger).into_any_element(), content)
                       .anchor(anchor)
                       .into_any_element());
        return root.into_any_element();
    };
}

// The tests count quads of this colour and expect exactly one, so it must differ from the theme
// colours drawn around it.
const Hsla marker{0.3f, 1, 0.5f, 1};

Entity<radix_themes::DialogContent> make_dialog(App& app, std::uint8_t size)
{
    auto options = std::make_shared<headless::DialogOptions>();
    // Wider than the 400-pixel windows used below, so the dialog there has to shrink to what the
    // window leaves free.
    options->center_width = DefiniteLength(Pixels(600));
    options->size = size;
    // The body is a function rather than an element, because elements are consumed when drawn and
    // each render needs a new one.
    options->children = std::make_shared<std::function<AnyElement(Window&, App&)>>([](Window&, App&) {
        Div inside;
        inside.style().size.width = Length(Pixels(50));
        inside.style().size.height = Length(Pixels(20));
        inside.style().background = Background(marker);
        return inside.into_any_element();
    });
    auto state = headless::PopperContentState::create(app);
    return radix_themes::DialogContent::create(options, state, app);
}

TEST(RadixDialog, SizeTwoInDarkModeInANarrowWindow)
{
    theme::Theme t = theme::Theme::create({.is_dark = true});
    t.radius = theme::Radius::Full;
    KitWindow w(trigger_opening<radix_themes::DialogContent>([](App& a) { return make_dialog(a, 2); }), t, 400, 400);
    w.click(50, 40);
    // The clock moves on before measuring, so that bounds and colours are not read in the middle
    // of an opening animation.
    w.advance(std::chrono::milliseconds(200));
    ASSERT_EQ(w.overlay_count(), 1u);
    // Expected colours come from the window's own theme, so they match what the elements were
    // drawn with.
    const theme::Theme& th = w.theme();
    auto boxes = w.quads_of(radix_themes::gray(th, 2));
    std::optional<Quad> box;
    // The same gray may fill other, smaller quads. Only the panel, 368 pixels wide here, passes
    // the limit of 300; if several passed, the last one drawn would be kept.
    for (const Quad& q : boxes)
        if (width(q.bounds) > 300)
            box = q;
    ASSERT_TRUE(box) << "the dialog on the dark panel colour";
    EXPECT_EQ(left(box->bounds), 16.0f) << "16 pixels free on each side";
    EXPECT_EQ(width(box->bounds), 400.0f - 32);
    EXPECT_EQ(box->corner_radii.top_left.value, 12.0f) << "whatever the theme's radius";
    auto inside = w.quads_of(marker);
    ASSERT_EQ(inside.size(), 1u);
    // The marker box sits at the start of the content, so this distance is the dialog's padding,
    // 24 for size 2.
    EXPECT_EQ(left(inside[0].bounds) - left(box->bounds), 24.0f);
    EXPECT_EQ(top(inside[0].bounds) - top(box->bounds), 24.0f);
    const auto level6 = radix_themes::shadow_level(th, 6);
    std::size_t shadows = 0;
    // Each comparison adds 0 or 1, so a layer counts once however many shadows share its colour.
    // The sum equals the number of layers only if each colour was found.
    for (const BoxShadow& layer : level6)
        shadows += w.shadows_of(layer.color).size() > 0;
    EXPECT_EQ(shadows, level6.size()) << "every layer of shadow level 6";
}

TEST(RadixDialog, SizeZeroPaddingAndCornersAndOneKitEntryAcrossFrames)
{
    // Declared before the window because the builder below captures it by reference, and the
    // window must be destroyed first.
    std::shared_ptr<headless::DialogOptions> options;
    KitWindow w(trigger_opening<radix_themes::DialogContent>([&](App& a) {
                    auto made = make_dialog(a, 0);
                    // Keeps a handle to the options held by the content itself, so the test can
                    // look at them after rendering.
                    options = a.read(made).options();
                    return made;
                }),
                theme::Theme::create({}), 400, 400);
    w.click(50, 40);
    w.advance(std::chrono::milliseconds(200));
    // A further frame, so that a style entry added on each render would show up as a size above 1.
    w.draw();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->style->size(), 1u) << "the look's entry is replaced each render, not added again";
    auto inside = w.quads_of(marker);
    ASSERT_EQ(inside.size(), 1u);
    std::optional<Quad> box;
    // The default theme's panel is white, unlike the dark gray looked for in the test above.
    for (const Quad& q : w.quads_of(Hsla::white()))
        if (width(q.bounds) > 300)
            box = q;
    ASSERT_TRUE(box);
    EXPECT_EQ(left(inside[0].bounds) - left(box->bounds), 12.0f);
    EXPECT_EQ(box->corner_radii.top_left.value, 8.0f);
}

// The body logs the viewport size it is given into seen each time it is built. The caller shares
// that vector and reads it after drawing.
Entity<radix_themes::DrawerContent> make_drawer(App& app, headless::DrawerPlacement placement, std::uint8_t size,
                                                std::shared_ptr<std::vector<Size<Pixels>>> seen)
{
    auto options = std::make_shared<headless::DrawerOptions>();
    options->drawer_placement = placement;
    options->size = size;
    options->body = std::make_shared<std::function<AnyElement(const headless::DrawerOptions&, Window&, App&)>>(
        [seen](const headless::DrawerOptions& o, Window&, App&) {
            // The size is read from the options passed to the body at this moment, not from the
            // ones set up above, since it is known only when the window is drawn.
            seen->push_back(o.viewport_size);
            Div inside;
            inside.style().size.width = Length(Pixels(50));
            inside.style().size.height = Length(Pixels(20));
            inside.style().background = Background(marker);
            return inside.into_any_element();
        });
    return radix_themes::DrawerContent::create(options, headless::PopperContentState::create(app), app);
}

TEST(RadixDrawer, PanelBySizeAndPlacementInAWindowWithItsViewportHandedToTheBody)
{
    struct Case {
        headless::DrawerPlacement placement;
        std::uint8_t size;
        float left, top, width, height;
    };
    // A 900 × 600 window: 48.75 rem is more than 80 % of 600, 20 rem is 320 px.
    const Case cases[] = {
        {headless::DrawerPlacement::Bottom, 4, 0, 120, 900, 480},
        {headless::DrawerPlacement::Right, 0, 580, 0, 320, 600},
        {headless::DrawerPlacement::Left, 4, 0, 0, 720, 600},
    };
    // At 16 pixels per rem 48.75 rem is 780, so size 4 is cut to 80 % of the window: 480 of 600 at
    // the bottom, 720 of 900 at the left. The offsets follow from that: the bottom panel starts at
    // 600 - 480 = 120 and the right one at 900 - 320 = 580.
    for (const Case& c : cases) {
        // A new log for each case, so seen->back() can't come from an earlier window.
        auto seen = std::make_shared<std::vector<Size<Pixels>>>();
        KitWindow w(trigger_opening<radix_themes::DrawerContent>(
                        [&](App& a) { return make_drawer(a, c.placement, c.size, seen); },
                        headless::PopperAnchorType::Drawer, c.placement),
                    theme::Theme::create({}), 900, 600);
        w.click(50, 40);
        w.advance(std::chrono::milliseconds(300));
        w.draw();
        ASSERT_EQ(w.overlay_count(), 1u);
        const theme::Theme& th = w.theme();
        std::optional<Quad> panel;
        // The narrowest expected panel is 320 wide, so 300 keeps each of the three and drops
        // smaller quads of the same colour.
        for (const Quad& q : w.quads_of(radix_themes::panel(th)))
            if (width(q.bounds) >= 300)
                panel = q;
        ASSERT_TRUE(panel) << "size " << int(c.size);
        EXPECT_EQ(left(panel->bounds), c.left) << "size " << int(c.size);
        EXPECT_EQ(top(panel->bounds), c.top) << "size " << int(c.size);
        EXPECT_EQ(width(panel->bounds), c.width) << "size " << int(c.size);
        EXPECT_EQ(height(panel->bounds), c.height) << "size " << int(c.size);
        EXPECT_EQ(panel->corner_radii.top_left.value, 0.0f);
        const auto level5 = radix_themes::shadow_level(th, 5);
        std::size_t shadows = 0;
        for (const BoxShadow& layer : level5)
            shadows += w.shadows_of(layer.color).size() > 0;
        EXPECT_EQ(shadows, level5.size()) << "every layer of shadow level 5";
        EXPECT_EQ(w.quads_of(marker).size(), 1u) << "the body is drawn";
        ASSERT_FALSE(seen->empty());
        // The last entry belongs to the latest frame. It has to be the whole 900 × 600 window, not
        // the size of the panel.
        EXPECT_EQ(seen->back(), (Size<Pixels>{Pixels(900), Pixels(600)})) << "the body sees this frame's viewport";
    }
}

} // namespace
} // namespace radix_themes_test
