/*
 * Builds the main chat window, ties it to the shared app state and writes its placement and
 * sidebar back to the config. open_main_window_root() has create() make the view, wraps it in a
 * root and gives that root the focus. create() restores the sidebar, starts the store reads and
 * registers the observers, which live in the view's subscriptions; render() then draws from the
 * state entities. The open sidebar width is one shared number: create() fills it, render() passes
 * it on and a finished drag updates it. Drags and the title bar toggle both save through
 * save_sidebar_collapsed().
 */
#include "vovud-ai-chat/chat_window/ai_chat_window.hpp"

#include <fmt/format.h>

#include "ai/provider/schedule_update_models.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "headless/component_element.hpp"
#include "headless/components/resizer/resizer.hpp"
#include "rizu/div.hpp"
#include "rizu/platform.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/conversation/ai_chat_content.hpp"
#include "vovud-ai-chat/chat_window/messages/message_actions.hpp"
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar_view.hpp"
#include "vovud-ai-chat/chat_window/title_bar/ai_chat_title_bar.hpp"
#include "vovud-ai-chat/engine/start_and_load.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/notices/app_update.hpp"
#include "vovud-ai-chat/settings/api_key.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "vovud-ui/components/rich_text/open_embed.hpp"
#include "vovud-ui/components/sidebar_animator/sidebar_animator.hpp"
#include "vovud-ui/components/window/window_root.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"
#include "xstd/text.hpp"
#include "xupdate/update_manager.hpp"

