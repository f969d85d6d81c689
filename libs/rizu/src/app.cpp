/*
 * Ties together an application's entities, windows, globals and platform callbacks around one
 * queue of effects. Notifications, events and deferred callbacks are pushed onto that queue;
 * `flush_effects` delivers them in order, releases dropped entities and focus handles between
 * deliveries, and draws dirty windows once the queue is empty. `finish_update` then opens
 * requested windows, removes closed ones and runs frame callbacks that have no frame to wait for.
 * An index from entity to the windows that read it lets a notification dirty just those windows.
 * Platform callbacks and async handles hold the application weakly, so each of them must cope with
 * its being gone.
 */
#include <rizu/app.hpp>

#include <algorithm>
#include <cstdio>
#include <execinfo.h>
#include <unistd.h>

#include <http-client/http_client.hpp>
#include <rizu/app_http_client.hpp>
#include <rizu/oneshot.hpp>
#include <xlog/log.hpp>

#include "app/window_callbacks.hpp"
#include <rizu/frame_timing.hpp>
#include "window/debug_duration.hpp"
#include <xstd/overloaded.hpp>

namespace rizu {

namespace {

constexpr std::string_view app_manager_target = "rizu::app::app_manager::app_manager";
// Stands in for both the screen area and the default window bounds when no display is found.
constexpr Bounds<Pixels> fallback_display_area{{Pixels(0), Pixels(0)}, {Pixels(1024), Pixels(768)}};
// How far a new window is moved right and down from the one it is placed after.
constexpr Pixels cascade_offset{25};

[[noreturn]] void invalid_arena_access()
{
    std::fputs("Invalid access detected. Stacktrace:\n", stdout);
    // `backtrace_symbols_fd` writes straight to the descriptor, past stdio's buffer. Without this
    // flush the heading could come out after the frames it introduces.
    std::fflush(stdout);
    void* frames[64];
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, STDOUT_FILENO);
    xstd::panic("attempted to dereference an ArenaRef after its Arena was cleared");
}

} // namespace

// --- creation ---

App::App(std::shared_ptr<Platform> platform)
    : m_platform(std::move(platform)),
      m_scheduler(std::make_shared<PlatformScheduler>(m_platform->dispatcher())),
      m_foreground(m_scheduler), m_background(m_scheduler), m_focus_table(std::make_shared<FocusTable>()),
      m_actions(std::make_shared<ActionManager>(ActionRegistrations().records())),
      m_keymap(std::make_shared<Keymap>())
{
}

// Creation is split in two because `weak_from_this` yields a usable pointer only once a
// `shared_ptr` owns the object. The platform callbacks therefore have to be registered here and
// not in the constructor.
std::shared_ptr<App> App::create(std::shared_ptr<Platform> platform)
{
    std::shared_ptr<App> app(new App(std::move(platform)));
    app->set_global(SystemWindowTabController{});
    set_http_client(*app, std::make_shared<http_client::NoopHttpClient>());
    app->m_keyboard_layout = app->m_platform->keyboard_layout();
    // A platform may have no text system; `m_text_system` is then left as constructed.
    if (auto text = app->m_platform->text_system())
        app->m_text_system =
            std::make_shared<TextSystem>(std::move(text), TextSystem::default_fallback_stack());
    app->register_platform_callbacks();
    return app;
}

App::~App()
{
    // Runnables still queued belong to a dead application: the dispatchers
    // drop them unrun (their tasks' handles are released into no table).
    m_foreground.close();
    m_background.close();
    // Entity values go first (the map is the last member); windows and globals
    // hold handles that would otherwise be released into a live table.
    m_windows.clear();
    m_globals.clear();
}

void App::register_platform_callbacks()
{
    // The application owns the platform through a shared pointer. A strong pointer in these
    // callbacks would close a cycle, and neither would be destroyed.
    std::weak_ptr<App> weak = weak_from_this();
    m_platform->on_app_menu_action([weak](const Action& action) {
        if (auto app = weak.lock())
            app->dispatch_menu_action(action);
    });
    m_platform->on_will_open_app_menu([weak] {
        if (auto app = weak.lock())
            app->will_open_app_menu();
    });
    m_platform->on_validate_app_menu_command([weak](const Action& action) {
        auto app = weak.lock();
        // A menu command counts as unavailable once the application is gone.
        return app && app->validate_menu_command(action);
    });
    m_platform->on_keyboard_layout_change([weak] {
        if (auto app = weak.lock())
            app->keyboard_layout_changed();
    });
    m_platform->on_quit([weak] {
        if (auto app = weak.lock())
            app->quit();
    });
    m_platform->on_reopen([weak] {
        if (auto app = weak.lock()) {
            app->update([](App& cx) {
                cx.m_reopen_observers.retain(NoKey{}, [&](auto& callback) {
                    callback(cx);
                    // Reopen observers return nothing, so the wrapper answers true to keep them
                    // subscribed for the next reopen.
                    return true;
                });
            });
        }
    });
}

