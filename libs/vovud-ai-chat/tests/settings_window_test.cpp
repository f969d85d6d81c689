// The settings window on the test platform, and the appearance choices of its
// General tab: one window however often it is asked for, the tabs, the
// desktop's appearance followed without touching the code themes, and every
// choice saved in the configuration file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "headless/xinit.hpp"
#include "settings_fixture.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "vovud-ai-chat/settings/appearance.hpp"
#include "vovud-ai-chat/settings_window/settings_window.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ai_chat::testing {
namespace {

using namespace settings_window;
using xstd::AppThemeMode;
using xstd::LightDarkMode;

// Fixture for a settings window driven by hand: work runs when a test drains the dispatcher, time
// passes when it advances the clock, and a frame is asked for explicitly. Tests call open() first,
// then view() for the entities behind the window, and reach the shared state through with() or
// m_app->update().
class SettingsWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use m_platform and m_app.
        SettingsTest::SetUp();
        // The display starts at (100, 50) instead of the origin, so a centring that forgot the
        // display's own offset would give different bounds.
        m_platform->set_displays({std::make_shared<rizu_test::TestDisplay>(
            7, rizu::Bounds<rizu::Pixels>{{rizu::px(100), rizu::px(50)}, {rizu::px(1920), rizu::px(1080)}})});
        // The theme global is in place before a window opens; the tests read it with Theme::global
        // and change it in place through global_mut.
        m_app->update([](rizu::App& app) { app.set_global(theme::Theme::create(theme::ThemeOptions{})); });
    }
    // Asks for the window just as a repeated request would, then drains the dispatcher so that
    // queued work is done before a test looks at the result. Calling it again while the window is
    // open is part of what is tested.
    void open()
    {
        with([&](rizu::App& app, const AppState&) { open_settings_window(*m_state, app); });
        m_platform->test_dispatcher()->run_until_parked();
    }
    // Empty while no settings window is open; the tests use it to tell open from closed.
    std::optional<rizu::WindowHandle> handle()
    {
        return with([](rizu::App&, const AppState& s) { return s.settings_window; });
    }
    // Looks the handle up afresh on each call, so after a reopen it gives the new window. Null
    // when there is no handle, so tests that use the result directly must have called open()
    // before.
    rizu_test::TestWindow* window() { return handle() ? m_platform->window(*handle()) : nullptr; }
    // Entity handles taken out of the view, so a test can read or update them in later calls
    // without walking down from the window again.
    struct Parts {
        rizu::Entity<SettingsSidebar> sidebar;
        rizu::Entity<SettingsWindowState> state;
    };
    // Needs an open window, since the handle is dereferenced unchecked. It goes from the window to
    // its WindowRoot, from there to the content, and downcasts that to SettingsWindow to reach the
    // two entities.
    Parts view()
    {
        const auto id = handle()->id;
        return m_app->update([&](rizu::App& app) {
            auto* w = app.window(id);
            auto root = w->root()->downcast<rizu::WindowRoot>();
            const auto& settings = root->read(app).content().entity().downcast<SettingsWindow>()->read(app);
            return Parts{settings.sidebar(), settings.state()};
        });
    }
    // A copy of the state at the time of the call. Its app_theme_mode is the user's choice, which
    // may be System; its theme_mode is the light or dark that results.
    ThemeModeState theme_mode()
    {
        return with([](rizu::App& app, const AppState& s) { return s.theme_mode_state.read(app); });
    }
};

