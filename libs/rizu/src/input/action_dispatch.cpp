/*
 * Finds and runs the listeners for an action along the dispatch path of the focused node.
 * dispatch_action only queues; deliver_action later runs the capture pass in path order and the
 * bubble pass in reverse, and m_propagate decides after each matching listener whether to go on.
 */
#include <rizu/window.hpp>

#include <rizu/app.hpp>

namespace rizu {

DispatchNodeId Window::rendered_focus_node(std::optional<FocusId> focus) const
{
    const auto& tree = rendered_frame().dispatch_tree;
    if (focus) {
        if (auto node = tree.focusable_node(*focus))
            return *node;
    }
    // Node 0 stands in when nothing is focused or the focus is not in the rendered tree.
    return 0;
}

std::vector<KeyContext> Window::context_stack() const
{
    return m_rendered->dispatch_tree.context_stack(rendered_focus_node(m_focused));
}

bool Window::is_action_available(TypeId action_type) const
{
    const auto& tree = m_rendered->dispatch_tree;
    for (DispatchNodeId id : tree.dispatch_path(rendered_focus_node(m_focused))) {
        // An empty tree has no node 0, though the fallback may still name it.
        if (id >= tree.len())
            continue;
        for (const auto& entry : tree.node(id).action_listeners) {
            if (entry.action_type == action_type)
                return true;
        }
    }
    return false;
}

void Window::dispatch_action(const Action& action, App& app)
{
    // Delivered from the effect queue, along the path of the focus it was sent under.
    app.defer([handle = m_handle, focus = m_focused, copy = action.boxed_clone()](App& cx) {
        (void)cx.update_window(handle, [&](Window& window, App& inner) {
            // The node is looked up at delivery, since the tree may have been redrawn after the
            // action was sent.
            window.deliver_action(window.rendered_focus_node(focus), *copy, inner);
        });
    });
}

void Window::deliver_action(DispatchNodeId node, const Action& action, App& app)
{
    const auto& tree = rendered_frame().dispatch_tree;
    auto path = tree.dispatch_path(node);
    // Lists are copied before the listeners run: a listener may redraw.
    std::vector<std::vector<ActionListenerEntry>> listeners;
    listeners.reserve(path.size());
    for (auto id : path)
        listeners.push_back(id < tree.len() ? tree.node(id).action_listeners : std::vector<ActionListenerEntry>{});

    TypeId type = action.action_type();
    // In the capture pass the action goes on unless a listener clears this.
    m_propagate = true;
    for (const auto& entries : listeners) {
        for (const auto& entry : entries) {
            if (entry.action_type != type)
                continue;
            (*entry.listener)(action, DispatchPhase::Capture, *this, app);
            if (!m_propagate)
                return;
        }
    }
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        for (const auto& entry : *it) {
            if (entry.action_type != type)
                continue;
            // In the bubble pass a listener consumes the action unless it sets this again.
            m_propagate = false;
            (*entry.listener)(action, DispatchPhase::Bubble, *this, app);
            if (!m_propagate)
                return;
        }
    }
}

} // namespace rizu