void App::run(std::move_only_function<void(App&)> on_launch)
{
    // The launch callback is moved into the closure and runs inside an update. If the application
    // has been released by launch time it is not run.
    std::weak_ptr<App> weak = weak_from_this();
    m_platform->run([weak, on_launch = std::move(on_launch)]() mutable {
        if (auto app = weak.lock())
            app->update([&](App& cx) { on_launch(cx); });
    });
}

AsyncApp App::to_async()
{
    // The async handle gets a weak pointer and copies of the executors, so a suspended task does
    // not keep the application alive through it.
    return AsyncApp(weak_from_this(), m_foreground, m_background);
}

void App::warn_spawn_while_quitting(std::source_location at)
{
    // The error is built for its backtrace and is not returned to anyone. Execution continues
    // after the message is logged.
    xstd::Error trace("spawned while quitting");
    const std::string& backtrace = trace.backtrace();
    std::string message = fmt::format("Can't spawn on main thread after on_app_quit\n{}",
                                      backtrace.empty() ? "disabled backtrace" : backtrace);
    xlog::log_message(xlog::Level::Error, "rizu::app::app::executor", at, message);
}

// --- effects ---

void App::push_effect(Effect effect)
{
    // Notifications are merged: while one for an entity or a global type is waiting in the queue,
    // another adds nothing. The pending sets and the queue must change together, since a mark left
    // without its queued effect would silence that entity for good. `deliver` takes the mark away.
    if (auto* notify = std::get_if<Effect::NotifyEntity>(&effect.value)) {
        if (!m_pending_notifications.insert(notify->emitter).second)
            return;
    } else if (auto* global = std::get_if<Effect::NotifyGlobal>(&effect.value)) {
        if (!m_pending_globals.insert(global->global_type).second)
            return;
    }
    m_effects.push_back(std::move(effect));
}

void App::defer(std::move_only_function<void(App&)> callback)
{
    // Runs after the effects already queued, in the same flush. `observe` and `subscribe` rely on
    // that order to activate late.
    push_effect(Effect{Effect::RunDeferred{std::move(callback)}});
}

bool App::on_next_frame(std::move_only_function<void(App&)> callback)
{
    // False means that no window would bring a frame, and the callback is destroyed uncalled. A
    // caller that still needs the work done has to keep hold of it and run it some other way, as
    // `update_at_next_frame` does.
    if (!builds_at_frame_requests())
        return false;
    m_next_frame_callbacks.push_back(std::move(callback));
    return true;
}

void App::run_next_frame_callbacks()
{
    // The list is swapped out before the loop. A callback that asks for the next frame again lands
    // in the fresh list and waits, instead of growing the list being walked.
    for (auto& callback : std::exchange(m_next_frame_callbacks, {}))
        callback(*this);
}

bool App::builds_at_frame_requests() const
{
    // Empty slots and windows marked as removed do not count, since neither will bring another
    // frame.
    return std::ranges::any_of(m_windows, [](const auto& window) {
        return window && !window->is_removed() && window->builds_at_frame_requests();
    });
}

void App::refresh_windows()
{
    push_effect(Effect{Effect::RefreshAllWindows{}});
}

void App::notify(EntityId id)
{
    // With no window tracking the entity, only its observers need to hear of the change. The inner
    // map can exist and be empty, because `register_window_entities` and `take_window` erase
    // windows from it without erasing the entity's entry.
    auto it = m_window_invalidators_by_entity.find(id);
    if (it == m_window_invalidators_by_entity.end() || it->second.empty()) {
        if (m_pending_notifications.insert(id).second)
            m_effects.push_back(Effect{Effect::NotifyEntity{id}});
        return;
    }
    for (auto& [window_id, invalidator] : it->second) {
        invalidator->add_dirty_view(id);
        // A window that is drawing records the view but is not dirtied.
        if (invalidator->phase() == DrawPhase::None) {
            // If two idle windows show the entity, both become dirty but `push_effect` queues a
            // single notification. If all the windows showing it are in the middle of drawing,
            // none is queued.
            invalidator->set_dirty(true);
            push_effect(Effect{Effect::NotifyEntity{id}});
        }
    }
}

