/*
 * Opens the settings window and draws it as a column of tabs beside the content of the chosen one.
 * open_settings_window brings a recorded window forward or queues a new one, whose build callback
 * runs SettingsWindow::create. That stores the window's handle in AppState, makes the entities for
 * tab, toaster and sidebar, and subscribes to appearance, close and redraw events. A click in the
 * sidebar goes through set_tab, whose notify reaches the redraw observer, and the next render
 * reads the tab again.
 */
#include "vovud-ai-chat/settings_window/settings_window.hpp"

#include <fmt/format.h>

#include "rizu/div.hpp"
#include "rizu/platform.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "settings_look.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/settings/appearance.hpp"
#include "vovud-ai-chat/settings_window/settings_content.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/window/window_root.hpp"
#include "xapp/app_release.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::settings_window {

namespace settings_window_ops {

using rizu::Entity;
using rizu::px;

// The sidebar lists the tabs in this order. A new tab needs an entry here, a larger array size and
// a case in display_name.
constexpr std::array<SettingsContentTab, 3> all_tabs{SettingsContentTab::General, SettingsContentTab::AIProviders,
                                                      SettingsContentTab::Prompts};

// Runs a task that nobody awaits and logs its error. The default argument is evaluated at the
// call, so the log names the caller's place and not this function.
void detach_logged(rizu::App& app, rizu::Task<xstd::Result<void>> task,
                   std::source_location at = std::source_location::current())
{
    // The task and location are passed as arguments because a coroutine keeps its parameters in
    // its own frame. Captures would live in the lambda object, which is gone once this statement
    // ends, while the coroutine may still be suspended.
    app.foreground_executor()
        .spawn([](rizu::Task<xstd::Result<void>> task, std::source_location at) -> rizu::Task<void> {
            auto awaited = std::move(task);
            rizu::log_err(co_await awaited, at);
        }(std::move(task), at))
        .detach();
}

// Builds the buttons anew at each render, so the highlight follows the tab entity and needs no
// update of its own. The version line sits below the list.
rizu::AnyElement render_sidebar(rizu::App& app, const SettingsSidebar& sidebar, const SettingsColors& c)
{
    const auto selected = sidebar.tab.read(app).value;
    std::vector<rizu::AnyElement> items;
    for (auto tab : sidebar.tabs) {
        auto label = rizu::SharedString(std::string(display_name(tab)));
        auto item = std::move(vovud_ui::Button())
                        .variant(tab == selected ? vovud_ui::ButtonVariant::Soft : vovud_ui::ButtonVariant::Ghost)
                        .label(label);
        (void)std::move(item.inner()).selected(tab == selected);
        // The label doubles as the element id, so two tabs need different display names to stay
        // apart.
        item.base_mut().element_id = rizu::ElementId(label);
        // One line, cut with "…" when it does not fit.
        item.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
        item.style().justify_content = rizu::AlignContent::FlexStart;
        item.style().overflow.x = rizu::Overflow::Hidden;
        item.style().text.white_space = rizu::WhiteSpace::Nowrap;
        item.style().text.text_overflow = rizu::TextOverflow::truncate(rizu::SharedString::from_static("…"));
        // The tab entity and the tab are captured by value: the click comes long after this
        // function and its loop variable are gone.
        item = on_click(std::move(item), [tab_entity = sidebar.tab, tab](const rizu::ClickEvent&, rizu::Window&,
                                                                          rizu::App& app) { set_tab(app, tab_entity, tab); });
        items.push_back(std::move(item).into_any_element());
    }
    auto column = rizu::div();
    column.style() = theme::Theme::global(app).sidebar_colors(std::move(column.style()));
    column.style().border_widths.right = rizu::AbsoluteLength(px(1));
    // Width, minimum and maximum are all 250 px, so long labels cannot widen the column; it leaves
    // 550 of the 800 px the window opens with. The button list grows to fill the height, which
    // pushes the version to the bottom.
    return std::move(column)
        .id(rizu::ElementId("SettingsSidebar"))
        .flex()
        .flex_col()
        .flex_none()
        .w(rizu::Length(px(250)))
        .min_w(rizu::Length(px(250)))
        .max_w(rizu::Length(px(250)))
        .h_full()
        .p(rizu::rems(1))
        .child(rizu::div()
                   .flex()
                   .flex_col()
                   .flex_grow()
                   .gap(rizu::DefiniteLength(rizu::rems(0.5f)))
                   .mt(rizu::Length(px(sidebar.vertical_inset)))
                   .children(std::move(items)))
        .child(settings_text_font(rizu::div())
                   .flex()
                   .justify_center()
                   .text_size(rizu::AbsoluteLength(px(12)))
                   .text_color(c.muted)
                   .child(sidebar.version))
        .into_any_element();
}

} // namespace settings_window_ops