TEST_F(SettingsWindowTest, OpeningTwiceKeepsOneWindowAndBringsItToTheFront)
{
    open();
    ASSERT_TRUE(handle());
    ASSERT_EQ(m_platform->open_windows().size(), 1u);
    auto* w = window();
    EXPECT_EQ(w->options.titlebar->title, "Settings");
    EXPECT_FALSE(w->options.titlebar->appears_transparent);
    EXPECT_FALSE(w->options.min_window_size);
    // Centred on the primary display: 100 + 960 - 400, 50 + 540 - 250.
    EXPECT_EQ(w->options.window_bounds->bounds,
              (rizu::Bounds<rizu::Pixels>{{rizu::px(660), rizu::px(340)}, {rizu::px(800), rizu::px(500)}}));

    // The second request must find the first window: the count stays at one, and the single
    // activation on the same window shows it was brought forward instead of made anew.
    open();
    EXPECT_EQ(m_platform->open_windows().size(), 1u);
    EXPECT_EQ(w->activations, 1);

    // Closing clears the handle; the next one opens afresh on General.
    const auto parts = view();
    // Leaves General before closing. Otherwise the last check, that the reopened window stands on
    // General, would hold even if the old tab had been kept.
    m_app->update([&](rizu::App& app) { set_tab(app, parts.state.read(app).tab, SettingsContentTab::Prompts); });
    w->simulate_close_request();
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_FALSE(handle());
    open();
    ASSERT_TRUE(handle());
    EXPECT_EQ(m_platform->open_windows().size(), 1u);
    const auto reopened = view();
    // The lambda's return type drops any reference, so this is a copy that can be used outside the
    // update. Its tab field is itself an entity and still needs an update to be read.
    auto sidebar = m_app->update([&](rizu::App& app) { return reopened.sidebar.read(app); });
    EXPECT_EQ(sidebar.version.view(), "0.12.4");
    std::vector<std::string_view> names;
    for (auto tab : sidebar.tabs)
        names.push_back(display_name(tab));
    EXPECT_EQ(names, (std::vector<std::string_view>{"General", "AI Providers", "Prompts"}));
    EXPECT_EQ(m_app->update([&](rizu::App& app) { return sidebar.tab.read(app).value; }), SettingsContentTab::General);
}

TEST_F(SettingsWindowTest, TheDesktopsDarkTurnsSystemDarkButLeavesTheCodeThemesAlone)
{
    // Set before open(), because the hook applies to the next window made: the window must already
    // report Dark when the settings code first asks for its appearance.
    m_platform->on_next_window = [](rizu_test::TestWindow& w) { w.current_appearance = rizu::WindowAppearance::Dark; };
    open();
    // The desktop's Dark changes the mode in force while the choice stays System. The code themes
    // keep a mode of their own, which must still be Light below.
    EXPECT_EQ(theme_mode().theme_mode, LightDarkMode::Dark);
    EXPECT_EQ(theme_mode().app_theme_mode, AppThemeMode::System);
    EXPECT_TRUE(with([](rizu::App& app, const AppState&) { return theme::Theme::global(app).is_dark; }));
    EXPECT_EQ(with([](rizu::App& app, const AppState& s) { return s.syntax_theme_state.read(app).theme_mode; }),
              LightDarkMode::Light);
    window()->simulate_appearance_change(rizu::WindowAppearance::Light);
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_EQ(theme_mode().theme_mode, LightDarkMode::Light);
    EXPECT_EQ(config_text(), "") << "a report never saves the choice";
}

