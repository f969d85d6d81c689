/*
 * Turns tab actions into focus changes. The listener passes its fixed direction to the mover,
 * which builds a tab order from the rendered frame, limited to the window root's tab scope when
 * there is one, and focuses the stop that order picks. If no stop is found, focus stays where it
 * is.
 */
#include <rizu/components/focus_tab/focus_tab.hpp>

#include <xlog/log.hpp>

#include <algorithm>

#include <rizu/app.hpp>
#include <rizu/components/window/window_root.hpp>
#include <rizu/window.hpp>

namespace rizu::focus_tab {

void move_focus(TabDirection direction, Window& window, App& app)
{
    if (!window.accepts_focus())
        return;
    const Frame& frame = window.rendered_frame();
    std::optional<FocusId> scope;
    if (const std::optional<AnyEntity>& root = window.root())
        if (std::optional<Entity<WindowRoot>> typed = root->downcast<WindowRoot>())
            scope = app.read(*typed).tab_scope();
    std::function<bool(FocusId)> inside;
    if (scope) {
        // By the focus ids on each stop's path, so that a popup whose search
        // field shares the popup's handle still holds its other stops.
        inside = [&](FocusId stop) {
            const auto path = frame.dispatch_tree.focus_path(stop);
            return std::ranges::find(path, *scope) != path.end();
        };
    }
    TabOrder order(frame.tab_stops, inside);
    if (std::optional<FocusId> target = order.target(window.focused(), direction))
        window.focus(*target, app);
}

ActionListener handler(AnyWeakEntity root, TabDirection direction)
{
    return [root = std::move(root), direction](const Action&, DispatchPhase phase, Window& window, App& app) {
        // The weak handle does not keep the root alive, so the action is ignored once the root is
        // gone. Acting in one phase alone keeps an action from moving focus twice.
        if (phase != DispatchPhase::Bubble || !root.upgrade())
            return;
        XLOG_DEBUG("rizu::components::focus_tab::focus_tab", "{}",
                   direction == TabDirection::Next ? "tab" : "shift_tab");
        move_focus(direction, window, app);
    };
}

} // namespace rizu::focus_tab