using namespace settings_window_ops;

// The views point at string literals, so callers may keep them for as long as they like.
std::string_view display_name(SettingsContentTab tab)
{
    // There is no default case, so a compiler can warn when a new tab is not handled here.
    switch (tab) {
    case SettingsContentTab::General: return "General";
    case SettingsContentTab::AIProviders: return "AI Providers";
    case SettingsContentTab::Prompts: return "Prompts";
    }
    // Reached only when the value matches none of the cases above, for instance after a cast from
    // a number.
    return "General";
}

// The notify is what wakes the observer registered in create; without it the value would change
// but the window would keep showing the old tab until something else redrew it. Clicking the tab
// already selected notifies as well.
void set_tab(rizu::App& app, const Entity<SettingsContentTabState>& tab, SettingsContentTab value)
{
    tab.update(app, [&](SettingsContentTabState& t, rizu::Context<SettingsContentTabState>& cx) {
        t.value = value;
        cx.notify();
    });
}

// The sidebar and the window state hold the same tab entity, so a change made through one is seen
// by the other. The view is built as a local first, collects its subscriptions and is moved into
// its entity at the end.
Entity<SettingsWindow> SettingsWindow::create(const Entity<AppState>& app_state, rizu::Window& window, rizu::App& app)
{
    const rizu::WindowHandle handle = window.handle();
    // From here on open_settings_window finds this window and activates it; the close listener
    // below takes the handle out again.
    app_state.update(app, [&](AppState& s, rizu::Context<AppState>&) { s.settings_window = handle; });
    auto tab = app.new_entity<SettingsContentTabState>([] { return SettingsContentTabState{}; });
    auto state = app.new_entity<SettingsWindowState>([&] {
        return SettingsWindowState{.tab = tab,
                                   .vertical_inset = 0.0f,
                                   .toaster = xtoaster::new_toaster(app)};
    });
    xtoaster::register_window_toaster(handle.id, state.read(app).toaster, app);
    // Not awaited here: the window is built without waiting for the prompts to be read, and a
    // failure is only logged.
    detach_logged(app, read_prompt_vec_entity(app_state, app));
    auto sidebar = app.new_entity<SettingsSidebar>([&] {
        return SettingsSidebar{.version = xapp::running_release().version,
                               .tabs = std::vector<SettingsContentTab>(all_tabs.begin(), all_tabs.end()),
                               .tab = tab,
                               .vertical_inset = 0.0f};
    });
    SettingsWindow view(sidebar, state, app_state);

    // The desktop's appearance, when the window opens and at every change.
    // Unlike the main window's report, the code themes are left alone.
    auto theme_mode = app_state.read(app).theme_mode_state;
    auto follow_appearance = [theme_mode](rizu::Window& window, rizu::App& app) {
        // Two of the platform's appearances count as dark; whatever else it reports is taken as
        // light.
        const bool dark = window.appearance() == rizu::WindowAppearance::Dark ||
                          window.appearance() == rizu::WindowAppearance::VibrantDark;
        xsettings::report_settings_window_appearance(app, theme_mode,
                                                     dark ? xstd::LightDarkMode::Dark : xstd::LightDarkMode::Light);
        window.refresh();
        return true;
    };
    // This direct call has to stay ahead of the next line, which moves the lambda away.
    follow_appearance(window, app);
    view.m_subscriptions.push_back(window.observe_appearance(std::move(follow_appearance)));
    // The listener hears of other windows closing too, so it compares handles first. Without the
    // test, closing another window would make the app forget this one while it is still open.
    view.m_subscriptions.push_back(app.on_window_closed([app_state, handle](rizu::Window& closed, rizu::App& app) {
        if (closed.handle() != handle)
            return;
        // With the handle cleared, the next open_settings_window builds a new window instead of
        // trying to activate a closed one.
        app_state.update(app, [](AppState& s, rizu::Context<AppState>&) { s.settings_window.reset(); });
    }));
    // Redraw when the tab, the appearance or the toasts change.
    for (rizu::EntityId id : {tab.entity_id(), theme_mode.entity_id(), state.read(app).toaster.entity_id()}) {
        // Keeps the handle rather than a reference to the window, and looks the window up again at
        // each notification.
        view.m_subscriptions.push_back(app.observe(id, [handle](rizu::App& app) {
            // The lookup can give null, and then there is nothing to redraw.
            if (auto* w = app.window(handle.id))
                w->refresh();
            return true;
        }));
    }
    // The subscriptions move along with the view, so they are owned by the entity and not by this
    // call.
    return app.new_entity<SettingsWindow>([&] { return std::move(view); });
}

