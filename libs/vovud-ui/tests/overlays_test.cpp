// The kit's dialog and drawer opened by popper roots in a headless window:
// focus hand-over, the closing motion, widths and the look in force.

#include <gtest/gtest.h>

#include "brisel-ui/colors.hpp"
#include "kit-common/kit.hpp"
#include "popup_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"

namespace vovud_ui_test {
namespace {

// Its hue differs from those of trigger_color and popup_color, so quads_of can pick the drawer's
// nested trigger out of the scene by fill alone.
const Hsla section_marker{0.8f, 1, 0.5f, 1};

// Asks the window through the app for its focus. The result is empty when nothing holds it, so
// comparing it with a FocusId then fails as a plain mismatch.
std::optional<FocusId> focused_in(KitWindow& w)
{
    return w.app->update([&](App& cx) { return cx.window(w.handle.id)->focused(); });
}

// The backdrop: the full-window black quad.
std::optional<float> backdrop_alpha(KitWindow& w, float width, float height)
{
    // Matches black by zero lightness and saturation and leaves alpha out, because alpha is the
    // value being measured and changes during the exit. The exact window size keeps smaller black
    // quads from matching.
    for (const Quad& q : w.scene().quads())
        if (q.fill.color.l == 0 && q.fill.color.s == 0 && radix_themes_test::width(q.bounds) == width && radix_themes_test::height(q.bounds) == height)
            return q.fill.color.a;
    return std::nullopt;
}

// A 400 × 300 panel quad in the first look's panel colour, by its width.
std::optional<Quad> panel_of_width(KitWindow& w, float width)
{
    // Returns the first match in scene order. The height is not compared and neither is alpha, so
    // a panel that is half faded out or has moved down is still found. A lightness above 0.99 fits
    // only a near-white fill, so panels of the second look need another search.
    for (const Quad& q : w.scene().quads())
        if (std::abs(radix_themes_test::width(q.bounds) - width) < 0.01f && q.fill.color.l > 0.99f)
            return q;
    return std::nullopt;
}

// A window with one dialog trigger in its top-left corner. The builders capture this, so the
// object has to stay where it was constructed. The dialog member is empty until a press on the
// trigger runs the content builder, while before is filled by the first frame.
struct DialogWindow {
    std::optional<Entity<vovud_ui::DialogContent>> dialog;
    std::optional<FocusHandle> before;
    std::unique_ptr<KitWindow> w;