TEST_F(SettingsWindowTest, ChoosingDarkWritesDarkAndTheToggleFlipsWhatIsShown)
{
    // One press of the toggle: the choice and the desktop's mode before it, the choice after it,
    // and what the button shows beforehand. The icon stands for the mode in force and the tooltip
    // for the one a press leads to. System on a dark desktop shows "Moon" and "Light mode", and a
    // press makes the choice Light; with an explicit choice the desktop's mode has no say.
    struct Toggle {
        AppThemeMode choice;
        LightDarkMode system;
        AppThemeMode after;
        std::string_view icon_before;
        std::string_view tooltip_before;
    };
    const Toggle toggles[] = {
        {AppThemeMode::Light, LightDarkMode::Dark, AppThemeMode::Dark, "Sun", "Dark mode"},
        {AppThemeMode::Dark, LightDarkMode::Light, AppThemeMode::Light, "Moon", "Light mode"},
        {AppThemeMode::System, LightDarkMode::Light, AppThemeMode::Dark, "Sun", "Dark mode"},
        {AppThemeMode::System, LightDarkMode::Dark, AppThemeMode::Light, "Moon", "Light mode"},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(fmt::format("{} on {}", t.choice, t.system));
        with([&](rizu::App& app, const AppState& s) {
            // The choice and the desktop's mode are both set before change_theme_mode works out
            // the mode in force from them; the toggle is read after that, and pressed last.
            xsettings::set_app_theme_mode(app, s.theme_mode_state, t.choice);
            s.theme_mode_state.update(app, [&](ThemeModeState& m, rizu::Context<ThemeModeState>&) {
                m.system_theme_mode = t.system;
                xsettings::change_theme_mode(m, app);
            });
            auto toggle = xsettings::theme_mode_toggle(s.theme_mode_state.read(app));
            EXPECT_EQ(toggle.icon_name, t.icon_before);
            EXPECT_EQ(toggle.tooltip, t.tooltip_before);
            xsettings::change_binary_app_theme_mode(app, s.theme_mode_state);
        });
        EXPECT_EQ(theme_mode().app_theme_mode, t.after);
    }

    // The last row of the table left the choice at Light, so choosing Dark below is a real change.
    open();
    // Counted after opening, so the frames drawn while the window came up don't satisfy the redraw
    // check at the end.
    const int frames_before = window()->completed_frames;
    with([](rizu::App& app, const AppState& s) {
        auto select = xsettings::theme_mode_select(app, s.theme_mode_state);
        EXPECT_EQ(select.items, (std::vector<rizu::SharedString>{rizu::SharedString("Light"), rizu::SharedString("Dark"),
                                                                 rizu::SharedString("System")}));
        // The number is a position in the select's items: Light is 0, Dark 1, System 2.
        xsettings::general_select_choose(app, s, xsettings::GeneralSelect::ThemeMode, 1);
    });
    m_platform->test_dispatcher()->run_until_parked();
    // The file spells the mode in capitals, unlike the label "Dark" in the select.
    EXPECT_NE(config_text().find(R"("app_theme_mode":"DARK")"), std::string::npos) << config_text();
    EXPECT_TRUE(with([](rizu::App& app, const AppState&) { return theme::Theme::global(app).is_dark; }));
    // Built again from the current state; the select made before the choice is a model of the
    // state as it was then.
    auto select = with([](rizu::App& app, const AppState& s) { return xsettings::theme_mode_select(app, s.theme_mode_state); });
    EXPECT_EQ(select.trigger_text.view(), "Dark");
    EXPECT_EQ(select.selected, 1u);
    window()->simulate_request_frame();
    EXPECT_GT(window()->completed_frames, frames_before) << "the settings window is drawn again";
}

// Every tab draws in both looks, and leaving a tab and coming back draws it
// afresh.
TEST_F(SettingsWindowTest, EveryTabDrawsInBothLooks)
{
    open();
    const auto parts = view();
    for (auto variant : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI}) {
        m_app->update([&](rizu::App& app) { app.global_mut<theme::Theme>().variant = variant; });
        // Prompts comes twice with General between, so it is drawn, left and drawn again within
        // one look. The second look then begins by leaving Prompts for AIProviders.
        for (auto tab : {SettingsContentTab::AIProviders, SettingsContentTab::Prompts, SettingsContentTab::General,
                         SettingsContentTab::Prompts}) {
            SCOPED_TRACE(fmt::format("{} in {}", display_name(tab), theme::display_name(variant)));
            m_app->update([&](rizu::App& app) { set_tab(app, parts.state.read(app).tab, tab); });
            m_platform->test_dispatcher()->run_until_parked();
            // Taken once the tab change has been worked through, so the increase has to come from
            // the frame requested next.
            const int before = window()->completed_frames;
            window()->simulate_request_frame();
            EXPECT_GT(window()->completed_frames, before);
        }
    }
}

// In the Darudi RO look the General tab has five selects, one under the
// other; they line up as one column of equal triggers whatever their labels.
TEST_F(SettingsWindowTest, TheGeneralSelectsShareOneWidthAndLeftEdge)
{
    // Chosen before opening, because the rows depend on the look: the two colour-theme selects
    // exist in this one and not in the default.
    m_app->update([&](rizu::App& app) { app.global_mut<theme::Theme>().variant = theme::ThemeVariant::BriselUI; });
    open();
    const auto id = handle()->id;
    // Tall enough to show every row without scrolling.
    window()->simulate_resize({rizu::px(800), rizu::px(900)}, 1.0f);
    // The scene holds the last frame drawn, so a frame must follow the resize. At scale 1.0 scaled
    // bounds equal logical pixels, which lets the quads be compared with plain layout numbers.
    window()->simulate_request_frame();
    const auto quads = m_app->update([&](rizu::App& app) { return app.window(id)->rendered_frame().scene.quads(); });
    // The soft triggers' faces in the content pane, right of the 250 px
    // sidebar: as tall as a control.
    std::vector<rizu::ScaledBounds> triggers;
    // Picks the triggers by place and shape alone. A 240 by 32 quad at x 270 is kept; one in the
    // sidebar, or one 500 wide behind a whole row, is dropped.
    for (const auto& q : quads)
        if (q.bounds.origin.x.value > 250 && q.bounds.size.height.value >= 24 && q.bounds.size.height.value <= 40 &&
            q.bounds.size.width.value >= 60 && q.bounds.size.width.value <= 400)
            triggers.push_back(q.bounds);
    ASSERT_EQ(triggers.size(), 6u) << "appearance, family, two colour themes, two code themes";
    for (const auto& t : triggers) {
        EXPECT_EQ(t.size.width.value, 240.0f);
        EXPECT_EQ(t.origin.x.value, triggers.front().origin.x.value);
    }
    // Strictly greater, so two selects side by side, or two matching quads at the same height,
    // fail as well. It relies on the scene listing the quads from the top row down.
    for (std::size_t i = 1; i < triggers.size(); ++i)
        EXPECT_GT(triggers[i].origin.y.value, triggers[i - 1].origin.y.value) << "one under the other";
}