void App::note_written(EntityId id)
{
    // Records the view as dirty without dirtying the window or queueing a notification; those two
    // steps belong to `notify`.
    auto it = m_window_invalidators_by_entity.find(id);
    if (it == m_window_invalidators_by_entity.end())
        return;
    for (auto& [window_id, invalidator] : it->second) {
        // What a window's own render writes is state of the views drawing
        // it; focus listeners run after the frame is built.
        if (invalidator->phase() == DrawPhase::None || invalidator->phase() == DrawPhase::Focus)
            invalidator->add_dirty_view(id);
    }
}

// Keeps two maps in step: the entities each window read in its last frame, and for each entity the
// windows that read it. If the last frame read entities 1, 2 and 3 and this one reads 2, 3 and 4,
// the window is erased from 1 and added to 4, while 2 and 3 keep their entries.
void App::register_window_entities(WindowId window, const std::shared_ptr<WindowInvalidator>& invalidator,
                                   EntityIdSet accessed)
{
    // Most of a frame's entities were read by the last one too: only the
    // difference changes the index.
    auto& tracked = m_tracked_entities[window];
    for (EntityId id : tracked) {
        if (accessed.contains(id))
            continue;
        if (auto it = m_window_invalidators_by_entity.find(id); it != m_window_invalidators_by_entity.end())
            it->second.erase(window);
    }
    // A window keeps its invalidator for life: one already listed stays.
    for (EntityId id : accessed)
        m_window_invalidators_by_entity[id].try_emplace(window, invalidator);
    // Replaced last, because the loop above needs the previous frame's set to find what is no
    // longer read.
    tracked = std::move(accessed);
}

void App::flush_effects()
{
    while (true) {
        // Releases come before each delivery, so listeners of an entity dropped by the previous
        // effect are gone before the next effect looks for them.
        release_dropped_entities();
        release_dropped_focus_handles();
        if (!m_effects.empty()) {
            Effect effect = std::move(m_effects.front());
            m_effects.pop_front();
            deliver(std::move(effect));
            continue;
        }
        // Reached with an empty queue, so a draw sees the state left by all the effects before it.
        // Drawing can queue new effects, which send the loop round again.
        draw_dirty_windows();
        if (m_effects.empty()) {
            // Queued events point into this arena. It may be cleared only when none is left in the
            // queue; `deliver` stops the process on an event whose arena was cleared first.
            m_event_arena.clear();
            return;
        }
    }
}

void App::release_dropped_entities()
{
    while (true) {
        auto dropped = m_entities.take_dropped();
        if (dropped.empty())
            return;
        for (auto& [id, value] : dropped) {
            // Ordinary listeners go first, so events and notifications still queued for this
            // entity find nobody. Release listeners are detached as they are fetched, and run
            // while the value still exists, because they are handed a reference to it.
            m_event_listeners.remove(id);
            m_observers.remove(id);
            for (auto& listener : m_release_listeners.remove(id))
                listener(*value, *this);
            m_window_invalidators_by_entity.erase(id);
            // The value's destructor may drop further handles: the loop
            // releases those too.
            value.reset();
        }
    }
}

void App::release_dropped_focus_handles()
{
    // An id whose handles are gone can no longer be focused by anyone, so a window still focused
    // on it is blurred.
    for (FocusId id : m_focus_table->take_released()) {
        for (auto& window : m_windows) {
            if (window && window->accepts_focus() && window->focused() == id)
                window->blur();
        }
    }
}