    DialogWindow(float center_width, float window_width)
    {
        w = std::make_unique<KitWindow>(
            [this, center_width](Window&, App& app) {
                // The builder runs again for later frames. Making the handle just once keeps its
                // id stable, so a test can focus it, open the dialog and compare ids after the
                // closing.
                if (!before)
                    before.emplace(app.focus_table());
                Div root;
                root.style().size.width = Length(DefiniteLength::fraction(1));
                root.style().size.height = Length(DefiniteLength::fraction(1));
                std::move(root).track_focus(*before);
                root.child(vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
                               .child(sized_box(80, 20, trigger_color).into_any_element())
                               .content([this, center_width](Window&, App& app) {
                                   // Runs on opening. The entity is stored in the struct as well
                                   // as returned, which gives the tests a way to read the open
                                   // dialog's popper state.
                                   dialog = vovud_ui::DialogContent::create(app);
                                   app.update(*dialog, [&](vovud_ui::DialogContent& d, Context<vovud_ui::DialogContent>&) {
                                       // Set before the entity is handed to the root, so the
                                       // dialog's first frame is already laid out with this width.
                                       d.props().center_width = DefiniteLength(Pixels(center_width));
                                   });
                                   return dialog;
                               })
                               .into_any_element());
                return root.into_any_element();
            },
            theme::Theme::create({}), window_width, 400);
    }
};

// Follows focus from the root to the dialog and back, and samples the exit at 0, 75, 150 and 151
// ms. The simulated clock moves only through advance, so each sample falls on an exact point of
// the motion.
TEST(KitDialog, OpensWithFocusInsideAndABackdropClickPlaysTheExitThenGivesFocusBack)
{
    KitWindow* w = nullptr;
    DialogWindow d(400, 600);
    w = d.w.get();
    // The root takes focus first. Without a previous holder there would be nothing to give back,
    // and the last check could not tell a hand-over from a plain loss of focus.
    w->app->update([&](App& cx) { cx.window(w->handle.id)->focus(d.before->id(), cx); });
    w->draw();
    // The trigger covers 80 × 20 from the window's corner, so (10, 10) lies inside it.
    w->press(10, 10);
    w->release(10, 10);
    ASSERT_TRUE(d.dialog);
    EXPECT_EQ(w->overlay_count(), 1u);
    EXPECT_EQ(focused_in(*w), w->app->read(*d.dialog).popper_state()->focus_handle.id());
    // The entrance is over after 200 ms. The top measured below is therefore the resting place
    // against which the exit's shift is compared.
    w->advance(std::chrono::milliseconds(200));
    auto open = panel_of_width(*w, 400);
    ASSERT_TRUE(open);
    const float rest_top = top(open->bounds);
    EXPECT_NEAR(*backdrop_alpha(*w, 600, 400), 0.3f, 0.01f);

    // A 400-pixel panel centred in 600 pixels spans x 100 to 500, so (5, 395) hits the backdrop
    // and not the panel.
    w->click(5, 395);
    // 0, 75 and 150 ms into the exit: opacity 1, ½ and gone; 0 and 1 rem lower.
    EXPECT_NEAR(panel_of_width(*w, 400)->fill.color.a, 1.0f, 0.02f);
    EXPECT_NEAR(top(panel_of_width(*w, 400)->bounds), rest_top, 0.5f);
    EXPECT_NEAR(*backdrop_alpha(*w, 600, 400), 0.3f, 0.01f);
    w->advance(std::chrono::milliseconds(75));
    // Half of the 150 ms has passed: the panel is at half opacity and 16 px lower, and the
    // backdrop has gone from 0.3 to 0.3 × ½ = 0.15. The entry still counts as an overlay.
    EXPECT_NEAR(panel_of_width(*w, 400)->fill.color.a, 0.5f, 0.05f);
    EXPECT_NEAR(top(panel_of_width(*w, 400)->bounds), rest_top + 16, 1);
    EXPECT_NEAR(*backdrop_alpha(*w, 600, 400), 0.15f, 0.02f);
    EXPECT_EQ(w->overlay_count(), 1u);
    w->advance(std::chrono::milliseconds(75));
    EXPECT_EQ(w->overlay_count(), 1u);
    // Removed by the frame after the exit's last.
    w->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(w->overlay_count(), 0u);
    // The focus comes back to the handle that held it before the opening, which is checked only
    // once the entry is gone.
    EXPECT_EQ(focused_in(*w), d.before->id());
}

// The width is the smaller of center_width and the window's width less 2 × 16. A 600 dialog in 500
// gets 500 - 32 = 468, a 400 dialog in 420 gets 388, and a 400 dialog in 600 is under the limit of
// 568 and stays 400.
TEST(KitDialog, CentredWidthKeepsSixteenPixelsFromEachSide)
{
    struct Case {
        float center_width, window_width, expected;
    };
    for (const Case c : {Case{600, 500, 468}, Case{400, 420, 388}, Case{400, 600, 400}}) {
        DialogWindow d(c.center_width, c.window_width);
        d.w->click(10, 10);
        d.w->advance(std::chrono::milliseconds(200));
        EXPECT_TRUE(panel_of_width(*d.w, c.expected)) << c.center_width << " in " << c.window_width;
    }
}

// In the second look the panel takes the colour theme's surface and border,
// dark themes included, and keeps the shape of its size.
TEST(KitDialog, ThePanelFollowsTheColourThemeOfTheSecondLook)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DialogWindow d(400, 600);
        // The look is changed in place on a window that has already drawn once. The draw below
        // rebuilds it with the new theme before the click opens the dialog.
        d.w->theme().variant = theme::ThemeVariant::BriselUI;
        d.w->theme().set_dark(dark);
        d.w->draw();
        d.w->click(10, 10);
        d.w->advance(std::chrono::milliseconds(200));
        // Read after set_dark, so the expected colour belongs to the same light or dark palette
        // that the panel was drawn with.
        const Hsla surface = brisel_ui::solid(d.w->theme(), theme::ColorVariant::Muted, 2);
        std::optional<Quad> panel, border;
        // Sorts the 400-pixel-wide quads into two: the one filled with the surface colour is the
        // panel, and one with a clear fill and a positive top border is the border. A later match
        // replaces an earlier one.
        for (const Quad& q : d.w->scene().quads())
            if (std::abs(radix_themes_test::width(q.bounds) - 400) < 0.01f) {
                // The fill and the border are quads of their own.
                if (near(q.fill.color, surface))
                    panel = q;
                else if (q.fill.color.a == 0 && q.border_widths.top.value > 0)
                    border = q;
            }
        ASSERT_TRUE(panel) << "a 400-pixel panel on Muted solid 2";
        ASSERT_TRUE(border) << "its border";
        EXPECT_TRUE(near(border->border_color, brisel_ui::neutral_solid(d.w->theme(), 6)));
        EXPECT_EQ(border->border_widths.top.value, 1.0f);
        EXPECT_EQ(border->border_widths.left.value, 1.0f);
        // Compared with the theme's own radius step and not with a pixel number, so the check
        // follows the theme's radius setting.
        EXPECT_EQ(panel->corner_radii.top_left.value, kit_common::radius_step(d.w->theme(), 5));
    }
}