// The Prompts tab's delete confirmation is a proper dialog: wide enough for
// its title and question, its buttons inside it.
TEST_F(SettingsWindowTest, TheDeletePromptDialogHoldsItsTextsAndButtons)
{
    const auto prompts = with([](rizu::App&, const AppState& s) { return s.prompts; });
    // All of this happens before open(), so the window comes up with the overlay support ready and
    // the list complete. Emptying the list first leaves one known prompt, whose id 7 makes the
    // selector "DeletePrompt-7" used below; notify comes after the last change.
    m_app->update([&](rizu::App& app) {
        // The overlays the dialog opens in.
        headless::install_component_globals(app);
        vovud_ui::init(app);
        prompts.clear(app);
        prompts.push(app, xdb::prompt::Prompt{.id = 7, .name = rizu::SharedString("Old"), .content = rizu::SharedString("x")});
        prompts.notify(app);
    });
    open();
    const auto parts = view();
    const auto id = handle()->id;
    m_app->update([&](rizu::App& app) { set_tab(app, parts.state.read(app).tab, SettingsContentTab::Prompts); });
    m_platform->test_dispatcher()->run_until_parked();
    window()->simulate_request_frame();
    // Bounds from the last rendered frame, or nothing if that frame had no element of this name. A
    // frame must therefore be requested after each change and before asking.
    auto frame_bounds = [&](const std::string& selector) {
        return m_app->update([&](rizu::App& app) -> std::optional<rizu::Bounds<rizu::Pixels>> {
            const auto& all = app.window(id)->rendered_frame().debug_bounds;
            auto it = all.find(selector);
            return it == all.end() ? std::nullopt : std::optional(it->second);
        });
    };
    const auto trash = frame_bounds("DeletePrompt-7");
    ASSERT_TRUE(trash);
    const rizu::Point<rizu::Pixels> at{rizu::px(trash->origin.x.value + trash->size.width.value / 2),
                                       rizu::px(trash->origin.y.value + trash->size.height.value / 2)};
    // A whole click at the button's centre: the pointer moves there first, then the left button
    // goes down and up at the same point.
    window()->simulate_input(rizu::MouseMoveEvent{at, std::nullopt, {}});
    window()->simulate_input(rizu::MouseDownEvent{rizu::MouseButton::left(), at, {}, 1});
    window()->simulate_input(rizu::MouseUpEvent{rizu::MouseButton::left(), at, {}, 1});
    // Half a second on the test clock lets timed steps of the opening pass, the drain runs what
    // they queued, and the frame then records the dialog's final bounds. The order matters, as
    // frame_bounds sees just that last frame.
    m_platform->test_dispatcher()->advance_clock(500ms);
    m_platform->test_dispatcher()->run_until_parked();
    window()->simulate_request_frame();

    const auto dialog = frame_bounds("DeletePromptDialog");
    ASSERT_TRUE(dialog) << "the dialog opened";
    EXPECT_GE(dialog->size.width.value, 300.0f) << "not a strip";
    const float left = dialog->origin.x.value, right = left + dialog->size.width.value;
    const float top = dialog->origin.y.value, bottom = top + dialog->size.height.value;
    // Each part inside the dialog; the texts on a line or two, not a letter
    // per line, and the buttons side by side on one row below them.
    std::optional<rizu::Bounds<rizu::Pixels>> parts_bounds[4];
    // The order fixes the indices used after the loop: 0 title, 1 question, 2 Cancel, 3 Delete.
    const char* names[] = {"DeletePromptTitle", "DeletePromptQuestion", "DeletePromptCancel", "DeletePromptConfirm"};
    for (int i = 0; i < 4; ++i) {
        parts_bounds[i] = frame_bounds(names[i]);
        // Stops the test here when a part is absent, before its bounds are dereferenced.
        ASSERT_TRUE(parts_bounds[i]) << names[i];
        const auto& b = *parts_bounds[i];
        EXPECT_GE(b.origin.x.value, left) << names[i];
        EXPECT_LE(b.origin.x.value + b.size.width.value, right) << names[i];
        EXPECT_GE(b.origin.y.value, top) << names[i];
        EXPECT_LE(b.origin.y.value + b.size.height.value, bottom) << names[i];
        EXPECT_GT(b.size.width.value, 40.0f) << names[i];
    }
    EXPECT_LT(parts_bounds[0]->size.height.value, 60.0f) << "the title on one line";
    EXPECT_LT(parts_bounds[1]->size.height.value, 80.0f) << "the question on a line or two";
    EXPECT_EQ(parts_bounds[2]->origin.y.value, parts_bounds[3]->origin.y.value);
    EXPECT_LT(parts_bounds[2]->origin.x.value, parts_bounds[3]->origin.x.value) << "Cancel, then Delete";
    // The buttons' top edge is at or below the question's bottom edge, its y plus its height.
    EXPECT_GE(parts_bounds[2]->origin.y.value,
              parts_bounds[1]->origin.y.value + parts_bounds[1]->size.height.value);
}

