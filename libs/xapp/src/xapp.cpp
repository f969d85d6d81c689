/*
 * Turns three application-wide actions into effects: quitting, closing the active window and
 * showing an about prompt with the release. `init` stores the release as a global and then hooks
 * one handler to each action; `show_about` reads that global back when its action arrives, so
 * `init` must run first. The two window commands act on the platform's active window and do
 * nothing without one, and a window update that fails is logged rather than passed on.
 */
#include <xapp/xapp.hpp>

#include <array>

#include <fmt/format.h>

#include <xlog/log.hpp>

#include <rizu/app_core.hpp>
#include <rizu/prompt.hpp>

namespace xapp {

namespace app_release {

// Whatever is not `Beta` reads as "STABLE".
std::string_view channel_text(ReleaseChannel channel)
{
    return channel == ReleaseChannel::Beta ? "BETA" : "STABLE";
}

} // namespace app_release

namespace {

constexpr const char* action_target = "xapp::xaction";

void close_window(rizu::App& app)
{
    auto active = app.platform().active_window();
    if (!active)
        return;
    auto done = app.update_window(*active, [](rizu::Window& window, rizu::App&) { window.remove_window(); });
    if (!done)
        XLOG_ERROR(action_target, "{}", done.error().message());
}

void show_about(rizu::App& app)
{
    const auto& release = app.global<AppRelease>();
    auto message = release_message(release);
    std::string detail(release.description.view());
    auto active = app.platform().active_window();
    if (!active)
        return;
    auto shown = app.update_window(*active, [&](rizu::Window& window, rizu::App& cx) {
        std::array<rizu::PromptAnswer, 1> answers{{{rizu::PromptAnswer::Kind::Ok, "OK"}}};
        // The answer is not used: the prompt only informs.
        auto answer = rizu::prompt(window, cx, rizu::PromptLevel::Info, message, detail, answers);
        (void)answer;
    });
    if (!shown)
        XLOG_ERROR(action_target, "{}", shown.error().message());
}

// Hooks a handler to one action type. The listener is told the dispatch phase and acts in the
// bubble phase alone, so an action that also passes through another phase does not run the handler
// twice. `debug_message` is kept as a bare pointer and must outlive the listener; string literals
// do.
template <typename A, typename F>
void on_bubble(rizu::App& app, const char* debug_message, F handler)
{
    app.on_action(rizu::type_id_of<A>(),
                  [debug_message, handler](const rizu::Action& action, rizu::DispatchPhase phase, rizu::App& cx) {
                      if (phase != rizu::DispatchPhase::Bubble || action.action_type() != rizu::type_id_of<A>())
                          return;
                      XLOG_DEBUG(action_target, "{}", debug_message);
                      handler(cx);
                  })
        .detach();
}

} // namespace

std::string release_message(const AppRelease& release)
{
    return fmt::format("{} {} v{}", release.name.view(), app_release::channel_text(release.channel),
                       release.version.view());
}

void register_actions(rizu::ActionRegistrations& list) { list.add<Quit, About, CloseWindow>(); }

void init(rizu::App& app, const AppRelease& release)
{
    app.set_global<AppRelease>(release);
    app.set_quit_mode(1);
    on_bubble<Quit>(app, "quit", [](rizu::App& cx) { cx.platform().quit(); });
    on_bubble<About>(app, "about", show_about);
    on_bubble<CloseWindow>(app, "close window", close_window);
    XLOG_INFO("xapp::init", "app release is initialized");
}

} // namespace xapp

namespace xapp {

const AppRelease& running_release()
{
    // A function-local static is built on the first call and lives to the end of the program, so
    // callers can keep the reference.
    static const AppRelease release{"Vovud AI Chat", "An AI chat app that feels instant.", "0.12.4",
                                    ReleaseChannel::Stable};
    return release;
}

} // namespace xapp