TEST(KitDialog, SectionsTakeTheTextColourOfTheLookInForce)
{
    KitWindow w([](Window&, App& app) {
        return vovud_ui::dialog_top_section(Div(), app).child(SharedString("Delete")).into_any_element();
    });
    for (const auto& g : w.glyphs())
        EXPECT_TRUE(near(g.color, radix_themes::gray(w.theme(), 12)));
    // The same window and the same builder are drawn again. Only the theme differs, so a change of
    // glyph colour can come from the look alone.
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.theme().set_dark(true);
    w.draw();
    // An empty glyph list would let the loop below pass without comparing anything.
    ASSERT_FALSE(w.glyphs().empty());
    for (const auto& g : w.glyphs())
        EXPECT_TRUE(near(g.color, brisel_ui::solid(w.theme(), theme::ColorVariant::Muted, 12)));
}

// A drawer opened from the window's top-left corner; its body holds a
// trigger of a nested popup at (0, 0) of the panel.
struct DrawerWindow {
    std::optional<Entity<vovud_ui::DrawerContent>> drawer;
    std::optional<Entity<KitPopup>> popup;
    // The viewport the body builder was handed, frame by frame.
    std::vector<Size<Pixels>> viewports;
    std::unique_ptr<KitWindow> w;

    // The size goes to the drawer's props. The window height is fixed at 400, and only the width
    // varies between tests.
    DrawerWindow(std::uint8_t size, float window_width)
    {
        w = std::make_unique<KitWindow>(
            [this, size](Window&, App&) {
                return vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
                    .child(sized_box(80, 20, trigger_color).into_any_element())
                    .content([this, size](Window&, App& app) {
                        drawer = vovud_ui::DrawerContent::create(app);
                        app.update(*drawer, [&](vovud_ui::DrawerContent& d, Context<vovud_ui::DrawerContent>&) {
                            d.props().size = size;
                            // The body is a stored function that the drawer calls while it builds
                            // its frames, so each call adds one entry to viewports and builds the
                            // nested popper root anew.
                            d.props().body = std::make_shared<
                                std::function<AnyElement(const headless::DrawerOptions&, Window&, App&)>>(
                                [this](const headless::DrawerOptions& options, Window&, App&) {
                                    viewports.push_back(options.viewport_size);
                                    return vovud_ui::PopperRoot<KitPopup>::component()
                                        .child(sized_box(60, 20, section_marker).into_any_element())
                                        .content([this](Window&, App& cx) -> std::optional<Entity<KitPopup>> {
                                            // Stored for the same reason as the drawer: the test
                                            // needs the popup's focus handle once it is open.
                                            popup = KitPopup::create(cx);
                                            return popup;
                                        })
                                        .into_any_element();
                                });
                        });
                        return drawer;
                    })
                    .into_any_element();
            },
            theme::Theme::create({}), window_width, 400);
    }
};

