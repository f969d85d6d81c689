/*
 * Connects a platform window's events to the framework. Each event gets a lambda that forwards it
 * to the Window, the App or the SystemWindowTabController global from inside a weak.update call.
 * Failed updates go to log_err, except for input, where a failure turns into a return value the
 * platform can use. Native tab commands share one wrapper, tab_command, which supplies the window
 * id.
 */
#include "app/window_callbacks.hpp"

#include <rizu/app.hpp>

namespace rizu {

namespace {

// A tab command: `command(controller, window id)` inside an update of the window.
template <typename Command>
std::move_only_function<void()> tab_command(const WeakWindow& weak, Command command)
{
    // Both captures are copies, so the function can outlive the call that built it. The controller
    // and window id are looked up afresh on each invocation.
    return [weak, command]() mutable {
        log_err(weak.update([&](Window& window, App& app) {
            command(app.global_mut<SystemWindowTabController>(), window.handle().id, app);
        }));
    };
}

} // namespace

void install_platform_window_callbacks(Window& window, App& app)
{
    PlatformWindow& platform = window.platform_window();
    // Every callback below copies this handle, so none of them refers to the window or app
    // parameters after this function returns.
    const WeakWindow weak = window.to_async(app);

    // Input for a window that is gone counts as consumed, quietly.
    platform.on_input([weak](PlatformInput input) {
        auto result = weak.update([&](Window& window, App& app) { return window.dispatch_event(std::move(input), app); });
        return result ? *result : DispatchEventResult{.propagate = false, .default_prevented = false};
    });
    // Runs for both gaining and losing activation, so either change stamps the window's last
    // active time, taken from the executor's clock.
    platform.on_active_status_change([weak](bool active) {
        log_err(weak.update([&](Window& window, App& app) {
            window.set_active(active, app);
            app.global_mut<SystemWindowTabController>().update_last_active(window.handle().id,
                                                                            app.background_executor().now());
        }));
    });
    platform.on_hover_status_change([weak](bool hovered) {
        log_err(weak.update([&](Window& window, App&) { window.set_hovered(hovered); }));
    });
    // The reported size and float are ignored; bounds_changed gets only the app, exactly as for a
    // move.
    platform.on_resize([weak](Size<Pixels>, float) {
        log_err(weak.update([](Window& window, App& app) { window.bounds_changed(app); }));
    });
    platform.on_moved([weak] {
        log_err(weak.update([](Window& window, App& app) { window.bounds_changed(app); }));
    });
    platform.on_appearance_changed([weak] {
        log_err(weak.update([](Window& window, App& app) { window.appearance_changed(app); }));
    });
    // The tab goes when the application drops the window (finish_update).
    platform.on_close([weak] { log_err(weak.update([](Window& window, App&) { window.remove_window(); })); });
    // Two optionals are nested here: the outer one is empty when the update failed, the inner one
    // when no control was hit. Both reach the platform as nullopt.
    platform.on_hit_test_window_control([weak]() -> std::optional<WindowControlArea> {
        auto area = log_err(weak.update([](Window& window, App&) { return window.hit_test_window_control(); }));
        return area ? *area : std::nullopt;
    });

    platform.on_move_tab_to_new_window(tab_command(weak, [](SystemWindowTabController& tabs, WindowId id, App&) {
        tabs.move_tab_to_new_window(id);
    }));
    platform.on_merge_all_windows(tab_command(
        weak, [](SystemWindowTabController& tabs, WindowId id, App&) { tabs.merge_all_windows(id); }));
    // Selecting a tab goes through static functions that need the App, which is why tab_command
    // passes it along with the controller.
    platform.on_select_next_tab(tab_command(
        weak, [](SystemWindowTabController&, WindowId id, App& app) { SystemWindowTabController::select_next_tab(app, id); }));
    platform.on_select_previous_tab(tab_command(weak, [](SystemWindowTabController&, WindowId id, App& app) {
        SystemWindowTabController::select_previous_tab(app, id);
    }));
    // Copies the platform's tab bar state instead of flipping the flag, so the global can't drift
    // from the window.
    platform.on_toggle_tab_bar([weak] {
        log_err(weak.update([](Window& window, App& app) {
            app.global_mut<SystemWindowTabController>().visible = window.platform_window().tab_bar_visible();
        }));
    });
}

} // namespace rizu
