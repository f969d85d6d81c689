#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/platform.hpp>
#include <rizu/subscriber_set.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/window_handle.hpp>

namespace rizu {

class App;
class Action;
class WeakWindow;

enum class DrawPhase : std::uint8_t { None = 0, Prepaint = 1, Paint = 2, Focus = 3 };

// Per window, shared with the entities it drew: whether the window must be
// drawn, whether it is drawing, and which views were notified since its last
// frame. Main thread only.
class WindowInvalidator {
public:
    bool is_dirty() const { return m_dirty; }
    void set_dirty(bool dirty) { m_dirty = dirty; }
    DrawPhase phase() const { return m_phase; }
    void set_phase(DrawPhase phase) { m_phase = phase; }
    EntityIdSet take_dirty_views() { return std::exchange(m_dirty_views, {}); }
    void add_dirty_view(EntityId id) { m_dirty_views.insert(id); }

private:
    bool m_dirty = false;
    DrawPhase m_phase = DrawPhase::None;
    EntityIdSet m_dirty_views;
};

// One top-level window: its platform window, root view, invalidator, focus
// and appearance. Owned by the App's window table; main thread only.
class Window {
public:
    Window(WindowHandle handle, std::unique_ptr<PlatformWindow> platform_window);
    ~Window();

    // identity
    WindowHandle handle() const { return m_handle; }
    PlatformWindow& platform_window() { return *m_platform_window; }
    WeakWindow to_async(App& app) const;

    // lifecycle
    // Marks the window to be closed at the end of the current update.
    void remove_window() { m_removed = true; }
    bool is_removed() const { return m_removed; }
    // Marks the window dirty unless it is drawing.
    void refresh();
    bool is_refreshing() const { return m_refreshing; }
    // Draws one frame: the entities read while drawing become the ones whose
    // notifications dirty this window.
    void draw(App& app);
    std::uint64_t frame_count() const { return m_frame_count; }
    const std::shared_ptr<WindowInvalidator>& invalidator() const { return m_invalidator; }

    // root view
    void set_root(AnyEntity root) { m_root = std::move(root); }
    // Called while drawing, after the root view is read; stands in for the
    // frame cycle's rendering of the element tree.
    void on_draw(UniqueFunction<void(Window&, App&)> render) { m_render = std::move(render); }
    const std::optional<AnyEntity>& root() const { return m_root; }

    // focus
    bool accepts_focus() const { return m_accepts_focus; }
    void set_accepts_focus(bool accepts) { m_accepts_focus = accepts; }
    std::optional<FocusId> focused() const { return m_focused; }
    void focus(FocusId id);
    void blur();

    // appearance
    WindowAppearance appearance() const { return m_appearance; }
    Subscription observe_appearance(std::move_only_function<bool(Window&, App&)> callback);
    // Reads the platform window's appearance and runs the appearance observers.
    void appearance_changed(App& app);

    // pending multi-keystroke input
    bool has_pending_input() const { return m_has_pending_input; }
    void set_pending_input(bool pending) { m_has_pending_input = pending; }
    Subscription observe_pending_input(std::move_only_function<bool(Window&, App&)> callback);
    // Drops the pending input and runs its observers.
    void clear_pending_input(App& app);

    // actions
    // Whether an element on the focused path listens for the action type.
    bool is_action_available(TypeId action_type) const;
    void dispatch_action(const Action& action, App& app);

private:
    WindowHandle m_handle;
    std::unique_ptr<PlatformWindow> m_platform_window;
    std::shared_ptr<WindowInvalidator> m_invalidator = std::make_shared<WindowInvalidator>();
    std::optional<AnyEntity> m_root;
    UniqueFunction<void(Window&, App&)> m_render;
    bool m_removed = false;
    bool m_refreshing = false;
    bool m_accepts_focus = true;
    std::optional<FocusId> m_focused;
    WindowAppearance m_appearance = WindowAppearance::Light;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_appearance_observers;
    bool m_has_pending_input = false;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_pending_input_observers;
    std::uint64_t m_frame_count = 0;
};

} // namespace rizu
