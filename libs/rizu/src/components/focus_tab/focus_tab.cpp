#include <rizu/components/focus_tab/focus_tab.hpp>

#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/window.hpp>

namespace rizu::focus_tab {

void move_focus(TabDirection direction, Window& window, App& app)
{
    if (!window.accepts_focus())
        return;
    TabOrder order(window.rendered_frame().tab_stops);
    if (std::optional<FocusId> target = order.target(window.focused(), direction))
        window.focus(*target, app);
}

ActionListener handler(AnyWeakEntity root, TabDirection direction)
{
    return [root = std::move(root), direction](const Action&, DispatchPhase phase, Window& window, App& app) {
        if (phase != DispatchPhase::Bubble || !root.upgrade())
            return;
        XLOG_DEBUG("rizu::components::focus_tab::focus_tab", "{}",
                   direction == TabDirection::Next ? "tab" : "shift_tab");
        move_focus(direction, window, app);
    };
}

} // namespace rizu::focus_tab
