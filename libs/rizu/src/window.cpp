#include <rizu/window.hpp>

#include <rizu/app.hpp>

namespace rizu {

Window::Window(WindowHandle handle, std::unique_ptr<PlatformWindow> platform_window)
    : m_handle(handle), m_platform_window(std::move(platform_window)),
      m_appearance(m_platform_window->appearance())
{
}

Window::~Window() = default;

WeakWindow Window::to_async(App& app) const
{
    return WeakWindow(m_handle, app.to_async());
}

void Window::refresh()
{
    if (m_invalidator->phase() != DrawPhase::None)
        return;
    m_refreshing = true;
    m_invalidator->set_dirty(true);
}

void Window::draw(App& app)
{
    // Views notified since the last frame are re-rendered by the frame cycle;
    // this frame reads the whole root.
    m_invalidator->take_dirty_views();
    app.entities().clear_accessed();
    m_invalidator->set_dirty(false);

    m_invalidator->set_phase(DrawPhase::Prepaint);
    if (m_root)
        app.entities().read_any(m_root->entity_id(), m_root->entity_type());
    if (m_render)
        m_render(*this, app);
    m_invalidator->set_phase(DrawPhase::Paint);
    m_invalidator->set_phase(DrawPhase::Focus);

    app.register_window_entities(m_handle.id, m_invalidator, app.entities().take_accessed());
    m_invalidator->set_phase(DrawPhase::None);
    m_refreshing = false;
    ++m_frame_count;
}

void Window::focus(FocusId id)
{
    if (!m_accepts_focus || m_focused == id)
        return;
    m_focused = id;
    refresh();
}

void Window::blur()
{
    if (!m_accepts_focus)
        return;
    m_focused.reset();
    refresh();
}

Subscription Window::observe_appearance(std::move_only_function<bool(Window&, App&)> callback)
{
    auto [subscription, activate] = m_appearance_observers.insert(NoKey{}, std::move(callback));
    activate();
    return std::move(subscription);
}

void Window::appearance_changed(App& app)
{
    m_appearance = m_platform_window->appearance();
    m_appearance_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
}

Subscription Window::observe_pending_input(std::move_only_function<bool(Window&, App&)> callback)
{
    auto [subscription, activate] = m_pending_input_observers.insert(NoKey{}, std::move(callback));
    activate();
    return std::move(subscription);
}

void Window::clear_pending_input(App& app)
{
    m_has_pending_input = false;
    m_pending_input_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
}

bool Window::is_action_available(TypeId) const
{
    // The element tree registers no action listeners yet.
    return false;
}

void Window::dispatch_action(const Action&, App&) {}

} // namespace rizu