// The limit is 0.8 × 900 = 720 px. The drawer stands at the right edge, so its left side is at 900
// - 720 = 180, and it takes the window's full height of 400.
TEST(KitDrawer, SizeFourInANineHundredPixelWindowIsLimitedToEightyPercent)
{
    DrawerWindow d(4, 900);
    d.w->click(10, 10);
    d.w->advance(std::chrono::milliseconds(200));
    auto panel = panel_of_width(*d.w, 720);
    ASSERT_TRUE(panel);
    EXPECT_EQ(left(panel->bounds), 180);
    EXPECT_EQ(height(panel->bounds), 400);

    // The other look's background from the next frame on.
    d.w->theme().variant = theme::ThemeVariant::BriselUI;
    d.w->app->update([](App& cx) { cx.refresh_windows(); });
    // Each look has its own unstyled drawer, whose entrance plays once.
    d.w->advance(std::chrono::milliseconds(200));
    auto brisel = d.w->quads_of(brisel_ui::solid(d.w->theme(), theme::ColorVariant::Muted, 2));
    ASSERT_FALSE(brisel.empty());
    EXPECT_EQ(width(brisel.front().bounds), 720);
    // Both looks write the window's viewport into the drawer's options before the body is built.
    ASSERT_FALSE(d.viewports.empty());
    // The list holds the frames of both looks by now, so one loop covers them both.
    for (const Size<Pixels>& seen : d.viewports)
        EXPECT_EQ(seen, (Size<Pixels>{Pixels(900), Pixels(400)}));
}

TEST(KitDrawer, APopupInsideClosesAloneAndGivesFocusBackToTheDrawer)
{
    DrawerWindow d(2, 900);
    KitWindow& w = *d.w;
    w.click(10, 10);
    w.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(d.drawer);
    // Taken before the popup opens, so that the same id can be compared again after it closes.
    const FocusId drawer_focus = w.app->read(*d.drawer).popper_state()->focus_handle.id();
    EXPECT_EQ(focused_in(w), drawer_focus);

    // The trigger is found by its marker colour, which spares the test from knowing how wide a
    // size 2 drawer is. Exactly one match also shows that the body was built once in the frame.
    auto trigger = w.quads_of(section_marker);
    ASSERT_EQ(trigger.size(), 1u);
    w.click(left(trigger[0].bounds) + 5, top(trigger[0].bounds) + 5);
    ASSERT_TRUE(d.popup);
    EXPECT_EQ(w.overlay_count(), 2u);
    EXPECT_EQ(focused_in(w), w.app->read(*d.popup).state->focus_handle.id());

    // The popup's backdrop lies above the drawer: a click on it closes the popup only.
    w.click(700, 390);
    EXPECT_EQ(w.overlay_count(), 1u);
    // The popup gives focus back to what held it before, the drawer, and not to the window's
    // earlier state.
    EXPECT_EQ(focused_in(w), drawer_focus);
}

} // namespace
} // namespace vovud_ui_test
