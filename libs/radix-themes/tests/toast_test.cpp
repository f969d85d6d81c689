/*
 * Checks the painted look of a toast and of a tooltip box. The toast test shows a toaster entity
 * through a builder that reads a shared slot: the window comes first, the slot is filled and a
 * toast added inside an app update, and time is advanced before the scene is read. It then finds
 * the panel by colour and the close button by sprite width, and hovers the latter. The tooltip
 * test needs no entity and draws one builder under two themes.
 */
#include <gtest/gtest.h>

#include "headless/components/toaster/toaster.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/toast.hpp"

namespace radix_themes_test {
namespace {

using RadixToaster = headless::Toaster<radix_themes::Toast>;

TEST(RadixToast, WidthCornersPanelShadowAndAGhostCloseButton)
{
    // The toaster can only be created with the window's app, yet the window needs its builder
    // first. The shared optional resolves this: it is empty while the window is constructed and
    // filled afterwards.
    auto toaster = std::make_shared<std::optional<Entity<RadixToaster>>>();
    KitWindow w([toaster](Window&, App&) {
        Div root;
        root.style().size.width = Length(DefiniteLength::fraction(1));
        root.style().size.height = Length(DefiniteLength::fraction(1));
        // While the slot is empty the root is drawn without a child.
        if (*toaster)
            root.child(AnyView::from(**toaster).into_any_element());
        return root.into_any_element();
    });
    w.app->update([&](App& cx) {
        *toaster = cx.new_entity<RadixToaster>([&] { return RadixToaster(cx); });
        auto state = headless::ToastState::create(ElementId("toast"), cx);
        state->message = std::make_shared<std::function<AnyElement(App&)>>(
            [](App&) { return Div().child(SharedString("Saved")).into_any_element(); });
        auto toast = radix_themes::Toast::create(state, cx);
        cx.update(**toaster, [&](RadixToaster& t, Context<RadixToaster>& tcx) { t.add(toast, tcx); });
    });
    w.move(5, 395);
    w.advance(std::chrono::milliseconds(200));
    const theme::Theme& t = w.theme();

    std::optional<Quad> box;
    // The last white quad in the list wins, should there be more than one.
    for (const Quad& q : w.quads_of(Hsla::white()))
        box = q;
    ASSERT_TRUE(box);
    EXPECT_EQ(width(box->bounds), 320.0f) << "20 rem";
    EXPECT_EQ(box->corner_radii.top_left.value, 8.0f);
    // Every layer of the level 3 shadow must appear in the scene, so a partly painted shadow
    // fails.
    for (const BoxShadow& layer : radix_themes::shadow_level(t, 3))
        EXPECT_FALSE(w.shadows_of(layer.color).empty());

    std::optional<MonochromeSprite> cross;
    // The cross is recognised by its width of 15 pixels alone; another sprite of that width later
    // in the list would be taken instead.
    for (const auto& s : w.scene().monochrome_sprites())
        if (width(s.bounds) == 15)
            cross = s;
    ASSERT_TRUE(cross) << "the close button's cross";
    // Seven pixels in from the corner is about the middle of the 15-pixel cross, which puts the
    // pointer inside the 24-pixel button around it.
    w.move(left(cross->bounds) + 7, top(cross->bounds) + 7);
    auto hovered = w.quads_of(radix_themes::gray_alpha(t, 3));
    ASSERT_EQ(hovered.size(), 1u) << "a ghost button's hover";
    EXPECT_EQ(width(hovered[0].bounds), 24.0f);
    EXPECT_EQ(height(hovered[0].bounds), 24.0f);
}

TEST(RadixTooltip, GrayTwelveBoxWithGrayOneTextAndTheThemeRadius)
{
    // The builder captures nothing and serves both windows below, so a difference in corner radius
    // can only come from the theme.
    auto build = [](Window& window, App& app) {
        Div root;
        root.style().display = Display::Flex;
        // Without this the row would stretch the box to its full height.
        root.style().align_items = AlignItems::Start;
        Div box;
        box.child(SharedString("Close"));
        root.child(radix_themes::tooltip_box(std::move(box), window, app).into_any_element());
        return root.into_any_element();
    };
    KitWindow w(build);
    const theme::Theme& t = w.theme();
    auto boxes = w.quads_of(radix_themes::gray(t, 12));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].corner_radii.top_left.value, 4.0f);
    for (const auto& g : w.glyphs())
        EXPECT_TRUE(near(g.color, radix_themes::gray(t, 1)));

    theme::Theme square = theme::Theme::create({});
    square.radius = theme::Radius::None;
    // The theme is moved into the window, so the expected gray is read back from `none`, not from
    // `square`. If no box has that colour, `at(0)` throws and the test fails.
    KitWindow none(build, std::move(square));
    EXPECT_EQ(none.quads_of(radix_themes::gray(none.theme(), 12)).at(0).corner_radii.top_left.value, 0.0f);
}

} // namespace
} // namespace radix_themes_test
