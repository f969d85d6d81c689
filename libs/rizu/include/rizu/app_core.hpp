#pragma once

// The application core: entities, effects, subscriptions, globals and
// executors. It names windows, the platform and text only by declaration, so
// that code which updates entities or spawns tasks does not compile the window
// and element headers; `rizu/app.hpp` adds them.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <xstd/error.hpp>
#include <xstd/panic.hpp>
#include <xstd/type_name.hpp>

#include <rizu/action.hpp>
#include <rizu/effect.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/executor.hpp>
#include <rizu/forward.hpp>
#include <rizu/subscriber_set.hpp>
#include <rizu/task.hpp>
#include <rizu/type_id.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/window_handle.hpp>
#include <rizu/window_options.hpp>

namespace rizu {

class ActionManager;
class FocusTable;
class Keymap;
class KeyBinding;
class Platform;
class PlatformKeyboardLayout;
class TextSystem;
class WindowInvalidator;
class ActionRegistrations;
struct KeystrokeEvent;
struct Menu;

class AsyncApp;

// What an update closure receives besides the entity's value: the application
// and the handle of the entity being updated, so that it can notify, emit and
// subscribe on the entity's behalf.
template <typename T>
class Context {
public:
    Context(App& app, Entity<T> entity) : app(app), m_entity(std::move(entity)) {}

    const Entity<T>& entity() const { return m_entity; }
    WeakEntity<T> weak_entity() const { return m_entity.downgrade(); }

    // Tells the entity's observers (and the windows that drew it) it changed.
    void notify();
    // Queues `event` for the entity's listeners of type E.
    template <typename E>
    void emit(E event);
    // Runs `f(this value, observed, cx)` whenever `observed` is notified, while
    // this entity lives.
    template <typename E, typename F>
    Subscription observe(const Entity<E>& observed, F&& f);
    // Runs `f(this value, emitter, event, cx)` for each event of type Ev that
    // `emitter` emits, while this entity lives.
    template <typename Ev, typename E, typename F>
    Subscription subscribe(const Entity<E>& emitter, F&& f);
    // Spawns `f(weak entity, async app)` on the main thread.
    template <typename F>
    auto spawn(F&& f, std::source_location at = std::source_location::current());

    App& app;

private:
    Entity<T> m_entity;
};

// The guard form of an update: the value is out on lease while the guard
// lives; dropping it notifies the entity's observers, then ends the lease.
template <typename T>
class [[nodiscard]] EntityBorrow {
public:
    EntityBorrow(App& app, Entity<T> entity);
    EntityBorrow(const EntityBorrow&) = delete;
    EntityBorrow& operator=(const EntityBorrow&) = delete;
    ~EntityBorrow();

    T& operator*() { return *static_cast<T*>(m_lease.value().get()); }
    T* operator->() { return &**this; }

private:
    App& m_app;
    Entity<T> m_entity;
    EntityLease m_lease;
};

// A window-open request queued during an update.
struct WindowRequest {
    WindowOptions options;
    TypeId root_type;
    UniqueFunction<AnyEntity(Window&, App&)> build_root;
    std::source_location caller;
};

// The application: the context every update receives. It owns the entities,
// the effect queue, the subscriber sets, the globals, the windows and the
// executors, and reaches the operating system through its Platform.
//
// Main thread only. Every entry into it (a platform callback, a task
// continuation, a test step) goes through `update`, which borrows it for one
// update and ends by flushing the effect queue and finishing the update;
// entering it again while it is borrowed stops the process. Nothing an update
// does to other entities, windows or globals takes effect inside the update:
// it is queued as an effect and delivered by the flush, one effect at a time.
class App : public std::enable_shared_from_this<App> {
public:
    // Builds an empty application on the platform and registers its platform
    // callbacks (which hold it weakly).
    static std::shared_ptr<App> create(std::shared_ptr<Platform> platform);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // Runs the platform's loop, calling `on_launch` once inside an update.
    void run(std::move_only_function<void(App&)> on_launch);