void App::deliver(Effect effect)
{
    std::visit(
        xstd::Overloaded{
            [&](Effect::NotifyEntity& e) {
                // The mark is cleared before the observers run. One that notifies the same entity
                // again then queues a fresh effect; cleared afterwards, that second notification
                // would be swallowed.
                m_pending_notifications.erase(e.emitter);
                // The callback's own result decides whether it stays subscribed.
                m_observers.retain(e.emitter, [&](auto& callback) { return callback(*this); });
            },
            [&](Effect::EmitEvent& e) {
                if (!e.event.is_valid())
                    invalid_arena_access();
                m_event_listeners.retain(e.emitter, [&](auto& listener) {
                    // Listeners are keyed by emitter alone, so those for other event types turn up
                    // here too. They are kept without being called.
                    if (listener.first != e.event_type)
                        return true;
                    return listener.second(*e.event.value, *this);
                });
            },
            [&](Effect::NewEntity& e) {
                m_new_entity_observers.retain(e.entity_type, [&](auto& callback) {
                    if (!e.window) {
                        callback(e.entity, nullptr, *this);
                        return true;
                    }
                    // The window may have closed since the entity was created. The update then
                    // yields an error, which is logged, and the observer stays subscribed.
                    auto result = update_window(
                        *e.window, [&](Window& window, App& app) { callback(e.entity, &window, app); });
                    // Settles what this observer caused, including windows it asked for or closed,
                    // before the next observer is called. This re-enters the flush from within a
                    // delivery, so effects queued behind this one may be delivered here.
                    flush_effects();
                    finish_update();
                    log_err(std::move(result));
                    return true;
                });
            },
            [&](Effect::RefreshAllWindows&) {
                for (auto& window : m_windows) {
                    if (window)
                        window->refresh();
                }
            },
            [&](Effect::NotifyGlobal& e) {
                // Cleared before the observers run, for the same reason as an entity's mark.
                m_pending_globals.erase(e.global_type);
                m_global_observers.retain(e.global_type, [&](auto& callback) { return callback(*this); });
            },
            [&](Effect::RunDeferred& e) { std::move(e.callback)(*this); },
        },
        effect.value);
}

void App::draw_dirty_windows()
{
    // Where the platform paces frames, a window changed outside input (by a
    // task, a timer) waits for its frame request: streams updating it
    // several times between two frames cost one build. Input is built at once.
    std::vector<WindowHandle> dirty;
    // Handles are collected first and windows looked up again one by one, because drawing and the
    // flush after it can change `m_windows` while the list is being worked through.
    for (auto& window : m_windows) {
        if (window && window->take_draw_at_update_end() && window->invalidator()->is_dirty())
            dirty.push_back(window->handle());
    }
    for (WindowHandle handle : dirty) {
        bool drawn = with_window_update(handle, [&](Window* window) {
            if (!window)
                return false;
            // Platforms that draw here rather than at the frame request are profiled here.
            if (frame_profiling_enabled()) {
                // The measured time covers the draw alone, not the effects it leaves behind.
                const auto start = std::chrono::steady_clock::now();
                window->draw(*this);
                std::fprintf(stderr, "frame duration: %s\n",
                             debug_duration(std::chrono::steady_clock::now() - start).c_str());
            } else {
                window->draw(*this);
            }
            return true;
        });
        // A nested update may have closed a later window of the list.
        if (!drawn) {
            XLOG_DEBUG(app_manager_target, "skipped drawing a closed window, window_id={}", handle.id);
            continue;
        }
        // Each window's effects are settled before the next window is drawn, so the next one is
        // built from up-to-date state.
        flush_effects();
        finish_update();
    }
}

void App::finish_update()
{
    // Requests are moved out before any is opened, since building a root view may add more; those
    // wait for a later call. Taking them from the back reverses them: A, B, C are opened as C, B,
    // A.
    std::vector<WindowRequest> requests;
    while (!m_pending_windows.empty()) {
        requests.push_back(std::move(m_pending_windows.back()));
        m_pending_windows.pop_back();
    }
    for (auto& request : requests) {
        // Copied before the request is moved away, so a failure is logged at the place that asked
        // for the window.
        auto at = request.caller;
        auto opened = open_window(std::move(request));
        if (!opened)
            log_error_at(opened.error(), at);
    }

    // Walks a copy of the handles and looks each one up again, because a closed-window observer
    // may change the table.
    for (WindowHandle handle : windows()) {
        Window* window = this->window(handle.id);
        if (!window || !window->is_removed())
            continue;
        // The window leaves the table before its observers run. They can use the reference they
        // are given, but `window` no longer finds it by id.
        auto removed = take_window(handle.id);
        default_global<SystemWindowTabController>().remove_tab(handle.id);
        m_window_closed_observers.retain(NoKey{}, [&](auto& callback) {
            callback(*removed, *this);
            return true;
        });
        // Checked after the observers, against the table as they left it.
        if (m_quit_mode <= 1 && windows().empty())
            m_platform->quit();
    }
    // No frame is coming for what waits for one.
    if (has_next_frame_callbacks() && !builds_at_frame_requests()) {
        // The callbacks were accepted while some window still had frames coming. Once the last
        // such window has closed they would wait forever, so they run now and their effects are
        // flushed at once.
        run_next_frame_callbacks();
        flush_effects();
    }
}