namespace vovud_ai_chat::ai_chat_window {

namespace main_window {

using rizu::Entity;
using rizu::px;

constexpr std::string_view target = "vovud_ai_chat::ai_chat_window";
constexpr float default_sidebar_width = 300.0f;

// Runs a task nobody waits for and logs its error under the caller's location, which the default
// argument picks up. The task and location are parameters of the inner coroutine rather than
// captures: parameters live in the coroutine frame, while captures would die with the temporary
// lambda at the end of the statement.
void detach_logged(rizu::App& app, rizu::Task<xstd::Result<void>> task,
                   std::source_location at = std::source_location::current())
{
    app.foreground_executor()
        .spawn([](rizu::Task<xstd::Result<void>> task, std::source_location at) -> rizu::Task<void> {
            auto awaited = std::move(task);
            rizu::log_err(co_await awaited, at);
        }(std::move(task), at))
        .detach();
}

// As detach_logged, and the error is also shown as a toast: used for the
// first store read, so a store that cannot open is seen, not only logged.
void detach_shown(rizu::App& app, rizu::Task<xstd::Result<void>> task, Entity<xtoaster::Toaster> toaster,
                  std::source_location at = std::source_location::current())
{
    app.foreground_executor()
        .spawn([](rizu::AsyncApp cx, rizu::Task<xstd::Result<void>> task, Entity<xtoaster::Toaster> toaster,
                  std::source_location at) -> rizu::Task<void> {
            auto awaited = std::move(task);
            auto result = co_await awaited;
            if (result)
                co_return;
            // Logged before the toast is tried, so the error is on record even if the update
            // cannot run; that is why the update's own result is dropped.
            rizu::log_error_at(result.error(), at);
            (void)cx.update([&](rizu::App& app) { xtoaster::show_toast(result.error().message(), toaster, app); });
        }(app.to_async(), std::move(task), std::move(toaster), at))
        .detach();
}

// The toasts' colours: the theme's surfaces in either look.
struct ToastColors {
    rizu::Hsla background;
    rizu::Hsla border;
    rizu::Hsla text;
};

ToastColors toast_colors(const theme::Theme& t)
{
    // The BriselUI variant takes its colours from its own base palette; any other variant uses the
    // gray scale, step 1 for the surface and step 12 for text. render() also uses the text colour
    // for the whole window.
    if (t.variant == theme::ThemeVariant::BriselUI) {
        const auto& base = t.polychromy().base;
        return {base.popover, base.border, base.foreground};
    }
    const auto& gray = t.radix.gray_scale().scales.solid;
    return {gray.step(1), t.border(), gray.step(12)};
}

// Names the panel in render() and is the key by which the drag handler looks up its measured
// width, so both uses must share it.
constexpr const char* sidebar_panel = "Sidebar";

rizu::Div text_font(rizu::Div d)
{
    d.style().text.font_family = rizu::SharedString::from_static("IBM Plex Sans");
    return d;
}

} // namespace main_window

using namespace main_window;

void read_provider_api_keys(const Entity<AppState>& app_state, rizu::App& app)
{
    // A copy of the list, so the loop does not walk a reference into the model while the key reads
    // are started with the mutable app.
    const auto providers = app_state.read(app).providers.read(app).providers;
    for (const auto& provider : providers)
        detach_logged(app, xsettings::read_api_key(provider, app));
}

Entity<AIChatWindow> AIChatWindow::create(const Entity<AppState>& app_state, rizu::Window& window, rizu::App& app)
{
    // The handle is stored in the app state before the reference to that state is taken below. The
    // entities needed later are copied out of it, so nothing further down depends on that
    // reference staying valid.
    const rizu::WindowHandle handle = window.handle();
    app_state.update(app, [&](AppState& s, rizu::Context<AppState>&) { s.ai_chat_window = handle; });
    const AppState& state_value = app_state.read(app);
    const auto config = state_value.app_config_state;
    const auto theme_mode = state_value.theme_mode_state;
    const auto registry = state_value.providers;
    const auto update_state = state_value.update_state;

    const auto state =
        app.new_entity<xmodels::AIChatWindowState>([&] { return xmodels::AIChatWindowState::create(app); });
    // This points at the number held in the window state, and the view is given the same pointer.
    // A width written after a drag is therefore what the next render() reads.
    const auto sidebar_width = state.read(app).sidebar_width;
    *sidebar_width = config.read(app).ai_chat_sidebar_width.value_or(default_sidebar_width);
    bool collapsed = config.read(app).ai_chat_sidebar_collapsed.value_or(false);
    // A sliver stored before collapses were kept apart is a collapsed sidebar.
    if (!(*sidebar_width >= vovud_ui::sidebar_collapse_below)) {
        *sidebar_width = default_sidebar_width;
        // The negated comparison also catches a NaN, which a plain "less than" would let through.
        // The width goes back to 300 so that the sidebar has a usable size when it is opened
        // again.
        collapsed = true;
    }
    auto sidebar = app.new_entity<xcomponents::ai_chat_sidebar::AIChatSidebarView>(
        [&] { return xcomponents::ai_chat_sidebar::AIChatSidebarView{state, app_state}; });
    AIChatWindow view(state, app_state, sidebar_width,
                      xcomponents::ai_chat_sidebar::AIChatSidebarView::cached(sidebar));
    view.m_sidebar_starts_collapsed = collapsed;

    // Opening the new-conversation screen leaves no conversation open.
    view.m_subscriptions.push_back(app.observe(state.read(app).content_tab.entity_id(), [state](rizu::App& app) {
        const auto& s = state.read(app);
        if (s.content_tab.read(app).value != xmodels::AIChatContentTab::new_conversation)
            return true;
        // The conversation and its thread list are emptied in place, not replaced, so whoever
        // holds these entities sees the cleared state.
        auto threads = s.conversation.read(app).thread_vec_entity;
        s.conversation.update(app, [](xmodels::Conversation& c, rizu::Context<xmodels::Conversation>&) {
            c.id = 0;
            c.name.reset();
            c.provider_id.reset();
        });
        threads.clear(app);
        return true;
    }));

    // The reads are started here but not awaited, so the window can be built before their results
    // are in.
    detach_shown(app, xerod::ai_chat_window_state::read_conversation_preview_vec_entity(app, state),
                 state.read(app).toaster);
    detach_logged(app, xerod::ai_chat_window_state::read_bookmarked_message_vec_entity(app, state));
    detach_logged(app, read_prompt_vec_entity(app_state, app));
    read_provider_api_keys(app_state, app);
    xmodels::conversation::delete_temporary_conversations(app, state);
    // A list refused for its size would otherwise leave the models as they
    // were with only the log saying why. The loops outlive the window: they
    // hold its toaster weakly.
    auto refused = [weak = state.read(app).toaster.downgrade()](rizu::App& app, std::string_view provider) {
        // Once the window's toaster is gone the upgrade gives nothing and the message is dropped,
        // while the update loop itself goes on.
        auto toaster = weak.upgrade();
        if (!toaster)
            return;
        // Integer division: the limit is shown in whole MiB, rounded down.
        xtoaster::show_toast(fmt::format("The model list from {} is larger than {} MiB and was not read; its models "
                                         "stay as they were.",
                                         provider, ai::xresponse::max_model_list_bytes / (1024 * 1024)),
                             *toaster, app);
    };
    // Detached so that the loops go on after these task handles go out of scope.
    for (auto& loop : ai::provider::schedule_update_models(app, registry, refused))
        loop.detach();

    // Each change of bounds puts the placement into the config from which main_window_options()
    // takes its bounds and display. With no display known, the id is passed on empty.
    view.m_subscriptions.push_back(window.observe_bounds([config](rizu::Window& window, rizu::App& app) {
        const rizu::WindowBounds bounds = window.platform_window().window_bounds();
        std::optional<std::uint32_t> display_id;
        if (auto display = window.platform_window().display())
            display_id = display->id();
        XLOG_DEBUG(target, "window_display_id={}", display_id ? fmt::format("Some({})", *display_id) : "None");
        if (bounds.kind == rizu::WindowBounds::Kind::Maximized)
            XLOG_INFO(target, "window_bounds=Maximized({} {} {} {})", bounds.bounds.origin.x.value,
                      bounds.bounds.origin.y.value, bounds.bounds.size.width.value, bounds.bounds.size.height.value);
        update_app_config(app, config,
                          [&](app::AppConfigState& c) { c.set_ai_chat_window_placement(bounds, display_id); });
        return true;
    }));

    auto apply_appearance = [app_state](rizu::Window& window, rizu::App& app) {
        // Both dark appearances count as dark; every other value is reported as light.
        const bool dark = window.appearance() == rizu::WindowAppearance::Dark ||
                          window.appearance() == rizu::WindowAppearance::VibrantDark;
        report_system_theme_mode(app, app_state.read(app), dark ? xstd::LightDarkMode::Dark : xstd::LightDarkMode::Light);
        window.refresh();
        return true;
    };
    // Called once by hand, because the observer only hears of later changes. It has to come before
    // the next line, which moves the lambda away.
    apply_appearance(window, app);
    view.m_subscriptions.push_back(window.observe_appearance(std::move(apply_appearance)));

    view.m_subscriptions.push_back(app.on_window_closed([app_state, handle](rizu::Window& closed, rizu::App& app) {
        // This hears of every window that closes, so the handles are compared; without that,
        // closing another window would clear the handle of this one.
        if (closed.handle() != handle)
            return;
        app_state.update(app, [](AppState& s, rizu::Context<AppState>&) { s.ai_chat_window.reset(); });
    }));

    // Redraw when the appearance choice or the toasts change.
    view.m_subscriptions.push_back(app.observe(theme_mode.entity_id(), [handle](rizu::App& app) {
        // The window is looked up by id each time instead of being held by pointer, so a
        // notification that comes after it has closed does nothing.
        if (auto* w = app.window(handle.id))
            w->refresh();
        return true;
    }));
    // Updates: the first check now, the toast once an installer has run.
    view.m_subscriptions.push_back(
        app.observe(update_state.entity_id(), [update_state, toaster = state.read(app).toaster](rizu::App& app) {
            xtoaster::toast_app_update(update_state, toaster, app);
            return true;
        }));
    // Started after the observer above is in place, so that a state change made by the start is
    // not missed. Without an update manager no check is begun.
    if (app.has_global<xupdate::UpdateManager>())
        xupdate::UpdateManager::start(app);

    // Enters the toaster under the window's id, so code that knows only the id, such as the
    // refused-link handler below, can reach it.
    xtoaster::register_window_toaster(handle.id, state.read(app).toaster, app);
    // A link of a message that is refused (or fails to open) is told in the
    // window it was clicked in, not only in the log.
    if (const auto* data = app.try_global<xmodels::DataFolder>(); data && !app.has_global<vovud_ui::EmbedOpener>())
        app.set_global(vovud_ui::EmbedOpener{
            .files_dir = data->files_dir(),
            .open = {},
            .refused = [](const xstd::Error& error, rizu::WindowId window, rizu::App& app) {
                // The opener is set once for the whole app and may serve several windows, so the
                // toast goes to the window id passed in and not to a captured toaster.
                xtoaster::show_window_toast(error.message(), window, app);
            }});

    view.m_subscriptions.push_back(app.observe(state.read(app).toaster.entity_id(), [handle](rizu::App& app) {
        if (auto* w = app.window(handle.id))
            w->refresh();
        return true;
    }));

    // The view is moved into its entity last. The observers above capture entities and the window
    // handle, never the local view, so the move leaves none of them pointing at a dead object.
    return app.new_entity<AIChatWindow>([&] { return std::move(view); });
}

// Saves the open width and the collapsed flag together. The width comes from the shared number, so
// a caller with a new width must store it there first.
void save_sidebar_collapsed(rizu::App& app, const Entity<xmodels::AIChatWindowState>& state,
                            const Entity<AppState>& app_state, bool collapsed)
{
    const float open_width = *state.read(app).sidebar_width;
    app_state.read(app).app_config_state.update(app, [&](app::AppConfigState& config,
                                                         rizu::Context<app::AppConfigState>&) {
        config.ai_chat_sidebar_width = open_width;
        // An open sidebar is stored as no value rather than false; create() reads a missing value
        // as open.
        config.ai_chat_sidebar_collapsed = collapsed ? std::optional(true) : std::nullopt;
        // A failed save is only logged, and the config in memory keeps the new values.
        rizu::log_err(config.save());
    });
}

void save_sidebar_width(rizu::App& app, const Entity<xmodels::AIChatWindowState>& state,
                        const Entity<AppState>& app_state, std::optional<float> measured)
{
    // Without a measurement neither the width nor the flag is touched.
    if (!measured)
        return;
    XLOG_DEBUG("vovud_ai_chat::ai_chat_window::ai_chat_window", "resizable_size={}", *measured);
    // A drag that ends this narrow collapses the sidebar: the open width stays the last one.
    const bool collapsed = *measured < vovud_ui::sidebar_collapse_below;
    // With an open width of 300, a drag that ends under the limit keeps 300 and saves collapsed as
    // true; one that ends at 340, if that is above the limit, stores 340 and clears the flag.
    if (!collapsed)
        *state.read(app).sidebar_width = *measured;
    // Comes after the write above because the callee reads the shared number and is not given the
    // measured width.
    save_sidebar_collapsed(app, state, app_state, collapsed);
}

void AIChatWindow::save_sidebar_width(rizu::App& app, std::optional<float> measured)
{
    // The qualified name is needed: inside the class the plain name finds this member and not the
    // free function.
    ai_chat_window::save_sidebar_width(app, m_state, m_app_state, measured);
}

rizu::AnyElement AIChatWindow::render(rizu::Window& window, rizu::Context<AIChatWindow>& cx)
{
    rizu::App& app = cx.app;
    const auto& theme = theme::Theme::global(app);
    const auto toaster = m_state.read(app).toaster;
    const auto animator = headless::element_state_renderer<vovud_ui::SidebarAnimatorRenderer>(
        rizu::ElementId("AIChatWindow"), window, app, [] { return vovud_ui::SidebarAnimatorRenderer{}; },
        "sidebar_animator_renderer_entity");
    // The toggle captures the animator, so the title bar view is made again only when that entity
    // changes. Keeping the old view would leave its button driving an animator that is no longer
    // drawn; making a new one each frame would throw away the view's state.
    if (!m_title_bar || m_title_bar->animator != animator.entity_id()) {
        auto toggle = std::make_shared<const std::function<void(rizu::App&)>>(
            [animator, state = m_state, app_state = m_app_state](rizu::App& app) {
                // The toggle comes first and the step is read afterwards, so what is saved is the
                // state being moved to: a compact step means collapsed. If the animator has no
                // step entity yet, nothing is saved.
                vovud_ui::toggle_sidebar(animator, app);
                if (const auto steps = animator.read(app).animator_renderer)
                    save_sidebar_collapsed(app, state, app_state,
                                           app.read(*steps).current_step ==
                                               vovud_ui::SidebarAnimatorStep::SidebarCompact);
            });
        auto view = app.new_entity<xcomponents::ai_chat_title_bar::AIChatTitleBarView>([&] {
            return xcomponents::ai_chat_title_bar::AIChatTitleBarView{std::move(toggle), m_state, m_app_state};
        });
        m_title_bar = TitleBar{animator.entity_id(), std::move(view)};
    }
    // The measured width is saved after every drag, a collapsing one too.
    auto on_resize_end = std::make_shared<std::function<void(const Entity<headless::ResizerRenderer>&, rizu::App&)>>(
        [state = m_state, app_state = m_app_state](const Entity<headless::ResizerRenderer>& resizer, rizu::App& app) {
            // The handler holds copies of the two entities and not the view, so it does not depend
            // on the view's address. A panel that has no size gives no value, and the save then
            // does nothing.
            ai_chat_window::save_sidebar_width(
                app, state, app_state, headless::resizable_size(resizer.read(app), rizu::ElementId(sidebar_panel), app));
        });
    rizu::AnyElement body =
        vovud_ui::SidebarAnimator(rizu::ElementId(sidebar_panel))
            .renderer(animator)
            .initial_width(*m_sidebar_width)
            .compact(m_sidebar_starts_collapsed)
            .sidebar(m_sidebar.into_any_element())
            .content(xcomponents::ai_chat_content::AIChatContent(m_state, m_app_state).into_any_element())
            .on_resize_end(std::move(on_resize_end))
            .into_any_element();

    // A column with the title bar on top and the body taking the rest. A flex item does not by
    // default shrink below its content, so the body's minimum height of zero is what keeps long
    // content from pushing past the window's edge. The toaster is the last child, after everything
    // it may lie over.
    return text_font(rizu::div())
        .id(rizu::ElementId("AIChatWindow"))
        .relative()
        .size_full()
        .flex()
        .flex_col()
        .bg(theme.background())
        .text_color(toast_colors(theme).text)
        .child(xcomponents::ai_chat_title_bar::AIChatTitleBarView::cached(m_title_bar->view,
                                                                         m_state.read(app).title_bar_height)
                   .into_any_element())
        .child(rizu::div().relative().flex().flex_grow().min_h(rizu::Length(px(0))).child(std::move(body)))
        .child(rizu::AnyView::from(toaster).into_any_element())
        .into_any_element();
}

Entity<rizu::WindowRoot> open_main_window_root(const Entity<AppState>& app_state, rizu::Window& window, rizu::App& app)
{
    auto view = AIChatWindow::create(app_state, window, app);
    // The kit's root: drawers, popovers and tooltips draw in the kit's font.
    auto root = vovud_ui::WindowRoot::create(rizu::AnyView::from(view), app);
    window.set_root_view(rizu::AnyView::from(root));
    // The root holds focus until something takes it, so that the first Tab
    // of a fresh start, heard there, reaches the window's first stop.
    if (const std::optional<rizu::FocusHandle> focus = root.update(
            app, [](rizu::WindowRoot& r, rizu::Context<rizu::WindowRoot>&) { return r.focus_handle(); })) {
        // If the root gives no focus handle, both this first focus and the handler below are left
        // out.
        window.focus(focus->id(), app);
        // And takes it back when what had it goes away (the welcome screen's
        // link that started a conversation): Tab goes on from the window's
        // start rather than being heard by nothing.
        window
            .on_focus_lost([id = focus->id()](rizu::Window& w, rizu::App& a) {
                // Only the id is captured, so the handler does not keep the root alive. Being
                // detached, it needs no stored subscription.
                w.focus(id, a);
                return true;
            })
            .detach();
    }
    return root;
}

rizu::WindowOptions main_window_options(const app::AppConfigState& config, rizu::Platform& platform)
{
    rizu::WindowOptions options;
    options.titlebar = rizu::TitlebarOptions{.title = "Vovud AI Chat", .appears_transparent = true};
    options.min_window_size = rizu::Size<rizu::Pixels>{px(800), px(200)};
    options.display_id = config.ai_chat_window_display_id;
    if (config.ai_chat_window_bounds) {
        // Saved bounds are used as stored, with their kind, so a maximized window comes back
        // maximized.
        options.window_bounds = config.ai_chat_window_bounds;
    } else {
        const rizu::Size<rizu::Pixels> size{px(900), px(576)};
        rizu::Point<rizu::Pixels> origin{};
        if (auto display = platform.primary_display()) {
            const auto b = display->bounds();
            // Centres the default size on the primary display. At 1920 by 1080 with origin 0,0
            // this gives x = (1920 - 900) / 2 = 510 and y = (1080 - 576) / 2 = 252. The display's
            // own origin is added because it need not be zero; with no display the origin stays at
            // 0,0.
            origin = {px(b.origin.x.value + (b.size.width.value - size.width.value) / 2),
                      px(b.origin.y.value + (b.size.height.value - size.height.value) / 2)};
        }
        options.window_bounds = rizu::WindowBounds::windowed({origin, size});
    }
    return options;
}

} // namespace vovud_ai_chat::ai_chat_window