    // the update cycle
    // Borrows the application for `f(app)`, then flushes and finishes.
    template <typename F>
    decltype(auto) update(F&& f);
    bool is_borrowed() const { return m_borrowed; }
    // Queues an effect; a notification or global change already queued is absorbed.
    void push_effect(Effect effect);
    // Runs `callback` from the effect queue, after what is queued now.
    void defer(std::move_only_function<void(App&)> callback);
    // Runs `callback` at the next frame request of a window that builds at
    // its frame requests, in an update of its own just before the window
    // decides whether to draw: what it changes is drawn in that frame. False,
    // keeping nothing, where no window builds at its frame requests. Should
    // the last such window close first, it runs then.
    bool on_next_frame(std::move_only_function<void(App&)> callback);
    bool has_next_frame_callbacks() const { return !m_next_frame_callbacks.empty(); }
    void run_next_frame_callbacks();
    void refresh_windows();
    // Delivers every queued effect, releasing dropped entities and drawing
    // dirty windows, until the queue is empty.
    void flush_effects();
    // Opens the windows requested during the update (the last request first),
    // removes closed windows, and asks the platform to quit when the last one
    // is gone and the quit mode allows it.
    void finish_update();
    // 0 and 1 quit when the last window closes; larger values never do.
    void set_quit_mode(std::uint8_t mode) { m_quit_mode = mode; }
    std::uint8_t quit_mode() const { return m_quit_mode; }

    // entities
    template <typename T, typename F>
    Entity<T> new_entity(F&& build);
    template <typename T>
    const T& read(const Entity<T>& entity);
    template <typename T, typename F>
    decltype(auto) update(const Entity<T>& entity, F&& f);
    void notify(EntityId id);
    // An entity changed outside a draw, whether or not it notifies: cached
    // views that read it render again at their window's next frame, which
    // this alone does not ask for.
    void note_written(EntityId id);
    template <typename E>
    void emit(EntityId emitter, E event);
    EntityMap& entities() { return m_entities; }

    // subscriptions (active from the next effect delivered after the ones
    // queued now)
    Subscription observe(EntityId observed, std::move_only_function<bool(App&)> callback);
    Subscription subscribe(EntityId emitter, TypeId event_type,
                           std::move_only_function<bool(AnyValue& event, App&)> listener);
    template <typename E, typename T, typename F>
    Subscription subscribe(const Entity<T>& emitter, F&& f);
    Subscription observe_release(EntityId id, std::move_only_function<void(AnyValue&, App&)> callback);
    template <typename T, typename F>
    Subscription observe_release(const Entity<T>& entity, F&& f);
    Subscription observe_new_entities(
        TypeId type, std::move_only_function<void(const AnyEntity&, Window*, App&)> callback);
    // `f(entity, window or null, app)` for every new entity of type T.
    template <typename T, typename F>
    Subscription observe_new(F&& f);
    Subscription observe_global(TypeId type, std::move_only_function<bool(App&)> callback);
    Subscription on_window_closed(std::move_only_function<void(Window&, App&)> callback);
    Subscription on_keyboard_layout_change(std::move_only_function<bool(App&)> callback);
    // The hook is called when the application quits; the futures of all hooks
    // are awaited together for at most 100 ms.
    Subscription on_app_quit(std::move_only_function<Task<void>(App&)> hook);
    Subscription on_reopen(std::move_only_function<void(App&)> callback);

    // globals
    template <typename G>
    void set_global(G value);
    template <typename G>
    bool has_global() const
    {
        return m_globals.contains(type_id_of<G>());
    }
    // Stops the process when there is none.
    template <typename G>
    G& global();
    template <typename G>
    G* try_global();
    // Marks the global changed (its observers run in the flush) and hands it out.
    template <typename G>
    G& global_mut();
    template <typename G>
    G& default_global();
    // Takes the global out for `f(global, app)`, then marks it changed.
    template <typename G, typename F>
    decltype(auto) update_global(F&& f);
    AnyValue* find_global(TypeId type);

    // windows
    template <typename V, typename F>
    void queue_open_window(WindowOptions options, F&& build_root,
                           std::source_location at = std::source_location::current());
    // Opens a window now; `build_root(window, app)` returns its root view.
    template <typename V, typename F>
    xstd::Result<WindowHandle> open_window(WindowOptions options, F&& build_root);
    xstd::Result<WindowHandle> open_window(WindowRequest request);
    std::vector<WindowHandle> windows() const;
    Window* window(WindowId id);
    // `f(window, app)` as a window update; "window is released" when it is gone.
    template <typename F>
    auto update_window(WindowHandle handle, F&& f)
        -> xstd::Result<std::conditional_t<std::is_void_v<std::invoke_result_t<F, Window&, App&>>,
                                           Unit, std::invoke_result_t<F, Window&, App&>>>;
    const std::vector<WindowHandle>& window_update_stack() const { return m_window_update_stack; }
    const std::shared_ptr<WindowIdTable>& window_ids() const { return m_window_ids; }