// --- subscriptions ---

Subscription App::observe(EntityId observed, std::move_only_function<bool(App&)> callback)
{
    auto [subscription, activate] = m_observers.insert(observed, std::move(callback));
    // Activation goes to the back of the queue, so a notification already waiting when `observe`
    // is called does not reach the new observer.
    defer([activate = std::move(activate)](App&) mutable { activate(); });
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(subscription);
}

Subscription App::subscribe(EntityId emitter, TypeId event_type,
                            std::move_only_function<bool(AnyValue&, App&)> listener)
{
    // The event type is stored beside the listener, and `deliver` compares it for each event of
    // this emitter.
    auto [subscription, activate] =
        m_event_listeners.insert(emitter, {event_type, std::move(listener)});
    defer([activate = std::move(activate)](App&) mutable { activate(); });
    return std::move(subscription);
}

namespace {

// Activates the callback at once, unlike `observe` and `subscribe`. A global observer added while
// a notification for its type is still queued is therefore called for that notification.
template <typename Set, typename Key, typename Callback>
Subscription insert_active(Set& set, Key key, Callback callback)
{
    auto [subscription, activate] = set.insert(std::move(key), std::move(callback));
    activate();
    return std::move(subscription);
}

} // namespace

Subscription App::observe_release(EntityId id, std::move_only_function<void(AnyValue&, App&)> callback)
{
    return insert_active(m_release_listeners, id, std::move(callback));
}

Subscription App::observe_new_entities(
    TypeId type, std::move_only_function<void(const AnyEntity&, Window*, App&)> callback)
{
    return insert_active(m_new_entity_observers, type, std::move(callback));
}

Subscription App::observe_global(TypeId type, std::move_only_function<bool(App&)> callback)
{
    return insert_active(m_global_observers, type, std::move(callback));
}

Subscription App::on_window_closed(std::move_only_function<void(Window&, App&)> callback)
{
    return insert_active(m_window_closed_observers, NoKey{}, std::move(callback));
}

Subscription App::on_keyboard_layout_change(std::move_only_function<bool(App&)> callback)
{
    return insert_active(m_keyboard_layout_observers, NoKey{}, std::move(callback));
}

// The hook returns a task, and `quit` waits for the tasks of all hooks together for at most 100
// milliseconds.
Subscription App::on_app_quit(std::move_only_function<Task<void>(App&)> hook)
{
    return insert_active(m_quit_observers, NoKey{}, std::move(hook));
}

Subscription App::on_reopen(std::move_only_function<void(App&)> callback)
{
    return insert_active(m_reopen_observers, NoKey{}, std::move(callback));
}

// The listener can be called twice for one action, first in the capture phase and then in the
// bubble phase, so it has to check the phase it is given.
Subscription App::on_action(TypeId action_type,
                            std::move_only_function<void(const Action&, DispatchPhase, App&)> listener)
{
    return insert_active(m_action_listeners, action_type, std::move(listener));
}

// --- globals ---

AnyValue* App::find_global(TypeId type)
{
    auto it = m_globals.find(type);
    // Null when no global of this type is set.
    return it == m_globals.end() ? nullptr : it->second.get();
}

// --- windows ---

std::vector<WindowHandle> App::windows() const
{
    // Handles are returned by value, so callers can open or close windows while looping over them.
    std::vector<WindowHandle> handles;
    for (const auto& window : m_windows) {
        if (window)
            handles.push_back(window->handle());
    }
    return handles;
}

Window* App::window(WindowId id)
{
    if (id.index >= m_windows.size() || !m_windows[id.index])
        return nullptr;
    Window* window = m_windows[id.index].get();
    // The whole id is compared, version included, because slots are reused. A first window in slot
    // 3 has version 1; freeing it makes the version 2 and the next window there gets 3, so the old
    // id {3, 1} yields null instead of the newcomer.
    return window->handle().id == id ? window : nullptr;
}