// A failure toast of the Prompts tab shows at the window's top right, above
// the section.
TEST_F(SettingsWindowTest, ToastsShowAtTheTopRightOfTheSettingsWindow)
{
    open();
    const auto parts = view();
    const auto id = handle()->id;
    // Requests a frame on each call, so the quads show the state at that moment and two calls can
    // be compared.
    auto quads = [&] {
        window()->simulate_request_frame();
        return m_app->update([&](rizu::App& app) { return app.window(id)->rendered_frame().scene.quads(); });
    };
    const auto before = quads();
    // The toast goes to the toaster held by this window's own state, which is why it is looked for
    // in this window's scene.
    m_app->update([&](rizu::App& app) {
        xtoaster::show_toast("the database is unavailable", parts.state.read(app).toaster, app);
    });
    m_platform->test_dispatcher()->advance_clock(500ms);
    m_platform->test_dispatcher()->run_until_parked();
    const auto after = quads();
    ASSERT_GT(after.size(), before.size());
    bool top_right = false;
    for (const auto& q : after) {
        const float right = q.bounds.origin.x.value + q.bounds.size.width.value;
        // The window is 800 wide. A box 300 wide at x 484 ends at 784 and counts if it starts less
        // than 60 from the top; the 250 wide sidebar ends far too early.
        top_right |= q.bounds.size.width.value > 100 && right > 700 && right <= 800 && q.bounds.origin.y.value < 60;
    }
    EXPECT_TRUE(top_right) << "a toast-sized box at the top right";
}