    // platform notifications
    // A menu action: global listeners capture then bubble; otherwise the
    // active window dispatches it from its focused element.
    void dispatch_menu_action(const Action& action);
    bool validate_menu_command(const Action& action);
    void will_open_app_menu();
    void keyboard_layout_changed();
    const PlatformKeyboardLayout* keyboard_layout() const { return m_keyboard_layout.get(); }
    // Calls the quit hooks and awaits them together for at most 100 ms.
    void quit();
    bool is_quitting() const { return m_quitting; }

    // global action listeners
    Subscription on_action(TypeId action_type,
                           std::move_only_function<void(const Action&, DispatchPhase, App&)> listener);
    void stop_propagation() { m_propagate = false; }
    void propagate() { m_propagate = true; }
    bool propagating() const { return m_propagate; }

    // Called with every key press before bindings match it; an interceptor
    // stops the press by clearing the propagation flag. Returns whether to
    // stay subscribed.
    Subscription intercept_keystrokes(
        std::move_only_function<bool(const KeystrokeEvent&, Window&, App&)> interceptor);
    void run_keystroke_interceptors(const KeystrokeEvent& event, Window& window);

    // executors
    const ForegroundExecutor& foreground_executor() const { return m_foreground; }
    const BackgroundExecutor& background_executor() const { return m_background; }
    AsyncApp to_async();
    // Spawns `f(async app)` on the main thread.
    template <typename F>
    auto spawn(F&& f, std::source_location at = std::source_location::current());

    // Hands owned copies of the menus, in order, to the platform.
    void set_menus(const std::vector<Menu>& menus);

    // actions and key bindings
    // Builds the action registry from the program-wide list; a name or
    // alias given twice stops the process. Called once while starting.
    void register_actions(const ActionRegistrations& list);
    const ActionManager& actions() const { return *m_actions; }
    // Appends bindings to the keymap and redraws every window with them.
    void bind_keys(std::vector<KeyBinding> bindings);
    const std::shared_ptr<Keymap>& keymap() const { return m_keymap; }

    Platform& platform() { return *m_platform; }
    // None on a platform without text.
    const std::shared_ptr<TextSystem>& text_system() const { return m_text_system; }
    const std::shared_ptr<FocusTable>& focus_table() const { return m_focus_table; }

    // Window drawing registers the entities it read, so that notifying one of
    // them dirties the window.
    void register_window_entities(WindowId window, const std::shared_ptr<WindowInvalidator>& invalidator,
                                  EntityIdSet accessed);

private:
    explicit App(std::shared_ptr<Platform> platform);
    void register_platform_callbacks();

    void release_dropped_entities();
    void release_dropped_focus_handles();
    void deliver(Effect effect);
    void draw_dirty_windows();
    bool builds_at_frame_requests() const;
    void warn_spawn_while_quitting(std::source_location at);
    WindowBounds resolve_window_bounds(std::optional<std::uint32_t> display_id);
    void add_system_tab(Window& window);
    std::unique_ptr<Window> take_window(WindowId id);
    template <typename F>
    decltype(auto) with_window_update(WindowHandle handle, F&& f);
    template <typename G>
    void mark_global_changed()
    {
        push_effect(Effect{Effect::NotifyGlobal{type_id_of<G>()}});
    }

    std::shared_ptr<Platform> m_platform;
    std::shared_ptr<PlatformScheduler> m_scheduler;
    ForegroundExecutor m_foreground;
    BackgroundExecutor m_background;
    bool m_borrowed = false;