std::unique_ptr<Window> App::take_window(WindowId id)
{
    if (!window(id))
        return nullptr;
    // The slot stays in the vector, empty, so the indexes of the other windows do not shift.
    auto removed = std::move(m_windows[id.index]);
    // Without this, a later `notify` would go on dirtying the invalidator of a window that is
    // gone.
    if (auto tracked = m_tracked_entities.extract(id)) {
        for (EntityId entity : tracked.mapped()) {
            if (auto it = m_window_invalidators_by_entity.find(entity);
                it != m_window_invalidators_by_entity.end())
                it->second.erase(id);
        }
    }
    // Freed after the slot is emptied, since from here on the next `reserve` may hand out the same
    // index.
    m_window_ids->free(id);
    return removed;
}

WindowBounds App::resolve_window_bounds(std::optional<std::uint32_t> display_id)
{
    std::shared_ptr<PlatformDisplay> display;
    if (display_id) {
        // An id that matches no connected display leaves `display` null and leads to the fallback
        // area, not to the primary display.
        for (auto& candidate : m_platform->displays()) {
            if (candidate->id() == *display_id) {
                display = candidate;
                break;
            }
        }
    } else {
        display = m_platform->primary_display();
    }

    WindowBounds source = WindowBounds::windowed(display ? display->default_bounds()
                                                         : fallback_display_area);
    if (auto active = m_platform->active_window()) {
        // An active window known to this application replaces the display's default, state
        // included: next to a maximized window the new one is maximized too.
        if (Window* window = this->window(active->id))
            source = window->platform_window().window_bounds();
    }
    Bounds<Pixels> area = display ? display->bounds() : fallback_display_area;

    Bounds<Pixels> moved = source.bounds;
    moved.origin = moved.origin + Point<Pixels>{cascade_offset, cascade_offset};
    // A window pushed past the right edge returns to the left one and keeps the source's top,
    // unless it also overflows below. On a 1024 by 768 area at the origin, a 600 by 400 source at
    // (500, 100) moves to (525, 125); its right edge would be 1125, so it ends at (0, 100). A
    // source filling the area overflows both ways and ends at (0, 0).
    if (moved.right() > area.right()) {
        moved.origin.x = area.left();
        moved.origin.y = moved.bottom() > area.bottom() ? area.top() : source.bounds.top();
    } else if (moved.bottom() > area.bottom()) {
        moved.origin.x = source.bounds.left();
        moved.origin.y = area.top();
    }
    return WindowBounds{source.kind, moved};
}

void App::add_system_tab(Window& window)
{
    auto& controller = default_global<SystemWindowTabController>();
    PlatformWindow& platform = window.platform_window();
    if (!controller.visible)
        controller.visible = platform.tab_bar_visible();
    auto grouped = platform.tabbed_windows();
    if (!grouped)
        return;
    // Used as it stands only when the platform's group has no entry for this window; otherwise
    // that entry replaces it.
    SystemWindowTab own{SharedString(""), background_executor().now(), window.handle().id, window.handle()};
    for (const auto& tab : *grouped) {
        if (tab.id == own.id)
            own = tab;
    }
    controller.add_tab(std::move(own), *grouped);
}

xstd::Result<WindowHandle> App::open_window(WindowRequest request)
{
    XLOG_DEBUG(app_manager_target, "window_builder={}", request.options);
    // Filled in before the platform call, and the switch on the window's state below relies on it
    // being present.
    if (!request.options.window_bounds)
        request.options.window_bounds = resolve_window_bounds(request.options.display_id);

    WindowHandle handle{m_window_ids->reserve(), request.root_type};
    auto platform_window = m_platform->open_window(handle, request.options);
    if (!platform_window) {
        // The id was taken from the id table; give it back there.
        m_window_ids->free(handle.id);
        return std::unexpected(std::move(platform_window.error()));
    }
    switch (request.options.window_bounds->kind) {
    case WindowBounds::Kind::Maximized:
        (*platform_window)->zoom();
        break;
    case WindowBounds::Kind::Fullscreen:
        (*platform_window)->toggle_fullscreen();
        break;
    case WindowBounds::Kind::Windowed:
        break;
    }

    auto window = std::make_unique<Window>(handle, std::move(*platform_window));
    install_platform_window_callbacks(*window, *this);
    add_system_tab(*window);

    // Names the window as the one being updated while its root is built. It is not in `m_windows`
    // until the end of this function, so looking it up by id gives null during the build and the
    // first draw.
    m_window_update_stack.push_back(handle);
    {
        // Moved into this inner scope so that the builder, with whatever it captured, is destroyed
        // before the window leaves the update stack.
        auto build_root = std::move(request.build_root);
        window->set_root(build_root(*window, *this));
    }
    m_window_update_stack.pop_back();

    window->appearance_changed(*this);
    window->draw(*this);

    // Slots are addressed by id index, which starts at 1. The first window grows an empty table to
    // two slots, and slot 0 stays empty.
    if (handle.id.index >= m_windows.size())
        m_windows.resize(handle.id.index + 1);
    m_windows[handle.id.index] = std::move(window);
    return handle;
}