// Keeps no copy of what it shows: colours, sidebar and window state are read afresh each time, so
// a refresh is enough to show a change.
rizu::AnyElement SettingsWindow::render(rizu::Window&, rizu::Context<SettingsWindow>& cx)
{
    rizu::App& app = cx.app;
    const SettingsColors c = settings_colors(app);
    const auto& state = m_state.read(app);
    return settings_text_font(rizu::div())
        .id(rizu::ElementId("SettingsWindow"))
        .flex()
        .flex_row()
        .size_full()
        .bg(theme::Theme::global(app).background())
        .text_color(c.text)
        .child(render_sidebar(app, m_sidebar.read(app), c))
        .child(SettingsContent{.app_state = m_app_state,
                               .tab = state.tab,
                               .toaster = state.toaster,
                               .vertical_inset = state.vertical_inset}
                   .into_any_element())
        .child(rizu::AnyView::from(state.toaster).into_any_element())
        .into_any_element();
}

// Describes a window of 800 by 500 px, centred on the primary display.
rizu::WindowOptions settings_window_options(rizu::Platform& platform)
{
    rizu::WindowOptions options;
    options.titlebar = rizu::TitlebarOptions{.title = "Settings", .appears_transparent = false};
    const rizu::Size<rizu::Pixels> size{px(800), px(500)};
    // Stays at 0, 0 when the platform reports no primary display.
    rizu::Point<rizu::Pixels> origin{};
    if (auto display = platform.primary_display()) {
        const auto b = display->bounds();
        // Display centre minus half the window: a 1920 by 1080 display at 0, 0 gives 960 - 400 =
        // 560 and 540 - 250 = 290. The 400 and 250 are half of the size above and must change with
        // it. Adding the display's own origin keeps this right when that is not 0, 0.
        origin = {px(b.origin.x.value + b.size.width.value / 2 - 400), px(b.origin.y.value + b.size.height.value / 2 - 250)};
    }
    options.window_bounds = rizu::WindowBounds::windowed({origin, size});
    return options;
}

void open_settings_window(const Entity<AppState>& app_state, rizu::App& app)
{
    if (auto open = app_state.read(app).settings_window) {
        const rizu::WindowHandle handle = *open;
        // The activation runs later, not inside this call. If the window cannot be updated by
        // then, the error is logged and nothing else happens.
        app.defer([handle](rizu::App& app) {
            rizu::log_err(app.update_window(handle, [](rizu::Window& window, rizu::App&) {
                window.platform_window().activate();
            }));
        });
        return;
    }
    // The callback owns its copy of app_state, as it may run after this function has returned. The
    // handle is recorded inside create, not here.
    app.queue_open_window<rizu::WindowRoot>(settings_window_options(app.platform()), [app_state](rizu::Window& window,
                                                                                                 rizu::App& app) {
        auto view = SettingsWindow::create(app_state, window, app);
        // The kit's root gives overlays (lists, drawers, dialogs) the look's
        // text colour and font too.
        auto root = vovud_ui::WindowRoot::create(rizu::AnyView::from(view), app);
        window.set_root_view(rizu::AnyView::from(root));
        return root;
    });
}

} // namespace vovud_ai_chat::settings_window