TEST_F(SettingsWindowTest, GeneralSectionRowsFollowTheFamilyAndEveryChoiceIsSaved)
{
    // The groups are a description built from the state at this moment. After a choice they must
    // be built again, as is done below once the family has changed.
    auto groups = with([](rizu::App& app, const AppState& s) { return xsettings::general_section(app, s); });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].heading, "Appearance");
    EXPECT_EQ(groups[1].heading, "Theme");
    EXPECT_EQ(groups[1].rows.size(), 1u) << "Divizur has no colour-theme rows";
    EXPECT_EQ(groups[1].rows[0].model.trigger_text.view(), "Divizur");
    EXPECT_EQ(groups[2].heading, "Code Themes");
    EXPECT_EQ(groups[2].rows[1].description, "Choose Vovud AI Chat's code theme in dark mode.");

    with([](rizu::App& app, const AppState& s) {
        xsettings::general_select_choose(app, s, xsettings::GeneralSelect::ThemeVariant, 1);
    });
    EXPECT_NE(config_text().find(R"("theme_variant":"Darudi RO")"), std::string::npos) << config_text();
    groups = with([](rizu::App& app, const AppState& s) { return xsettings::general_section(app, s); });
    // The family row is joined by a light and a dark colour-theme row, in that order.
    ASSERT_EQ(groups[1].rows.size(), 3u);
    EXPECT_EQ(groups[1].rows[1].description, "Choose Darudi RO's light theme.");

    // Colour themes of one mode only; code themes all of them.
    auto light = groups[1].rows[1].model;
    auto dark = groups[1].rows[2].model;
    auto code = groups[2].rows[0].model;
    // Two dark themes at least, so that an index other than the selected one exists further down.
    ASSERT_GE(dark.items.size(), 2u);
    // Both selections must be present, since the dark one is dereferenced below to find a
    // different theme.
    EXPECT_TRUE(light.selected && dark.selected);
    EXPECT_EQ(code.items.size(), syntax::embedded_syntax_themes().size());
    EXPECT_EQ(code.items[*code.selected].view(), code.trigger_text.view());
    // Listed as a person reads them, case aside: "macOS Classic" before "Tokyo Night".
    auto reads_in_order = [](const std::vector<rizu::SharedString>& names) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold in names with non-ASCII bytes.
        auto lower = [](std::string_view n) {
            std::string out(n);
            for (char& c : out)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return out;
        };
        // Compares lowered copies and leaves the names as they are. In plain byte order "macOS
        // Classic" would come after "Tokyo Night", as small letters follow capitals there.
        return std::ranges::is_sorted(names, {}, [&](const rizu::SharedString& n) { return lower(n.view()); });
    };
    EXPECT_TRUE(reads_in_order(light.items));
    EXPECT_TRUE(reads_in_order(dark.items));
    EXPECT_TRUE(reads_in_order(code.items));
    // "macOS Classic …" before "Twilight", where a list has both.
    std::size_t with_both = 0;
    for (const auto* items : {&light.items, &dark.items, &code.items}) {
        auto first = [&](std::string_view start) {
            return std::ranges::find_if(*items, [&](const rizu::SharedString& n) { return n.view().starts_with(start); });
        };
        // A list without both names says nothing about their order and is skipped; the counter
        // checked after the loop makes sure at least one list was compared.
        if (first("macOS Classic") == items->end() || first("Twilight") == items->end())
            continue;
        ++with_both;
        EXPECT_LT(first("macOS Classic"), first("Twilight"));
    }
    EXPECT_GT(with_both, 0u);

    // An index that differs from the current selection: 0 gives 1, and 5 gives 0. Choosing the
    // selected theme again would prove nothing.
    const std::size_t other = *dark.selected == 0 ? 1 : 0;
    with([&](rizu::App& app, const AppState& s) {
        xsettings::general_select_choose(app, s, xsettings::GeneralSelect::DarkPolychromy, other);
        // Far past the end of the list. It must change nothing: the checks below still expect the
        // theme chosen one line earlier, in the file and in the global theme.
        xsettings::general_select_choose(app, s, xsettings::GeneralSelect::DarkPolychromy, 100000);
    });
    EXPECT_NE(config_text().find(fmt::format(R"("shadow_ui_dark_polychromy_name":"{}")", dark.items[other].view())),
              std::string::npos);
    EXPECT_EQ(with([](rizu::App& app, const AppState&) { return theme::Theme::global(app).dark_polychromy.name(); })
                  .view(),
              dark.items[other].view());

    // A dark code theme chosen for light mode; the highlighter takes it at once
    // since the mode in force is light.
    const std::size_t last = code.items.size() - 1;
    with([&](rizu::App& app, const AppState& s) {
        xsettings::general_select_choose(app, s, xsettings::GeneralSelect::LightSyntaxTheme, last);
        // An unknown name must be ignored too, so the file and the highlighter are still expected
        // to hold the last theme of the list.
        xsettings::syntax_theme_select_change(app, s.syntax_theme_state, "no such theme", LightDarkMode::Light);
    });
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_NE(config_text().find(fmt::format(R"("syntax_light_theme_name":"{}")", code.items[last].view())),
              std::string::npos);
    EXPECT_EQ(with([](rizu::App& app, const AppState&) { return syntax::SyntaxManager::global(app).syntax_theme.name; })
                  .view(),
              code.items[last].view());
    EXPECT_EQ(xsettings::syntax_theme_select_id(LightDarkMode::Dark), "SyntaxThemeSelect-Dark");
}

} // namespace
} // namespace vovud_ai_chat::testing