namespace {

OwnedMenuItem own_menu_item(const MenuItem& item)
{
    OwnedMenuItem owned;
    owned.name = item.name;
    owned.action = item.action;
    owned.system_kind = item.system_kind;
    switch (item.kind) {
    case MenuItem::Kind::Separator:
        owned.kind = OwnedMenuItem::Kind::Separator;
        break;
    case MenuItem::Kind::Submenu:
        owned.kind = OwnedMenuItem::Kind::Submenu;
        // Submenus are copied recursively to any depth; children of other kinds of item are
        // ignored.
        for (const auto& child : item.items)
            owned.items.push_back(own_menu_item(child));
        break;
    case MenuItem::Kind::Action:
        owned.kind = OwnedMenuItem::Kind::Action;
        break;
    case MenuItem::Kind::SystemMenu:
        owned.kind = OwnedMenuItem::Kind::SystemMenu;
        break;
    }
    return owned;
}

} // namespace

void App::set_menus(const std::vector<Menu>& menus)
{
    std::vector<OwnedMenu> owned;
    for (const auto& menu : menus) {
        OwnedMenu copy{menu.name, {}};
        for (const auto& item : menu.items)
            copy.items.push_back(own_menu_item(item));
        owned.push_back(std::move(copy));
    }
    m_platform->set_menus(std::move(owned));
}

// --- platform notifications ---

void App::dispatch_menu_action(const Action& action)
{
    update([&](App& app) {
        TypeId type = action.action_type();
        // Application listeners take precedence: if any exists for this action type, the active
        // window is not asked, even when propagation runs to the end.
        if (!app.m_action_listeners.is_empty(type)) {
            // Any listener can end the dispatch by clearing this flag. The rest are then skipped
            // but stay subscribed, and a stop during capture skips the bubble phase, which visits
            // the listeners in reverse.
            app.m_propagate = true;
            app.m_action_listeners.retain(type, [&](auto& listener) {
                if (app.m_propagate)
                    listener(action, DispatchPhase::Capture, app);
                return true;
            });
            if (app.m_propagate) {
                app.m_action_listeners.retain(
                    type,
                    [&](auto& listener) {
                        if (app.m_propagate)
                            listener(action, DispatchPhase::Bubble, app);
                        return true;
                    },
                    /*reverse=*/true);
            }
            return;
        }
        auto active = app.m_platform->active_window();
        if (!active || !app.window(active->id))
            return;
        // The action is cloned because the deferred callback runs after this lambda has returned,
        // when the platform's reference may no longer be valid.
        app.defer([handle = *active, copy = action.boxed_clone()](App& cx) {
            auto dispatched = cx.update_window(
                handle, [&](Window& window, App& inner) { window.dispatch_action(*copy, inner); });
            log_err(std::move(dispatched));
        });
    });
}

bool App::validate_menu_command(const Action& action)
{
    TypeId type = action.action_type();
    // A command is available if the active window can handle it or an application listener exists,
    // the same two places `dispatch_menu_action` sends it to.
    if (auto active = m_platform->active_window()) {
        if (Window* window = this->window(active->id); window && window->is_action_available(type))
            return true;
    }
    return !m_action_listeners.is_empty(type);
}

void App::will_open_app_menu()
{
    update([](App& app) {
        for (WindowHandle handle : app.windows()) {
            Window* window = app.window(handle.id);
            if (window && window->has_pending_input())
                window->clear_pending_input(app);
        }
    });
}

void App::keyboard_layout_changed()
{
    update([](App& app) {
        // The stored layout is replaced first, so observers already read the new one.
        app.m_keyboard_layout = app.m_platform->keyboard_layout();
        app.m_keyboard_layout_observers.retain(NoKey{}, [&](auto& callback) { return callback(app); });
    });
}

