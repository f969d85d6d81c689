// The kit's window root style, settings panels and status icon in a
// headless window, in both looks.

#include <gtest/gtest.h>

#include "brisel-ui/colors.hpp"
#include "icon_assets.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/components/async_status_icon/async_status_icon.hpp"
#include "vovud-ui/components/form/settings_panel.hpp"
#include "vovud-ui/components/window/window_root.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// Asks for a refresh before drawing, so that the frame is built anew with the look just written
// into the theme.
void switch_look(KitWindow& w, theme::ThemeVariant variant)
{
    w.theme().variant = variant;
    w.app->update([](App& cx) { cx.refresh_windows(); });
    w.draw();
}

TEST(KitWindowRoot, RootStyleFollowsTheLookInForce)
{
    // The box fills the 600 × 400 window, so the background can be found as the quad of that size,
    // and "Hi" sets no colour, so its glyphs show the one the root style hands down.
    KitWindow w([](Window& window, App& app) {
        Div box;
        box.style().size.width = Length(DefiniteLength::fraction(1));
        box.style().size.height = Length(DefiniteLength::fraction(1));
        return vovud_ui::root_style(std::move(box), window, app).child(SharedString("Hi")).into_any_element();
    },
                theme::Theme::create({}), 600, 400,
                std::make_shared<rizu_test::TestTextSystem>(std::vector<std::string>{"IBM Plex Sans", ".SystemUIFont"}));
    // Called once per look. A failed `ASSERT` in here leaves the lambda only, and the test goes on
    // after it.
    auto check = [&](Hsla background, Hsla text) {
        auto bg = w.quad_at(0, 0, 600, 400);
        ASSERT_TRUE(bg);
        EXPECT_TRUE(near(bg->fill.color, background));
        ASSERT_FALSE(w.glyphs().empty());
        EXPECT_TRUE(near(w.glyphs().front().color, text));
    };
    w.theme().set_dark(true);
    w.draw();
    // In dark radix the colours are gray 1 behind gray 12; brisel takes both from the theme's base
    // colours instead of a scale.
    check(radix_themes::gray(w.theme(), 1), radix_themes::gray(w.theme(), 12));
    switch_look(w, theme::ThemeVariant::BriselUI);
    check(w.theme().polychromy().base.background, w.theme().polychromy().base.foreground);
}

TEST(KitWindowRoot, CreateGivesTheRootAFocusHandle)
{
    KitWindow w([](Window&, App&) { return Div().into_any_element(); });
    // Wraps the window's present root view in a new root, and the handle is asked of that new one.
    auto root = w.app->update([&](App& app) { return vovud_ui::WindowRoot::create(AnyView::from(*w.window_root), app); });
    EXPECT_TRUE(w.app->update([&](App& app) { return root.update(app, [](rizu::WindowRoot& r, auto&) { return r.focus_handle().has_value(); }); }));
}

TEST(KitSettingsPanel, KeepsItsMinimumWidthInANarrowParent)
{
    KitWindow w([](Window&, App& app) {
        Div parent;
        parent.style().display = Display::Flex;
        parent.style().size.width = Length(Pixels(300));
        parent.style().size.height = Length(Pixels(200));
        return std::move(parent).child(vovud_ui::settings_panel(app).into_any_element()).into_any_element();
    });
    auto panel = w.quads_of(Hsla::white());
    ASSERT_EQ(panel.size(), 1u);
    // Wider than its 300-pixel parent by 150: the panel overflows instead of shrinking to fit the
    // flex parent. Its height still follows the parent's 200.
    EXPECT_EQ(width(panel[0].bounds), 450);
    EXPECT_EQ(height(panel[0].bounds), 200);
}

TEST(KitSettingsPanel, SectionHeaderBorderIsHalfAsOpaqueAsTheThemesInBothLooks)
{
    KitWindow w([](Window&, App& app) {
        Div header = vovud_ui::section_header_style(Div(), app);
        header.style().size.height = Length(Pixels(40));
        return header.into_any_element();
    });
    for (theme::ThemeVariant variant : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI}) {
        switch_look(w, variant);
        // Read after the switch, as it belongs to the look in force. Halving touches the alpha
        // alone: a border at 0.5 must be drawn at 0.25.
        Hsla expected = w.theme().border();
        expected.a /= 2;
        bool found = false;
        for (const Quad& q : w.scene().quads())
            if (q.border_widths.bottom.value == 1 && near(q.border_color, expected))
                found = true;
        EXPECT_TRUE(found) << static_cast<int>(variant);
    }
}

TEST(KitAsyncStatusIcon, ShowsOnlyTheFinishedStatesInTheirColours)
{
    struct Case {
        vovud_ui::AsyncStatus status;
        bool shown;
        // Counts only when `shown` is true; a hidden icon is not checked for colour.
        bool success;
    };
    const Case cases[] = {{vovud_ui::AsyncStatus::Ready, false, false},
                          {vovud_ui::AsyncStatus::Awaiting, false, false},
                          {vovud_ui::AsyncStatus::Succeeded, true, true},
                          {vovud_ui::AsyncStatus::Errored, true, false}};
    for (const Case& c : cases) {
        KitWindow w([status = c.status](Window&, App&) {
            return vovud_ui::AsyncStatusIcon{status}.into_any_element();
        });
        // The icons are served once the window exists, so a draw has to follow before the sprites
        // are read.
        w.app->update([](App& cx) { serve_kit_icons(cx); });
        w.draw();
        const auto sprites = w.scene().monochrome_sprites();
        ASSERT_EQ(sprites.size(), c.shown ? 1u : 0u) << vovud_ui::debug_name(c.status);
        // Nothing was painted, so there is no front sprite to read.
        if (!c.shown)
            continue;
        const theme::ScalePair& scale = c.success ? w.theme().success_scale() : w.theme().danger_scale();
        EXPECT_TRUE(near(sprites.front().color, scale.solid.step(10)));
        EXPECT_EQ(width(sprites.front().bounds), 16);
    }
}

} // namespace
} // namespace vovud_ui_test