    // Subscriber sets come before the entity map so that they outlive the
    // values, whose subscriptions unsubscribe when dropped.
    SubscriberSet<EntityId, std::move_only_function<bool(App&)>> m_observers;
    SubscriberSet<EntityId,
                  std::pair<TypeId, std::move_only_function<bool(AnyValue&, App&)>>>
        m_event_listeners;
    SubscriberSet<EntityId, std::move_only_function<void(AnyValue&, App&)>> m_release_listeners;
    SubscriberSet<TypeId, std::move_only_function<void(const AnyEntity&, Window*, App&)>>
        m_new_entity_observers;
    SubscriberSet<TypeId, std::move_only_function<bool(App&)>> m_global_observers;
    SubscriberSet<NoKey, std::move_only_function<void(Window&, App&)>> m_window_closed_observers;
    SubscriberSet<NoKey, std::move_only_function<bool(App&)>> m_keyboard_layout_observers;
    SubscriberSet<NoKey, std::move_only_function<Task<void>(App&)>> m_quit_observers;
    SubscriberSet<NoKey, std::move_only_function<void(App&)>> m_reopen_observers;
    SubscriberSet<TypeId, std::move_only_function<void(const Action&, DispatchPhase, App&)>>
        m_action_listeners;
    SubscriberSet<NoKey, std::move_only_function<bool(const KeystrokeEvent&, Window&, App&)>>
        m_keystroke_interceptors;

    std::deque<Effect> m_effects;
    EntityIdSet m_pending_notifications;
    absl::flat_hash_set<TypeId, TypeIdHash> m_pending_globals;
    EventArena m_event_arena;
    std::vector<WindowHandle> m_window_update_stack;
    std::vector<WindowRequest> m_pending_windows;
    std::vector<std::move_only_function<void(App&)>> m_next_frame_callbacks;
    std::uint8_t m_quit_mode = 0;
    bool m_quitting = false;
    bool m_propagate = true;

    absl::flat_hash_map<TypeId, std::unique_ptr<AnyValue>, TypeIdHash> m_globals;
    std::shared_ptr<WindowIdTable> m_window_ids = std::make_shared<WindowIdTable>();
    // Indexed by WindowId::index, so iteration runs in index order.
    std::vector<std::unique_ptr<Window>> m_windows;
    absl::flat_hash_map<EntityId,
                        absl::flat_hash_map<WindowId, std::shared_ptr<WindowInvalidator>, WindowIdHash>,
                        EntityIdHash>
        m_window_invalidators_by_entity;
    absl::flat_hash_map<WindowId, EntityIdSet, WindowIdHash> m_tracked_entities;
    std::unique_ptr<PlatformKeyboardLayout> m_keyboard_layout;
    std::shared_ptr<FocusTable> m_focus_table;
    std::shared_ptr<ActionManager> m_actions;
    std::shared_ptr<Keymap> m_keymap;
    std::shared_ptr<TextSystem> m_text_system;

    // Last, so that entity values are released before everything above.
    EntityMap m_entities;
};

// The weak handle of the application that asynchronous code keeps, with its
// executors. Work through it after the application is gone fails softly with
// "app was released". Main thread only.
class AsyncApp {
public:
    AsyncApp(std::weak_ptr<App> app, ForegroundExecutor foreground, BackgroundExecutor background)
        : m_app(std::move(app)), m_foreground(std::move(foreground)),
          m_background(std::move(background))
    {
    }

    // `f(app)` inside an update.
    template <typename F>
    auto update(F&& f) const
        -> xstd::Result<std::conditional_t<std::is_void_v<std::invoke_result_t<F, App&>>, Unit,
                                           std::invoke_result_t<F, App&>>>;
    template <typename T, typename F>
    auto update_entity(const Entity<T>& entity, F&& f) const;
    template <typename F>
    auto update_window(WindowHandle handle, F&& f) const;
    template <typename F>
    auto spawn(F&& f, std::source_location at = std::source_location::current()) const;
    // `f(app)` inside the update that starts the next frame (see
    // `App::on_next_frame`), or at once where no window waits for frames.
    // A task dropped before then never runs `f`.
    Task<xstd::Result<void>> update_at_next_frame(std::move_only_function<void(App&)> f) const;

    const ForegroundExecutor& foreground_executor() const { return m_foreground; }
    const BackgroundExecutor& background_executor() const { return m_background; }
    std::shared_ptr<App> upgrade() const { return m_app.lock(); }

private:
    std::weak_ptr<App> m_app;
    ForegroundExecutor m_foreground;
    BackgroundExecutor m_background;
};

// The application handle, or the error "app was released".
xstd::Result<std::shared_ptr<App>> ok_or_app_released(std::shared_ptr<App> app);

// A weak application reference for code that must not outlive it.
class WeakApp {
public:
    explicit WeakApp(std::weak_ptr<App> app) : m_app(std::move(app)) {}
    // Stops the process with "app was released before async operation
    // completed" when the application is gone.
    std::shared_ptr<App> upgrade() const;

private:
    std::weak_ptr<App> m_app;
};

// The weak handle of a window that callbacks and tasks keep.
class WeakWindow {
public:
    WeakWindow(WindowHandle handle, AsyncApp app) : m_handle(handle), m_app(std::move(app)) {}