void App::quit()
{
    update([](App& app) {
        std::vector<Task<void>> hooks;
        // Hooks are started while the windows are still open, and removed as they are fetched, so
        // a second `quit` does not run them again.
        for (auto& hook : app.m_quit_observers.remove(NoKey{}))
            hooks.push_back(hook(app));

        // Window-closed observers are not called when quitting.
        for (WindowHandle handle : app.windows())
            app.take_window(handle.id);
        // `take_window` has already freed the ids of windows in the table; this catches ids
        // reserved without one. Freed entries have an even version and are skipped, so no index is
        // put on the free list twice.
        app.m_window_ids->free_all();
        // Releases the entities the windows were holding, so their release listeners run before
        // the wait below.
        app.flush_effects();

        app.m_quitting = true;
        // One limit covers all hooks together. When it runs out, quitting goes on with the
        // unfinished tasks and only an error is logged.
        bool finished = app.m_scheduler->block(std::move(hooks), std::chrono::milliseconds(100));
        if (!finished)
            XLOG_ERROR(app_manager_target, "timed out waiting on app_will_quit");
        app.m_quitting = false;
    });
}

// --- weak handles and logging ---

xstd::Result<std::shared_ptr<App>> ok_or_app_released(std::shared_ptr<App> app)
{
    if (!app)
        return xstd::err("app was released");
    return app;
}

std::shared_ptr<App> WeakApp::upgrade() const
{
    auto app = m_app.lock();
    // For callers that cannot continue without the application. `ok_or_app_released` turns the
    // same case into an error instead.
    if (!app)
        xstd::panic("app was released before async operation completed");
    return app;
}

void log_error_at(const xstd::Error& error, std::source_location at)
{
    // The target is the library the caller belongs to: the folder after
    // "libs/", else the second "/"-separated segment of its path.
    std::string_view path = at.file_name();
    std::string_view target;
    // "libs/rizu/src/app.cpp" gives "rizu", while "src/net/socket.cpp" gives "net". A path without
    // a "/" leaves the target empty.
    if (auto libs = path.find("libs/"); libs != std::string_view::npos) {
        auto rest = path.substr(libs + 5);
        target = rest.substr(0, rest.find('/'));
    } else if (auto first = path.find('/'); first != std::string_view::npos) {
        auto rest = path.substr(first + 1);
        target = rest.substr(0, rest.find('/'));
    }
    // Checked before `debug_string` is called, so a disabled level does not pay for building the
    // text.
    if (!xlog::level_enabled(xlog::Level::Error))
        return;
    xlog::log_message(xlog::Level::Error, target, at, error.debug_string());
}

Task<xstd::Result<void>> AsyncApp::update_at_next_frame(std::move_only_function<void(App&)> f) const
{
    XSTD_CO_BIND(app, ok_or_app_released(m_app.lock()));
    auto [done, ran] = oneshot::channel<Unit>();
    struct Job {
        std::move_only_function<void(App&)> f;
        oneshot::Sender<Unit> done;
    };
    // Shared with the frame's callback, which finds it empty once this task
    // is dropped: `f` may refer to the caller's frame.
    auto job = std::make_shared<std::optional<Job>>(Job{std::move(f), std::move(done)});
    // If `on_next_frame` declines, it destroys this closure, but the job survives through the
    // pointer held here and is run directly below.
    const bool waits = app->on_next_frame([job](App& app) {
        // Emptying the job before the call makes it run at most once. The signal is sent after `f`
        // returns, so the waiting task resumes with the change already made.
        if (auto taken = std::exchange(*job, std::nullopt)) {
            taken->f(app);
            taken->done.send(Unit{});
        }
    });
    // Gives up the strong pointer before the task suspends; held across the wait, it would keep
    // the application alive.
    app.reset();
    if (!waits) {
        auto taken = std::exchange(*job, std::nullopt);
        auto updated = update(std::move(taken->f));
        if (!updated)
            co_return std::unexpected(std::move(updated.error()));
        co_return xstd::Result<void>{};
    }
    // Lives in the coroutine's frame, so dropping the suspended task destroys it and empties the
    // job. The callback still queued for the frame then does nothing.
    struct Forget {
        std::shared_ptr<std::optional<Job>> job;
        ~Forget() { job->reset(); }
    } forget{job};
    auto awaited = std::move(ran);
    auto finished = co_await awaited;
    if (!finished)
        co_return xstd::err("the application closed before the next frame");
    co_return xstd::Result<void>{};
}

} // namespace rizu