    WindowHandle handle() const { return m_handle; }
    const AsyncApp& app() const { return m_app; }
    // `f(window, app)`, or "app was released" / "window is released".
    template <typename F>
    auto update(F&& f) const
    {
        return m_app.update_window(m_handle, std::forward<F>(f));
    }

private:
    WindowHandle m_handle;
    AsyncApp m_app;
};

// Returns the value of a result, or none after writing its error to the log at
// Error level as coming from the caller.
template <typename T>
std::optional<std::conditional_t<std::is_void_v<T>, Unit, T>>
log_err(xstd::Result<T> result, std::source_location at = std::source_location::current());
void log_error_at(const xstd::Error& error, std::source_location at);

// ---------------------------------------------------------------------------
// Template definitions.

template <typename F>
decltype(auto) App::update(F&& f)
{
    if (m_borrowed)
        xstd::panic("App is already borrowed");
    m_borrowed = true;
    struct Release {
        App& app;
        ~Release() { app.m_borrowed = false; }
    } release{*this};
    if constexpr (std::is_void_v<std::invoke_result_t<F, App&>>) {
        f(*this);
        flush_effects();
        finish_update();
    } else {
        decltype(auto) result = f(*this);
        flush_effects();
        finish_update();
        return result;
    }
}

template <typename T, typename F>
Entity<T> App::new_entity(F&& build)
{
    EntityId id = m_entities.reserve();
    Entity<T> entity(m_entities.handle(id, type_id_of<T>()));
    std::unique_ptr<AnyValue> value;
    {
        Context<T> cx(*this, entity);
        if constexpr (std::is_invocable_v<F, Context<T>&>)
            value = std::make_unique<ValueBox<T>>(build(cx));
        else
            value = std::make_unique<ValueBox<T>>(build());
    }
    std::optional<WindowHandle> window;
    if (!m_window_update_stack.empty())
        window = m_window_update_stack.back();
    push_effect(Effect{Effect::NewEntity{type_id_of<T>(), entity.any(), window}});
    m_entities.insert(id, std::move(value));
    return entity;
}

template <typename T>
const T& App::read(const Entity<T>& entity)
{
    return m_entities.read<T>(entity.entity_id());
}

template <typename T, typename F>
decltype(auto) App::update(const Entity<T>& entity, F&& f)
{
    auto lease = m_entities.lease(entity.entity_id(), type_id_of<T>());
    struct EndLease {
        App& app;
        EntityLease& lease;
        EntityId id;
        ~EndLease()
        {
            app.entities().end_lease(lease);
            app.note_written(id);
        }
    } end{*this, lease, entity.entity_id()};
    Context<T> cx(*this, entity);
    return f(*static_cast<T*>(lease.value().get()), cx);
}

template <typename T>
const T& Entity<T>::read(const App& app) const
{
    return const_cast<App&>(app).read(*this);
}

template <typename T>
template <typename F>
decltype(auto) Entity<T>::update(App& app, F&& f) const
{
    return app.update(*this, std::forward<F>(f));
}

template <typename T>
EntityBorrow<T>::EntityBorrow(App& app, Entity<T> entity)
    : m_app(app), m_entity(std::move(entity)), m_lease([&] {
          if (!m_app.entities().contains(m_entity.entity_id()))
              xstd::panic(fmt::format("cannot update {} while it is already being updated",
                                      xstd::type_name<T>()));
          return m_app.entities().lease(m_entity.entity_id(), type_id_of<T>());
      }())
{
}

template <typename T>
EntityBorrow<T>::~EntityBorrow()
{
    m_app.notify(m_entity.entity_id());
    m_app.entities().end_lease(m_lease);
}

template <typename T, typename F>
Subscription App::observe_new(F&& f)
{
    return observe_new_entities(type_id_of<T>(), [f = std::forward<F>(f)](const AnyEntity& entity,
                                                                           Window* window,
                                                                           App& app) mutable {
        if (auto typed = entity.downcast<T>())
            f(*typed, window, app);
    });
}

template <typename E>
void App::emit(EntityId emitter, E event)
{
    auto box = m_event_arena.alloc(std::make_unique<ValueBox<E>>(std::move(event)));
    m_effects.push_back(Effect{Effect::EmitEvent{emitter, type_id_of<E>(), std::move(box)}});
}

template <typename E, typename T, typename F>
Subscription App::subscribe(const Entity<T>& emitter, F&& f)
{
    return subscribe(emitter.entity_id(), type_id_of<E>(),
                     [weak = emitter.downgrade(), f = std::forward<F>(f)](AnyValue& event,
                                                                          App& app) mutable {
                         auto strong = weak.upgrade();
                         if (!strong)
                             return false;
                         if (event.type_id() != type_id_of<E>())
                             xstd::panic("invalid event type");
                         f(*strong, *static_cast<const E*>(event.get()), app);
                         return true;
                     });
}

template <typename T, typename F>
Subscription App::observe_release(const Entity<T>& entity, F&& f)
{
    return observe_release(entity.entity_id(),
                           [f = std::forward<F>(f)](AnyValue& value, App& app) mutable {
                               f(*static_cast<T*>(value.get()), app);
                           });
}

template <typename G>
void App::set_global(G value)
{
    auto previous = std::exchange(m_globals[type_id_of<G>()],
                                  std::make_unique<ValueBox<G>>(std::move(value)));
}

template <typename G>
G* App::try_global()
{
    auto* value = find_global(type_id_of<G>());
    return value ? static_cast<G*>(value->get()) : nullptr;
}

template <typename G>
G& App::global()
{
    if (auto* value = try_global<G>())
        return *value;
    xstd::panic(fmt::format("no global of type {} exists", xstd::type_name<G>()));
}

template <typename G>
G& App::global_mut()
{
    G* value = try_global<G>();
    if (!value)
        xstd::panic(fmt::format("no state of type {} exists", xstd::type_name<G>()));
    mark_global_changed<G>();
    return *value;
}

template <typename G>
G& App::default_global()
{
    mark_global_changed<G>();
    auto& slot = m_globals[type_id_of<G>()];
    if (!slot)
        slot = std::make_unique<ValueBox<G>>();
    return *static_cast<G*>(slot->get());
}

template <typename G, typename F>
decltype(auto) App::update_global(F&& f)
{
    mark_global_changed<G>();
    auto it = m_globals.find(type_id_of<G>());
    if (it == m_globals.end() || !it->second)
        xstd::panic(fmt::format("no state of type {} exists", xstd::type_name<G>()));
    auto taken = std::move(it->second);
    struct PutBack {
        App& app;
        std::unique_ptr<AnyValue>& taken;
        ~PutBack() { app.m_globals[type_id_of<G>()] = std::move(taken); }
    } put_back{*this, taken};
    return f(*static_cast<G*>(taken->get()), *this);
}

template <typename V, typename F>
void App::queue_open_window(WindowOptions options, F&& build_root, std::source_location at)
{
    m_pending_windows.push_back(WindowRequest{
        std::move(options), type_id_of<V>(),
        [build = std::forward<F>(build_root)](Window& window, App& app) mutable {
            Entity<V> root = build(window, app);
            return std::move(root).any();
        },
        at});
}

template <typename V, typename F>
xstd::Result<WindowHandle> App::open_window(WindowOptions options, F&& build_root)
{
    return open_window(WindowRequest{
        std::move(options), type_id_of<V>(),
        [build = std::forward<F>(build_root)](Window& window, App& app) mutable {
            Entity<V> root = build(window, app);
            return std::move(root).any();
        },
        std::source_location::current()});
}

template <typename F>
decltype(auto) App::with_window_update(WindowHandle handle, F&& f)
{
    m_window_update_stack.push_back(handle);
    struct Pop {
        App& app;
        ~Pop() { app.m_window_update_stack.pop_back(); }
    } pop{*this};
    return f(window(handle.id));
}

template <typename F>
auto App::update_window(WindowHandle handle, F&& f)
    -> xstd::Result<std::conditional_t<std::is_void_v<std::invoke_result_t<F, Window&, App&>>, Unit,
                                       std::invoke_result_t<F, Window&, App&>>>
{
    using R = std::invoke_result_t<F, Window&, App&>;
    using Out = std::conditional_t<std::is_void_v<R>, Unit, R>;
    return with_window_update(handle, [&](Window* window) -> xstd::Result<Out> {
        if (!window)
            return xstd::err("window is released");
        if constexpr (std::is_void_v<R>) {
            f(*window, *this);
            return Unit{};
        } else {
            return f(*window, *this);
        }
    });
}

template <typename F>
auto App::spawn(F&& f, std::source_location at)
{
    auto future = f(to_async());
    if (m_quitting)
        warn_spawn_while_quitting(at);
    return m_foreground.spawn(std::move(future), at);
}

template <typename T>
void Context<T>::notify()
{
    app.notify(m_entity.entity_id());
}

template <typename T>
template <typename E>
void Context<T>::emit(E event)
{
    app.emit(m_entity.entity_id(), std::move(event));
}

template <typename T>
template <typename E, typename F>
Subscription Context<T>::observe(const Entity<E>& observed, F&& f)
{
    return app.observe(observed.entity_id(),
                       [self = weak_entity(), other = observed.downgrade(),
                        f = std::forward<F>(f)](App& app) mutable {
                           auto strong_self = self.upgrade();
                           auto strong_other = other.upgrade();
                           if (!strong_self || !strong_other)
                               return false;
                           app.update(*strong_self, [&](T& value, Context<T>& cx) {
                               f(value, *strong_other, cx);
                           });
                           return true;
                       });
}

template <typename T>
template <typename Ev, typename E, typename F>
Subscription Context<T>::subscribe(const Entity<E>& emitter, F&& f)
{
    return app.subscribe(emitter.entity_id(), type_id_of<Ev>(),
                         [self = weak_entity(), other = emitter.downgrade(),
                          f = std::forward<F>(f)](AnyValue& event, App& app) mutable {
                             auto strong_self = self.upgrade();
                             auto strong_other = other.upgrade();
                             if (!strong_self || !strong_other)
                                 return false;
                             if (event.type_id() != type_id_of<Ev>())
                                 xstd::panic("invalid event type");
                             app.update(*strong_self, [&](T& value, Context<T>& cx) {
                                 f(value, *strong_other, *static_cast<const Ev*>(event.get()), cx);
                             });
                             return true;
                         });
}

template <typename T>
template <typename F>
auto Context<T>::spawn(F&& f, std::source_location at)
{
    return app.spawn([&](AsyncApp async) { return f(weak_entity(), std::move(async)); }, at);
}

template <typename F>
auto AsyncApp::update(F&& f) const
    -> xstd::Result<std::conditional_t<std::is_void_v<std::invoke_result_t<F, App&>>, Unit,
                                       std::invoke_result_t<F, App&>>>
{
    using R = std::invoke_result_t<F, App&>;
    auto app = XSTD_TRY(ok_or_app_released(m_app.lock()));
    if constexpr (std::is_void_v<R>) {
        app->update(std::forward<F>(f));
        return Unit{};
    } else {
        return app->update(std::forward<F>(f));
    }
}

template <typename T, typename F>
auto AsyncApp::update_entity(const Entity<T>& entity, F&& f) const
{
    return update([&](App& app) -> decltype(auto) { return app.update(entity, f); });
}

template <typename F>
auto AsyncApp::update_window(WindowHandle handle, F&& f) const
{
    using R = std::invoke_result_t<F, Window&, App&>;
    using Out = std::conditional_t<std::is_void_v<R>, Unit, R>;
    auto result = update([&](App& app) { return app.update_window(handle, f); });
    if (!result)
        return xstd::Result<Out>(std::unexpected(std::move(result.error())));
    return std::move(*result);
}

template <typename F>
auto AsyncApp::spawn(F&& f, std::source_location at) const
{
    if (auto app = m_app.lock())
        return app->spawn(std::forward<F>(f), at);
    return m_foreground.spawn(f(*this), at);
}

template <typename T>
std::optional<std::conditional_t<std::is_void_v<T>, Unit, T>> log_err(xstd::Result<T> result,
                                                                       std::source_location at)
{
    if (!result) {
        log_error_at(result.error(), at);
        return std::nullopt;
    }
    if constexpr (std::is_void_v<T>)
        return Unit{};
    else
        return std::move(*result);
}

} // namespace rizu
