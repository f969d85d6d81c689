/*
 * Builds a window's frames, shows them on a surface and tells observers what changed. A frame
 * request runs the waiting callbacks, rebuilds the scene if the window is dirty, and presents it.
 * Building fills m_next in a prepaint and a paint pass, which can replay recorded ranges of
 * m_rendered instead of running elements again, and then swaps the two frames. Blinking quads and
 * stepped primitives are edited in place in the rendered scene, which needs a present but no
 * rebuild. The services for elements write to m_next, so they belong inside a draw.
 */
#include <rizu/window.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fmt/chrono.h>
#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/text_system/text_system.hpp>
#include <rizu/tooltip.hpp>

#include "window/debug_duration.hpp"
#include "window/view_timers.hpp"

namespace rizu {

namespace {

constexpr const char* tooltip_target = "rizu::window::window::tooltip";
constexpr const char* animation_target = "rizu::window::window::animation";

// Draws into nothing, for platform windows without a surface.
class NullSurface final : public WindowSurface {
public:
    // The request callback is dropped, so this surface asks for no frames.
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)>) override {}
    void draw(const Scene&) override {}
};

Size<AvailableSpace> definite(Size<Pixels> size)
{
    return {AvailableSpace::definite(size.width), AvailableSpace::definite(size.height)};
}

Size<AvailableSpace> min_content()
{
    return {AvailableSpace::min_content(), AvailableSpace::min_content()};
}


// Adds the callback and activates it at once, so it is live by the time the caller holds the
// Subscription.
template <typename Set, typename Callback>
Subscription subscribe(Set& set, Callback callback)
{
    auto [subscription, activate] = set.insert(NoKey{}, std::move(callback));
    activate();
    // A structured binding is not moved from implicitly on return, so the move has to be written
    // out.
    return std::move(subscription);
}

} // namespace

Window::Window(WindowHandle handle, std::unique_ptr<PlatformWindow> platform_window)
    : m_handle(handle), m_platform_window(std::move(platform_window)),
      m_layout_engine(std::make_unique<LayoutEngine>()), m_appearance(m_platform_window->appearance())
{
    // m_surface owns nothing: it points at the platform window when that is itself a surface, and
    // otherwise at m_own_surface.
    m_surface = dynamic_cast<WindowSurface*>(m_platform_window.get());
    if (!m_surface) {
        m_own_surface = std::make_unique<NullSurface>();
        m_surface = m_own_surface.get();
    }
    m_scale_factor = m_platform_window->scale_factor();
    m_viewport_size = m_platform_window->content_size();
    // A provisional start; install_callbacks replaces the tracker with one on the app's clock the
    // first time it runs.
    m_input_rate = std::make_shared<InputRateTracker>(std::chrono::steady_clock::now());
}

Window::~Window()
{
    // The elements hold entities, which must go while the app still stands.
    clear_stale_output();
}

WeakWindow Window::to_async(App& app) const
{
    return WeakWindow(m_handle, app.to_async());
}

void Window::set_surface(std::unique_ptr<WindowSurface> surface, App& app)
{
    // The new surface has no request callback yet, so the callbacks are installed again even if an
    // earlier surface had them.
    m_own_surface = std::move(surface);
    m_surface = m_own_surface.get();
    install_callbacks(app);
}

void Window::set_root_view(AnyView view)
{
    // The entity is kept beside the view because draw_roots also accepts a root entity without a
    // view.
    m_root = view.entity();
    m_root_view = std::move(view);
}

void Window::refresh()
{
    // Ignored in any phase but None, so code called by prepaint, paint or a focus listener cannot
    // dirty the window through here.
    if (m_invalidator->phase() != DrawPhase::None)
        return;
    m_refreshing = true;
    m_invalidator->set_dirty(true);
}

// --- frame requests ---

void Window::install_callbacks(App& app)
{
    m_callbacks_installed = true;
    // The surface keeps the callback, so it gets a weak handle; a strong one would tie the
    // window's lifetime to its own surface.
    WeakWindow weak = to_async(app);
    if (!m_input_rate_started) {
        m_input_rate_started = true;
        m_input_rate = std::make_shared<InputRateTracker>(app.background_executor().now());
    }
    m_surface->on_request_frame([weak](RequestFrameOptions options) {
        // What waits for a frame (a stream's new text) changes things in an
        // update of its own, so that each window it changes is dirty when it
        // decides whether to draw. A frame built since the last request (a
        // key's) shows first, and leaves that to the next frame.
        bool waiting = false;
        bool shows_built = false;
        // The upgraded app lives for this if statement alone, so the strong reference is gone
        // before the updates below start.
        if (const auto app = weak.app().upgrade(); app && app->has_next_frame_callbacks()) {
            waiting = true;
            const Window* window = app->window(weak.handle().id);
            shows_built = window && window->shows_built_frame(options);
        }
        const auto run_waiting = [&] {
            if (auto ran = weak.app().update([](App& app) { app.run_next_frame_callbacks(); }); !ran)
                XLOG_ERROR("rizu::window::window", "{}", ran.error().to_string());
        };
        // The waiting callbacks run on one side of the window's own request: before it when no
        // built frame is waiting to be shown, after it otherwise.
        if (waiting && !shows_built)
            run_waiting();
        auto result = weak.update([&](Window& window, App& app) { window.request_frame(options, app); });
        if (!result)
            XLOG_ERROR("rizu::window::window", "{}", result.error().to_string());
        if (waiting && shows_built)
            run_waiting();
    });
}

void Window::request_frame(RequestFrameOptions options, App& app)
{
    Instant now = app.background_executor().now();
    if (m_surface->frame_throttle_level() >= 2) {
        // At most one frame per 16.667 ms, measured from the last request that
        // went through (measuring from every request would starve a window
        // asked more often than that).
        if (m_last_frame_time && now - *m_last_frame_time < std::chrono::nanoseconds(16'667'000)) {
            // Kept for the next request that goes through: a dropped expose
            // would leave another window's pixels on this one.
            if (options.require_presentation)
                *m_needs_present = true;
            // The dirty flag carries force_render over to the next request that goes through.
            if (options.force_render)
                m_invalidator->set_dirty(true);
            return;
        }
        m_last_frame_time = now;
    }

    // The list is emptied before the callbacks run, so one that asks for another frame lands in
    // the new list and waits for the next request instead of extending this loop.
    auto run_frame_callbacks = [this](App& app) {
        auto callbacks = std::exchange(*m_frame_callbacks, {});
        for (auto& callback : callbacks)
            callback(*this, app);
    };
    if (shows_built_frame(options)) {
        // A frame drawn since the last request (an update between ticks, a
        // keystroke) shows now, not after another draw for the animations:
        // what their callbacks change is drawn when this update ends and
        // shown at the next request.
        present();
        run_frame_callbacks(app);
        m_surface->completed_frame();
        // Checked after the callbacks, since they may have dirtied the window or queued more. The
        // surface hears of it when nothing is left to draw, run or present.
        if (!m_invalidator->is_dirty() && m_frame_callbacks->empty() && !*m_needs_present)
            m_surface->frame_left_nothing_pending();
        return;
    }

    // Callbacks run before the dirty check, so a window they dirty is drawn by this same request.
    run_frame_callbacks(app);

    // Without a draw, a present shows the rendered scene again: when the surface requires it,
    // after blinking or stepped primitives changed in place, or in an active window while input
    // comes at a high rate.
    bool present_wanted = options.require_presentation || *m_needs_present ||
                          (*m_active && m_input_rate->is_high_rate(now));
    if (m_invalidator->is_dirty() || options.force_render) {
        // Building the scene, as at the end of an update; the present
        // reports its own duration.
        if (frame_profiling_enabled()) {
            auto start = std::chrono::steady_clock::now();
            draw(app);
            auto elapsed = std::chrono::steady_clock::now() - start;
            std::fprintf(stderr, "frame duration: %s\n", debug_duration(elapsed).c_str());
        } else {
            draw(app);
        }
        present();
    } else if (present_wanted) {
        present();
    }
    m_surface->completed_frame();
    if (!m_invalidator->is_dirty() && m_frame_callbacks->empty() && !*m_needs_present)
        m_surface->frame_left_nothing_pending();
}

void Window::note_view_render(EntityId view)
{
    // The list covers one draw: draw empties it before the roots are built.
    m_views_rendered.push_back(view);
    note_view_rendered(*this, view);
}

bool Window::builds_at_frame_requests() const { return m_surface && m_surface->builds_at_frame_requests(); }

bool Window::take_draw_at_update_end()
{
    // The exchange stands left of the || so that m_input_to_show is cleared on each call, whatever
    // the surface answers. With a surface that builds at frame requests, just that flag makes the
    // end of an update draw.
    return std::exchange(m_input_to_show, false) || !m_surface->builds_at_frame_requests();
}

void Window::present()
{
    // Rasterising and showing the scene, apart from building it.
    if (frame_profiling_enabled()) {
        const auto start = std::chrono::steady_clock::now();
        m_surface->draw(m_rendered->scene);
        std::fprintf(stderr, "present duration: %s\n",
                     debug_duration(std::chrono::steady_clock::now() - start).c_str());
    } else {
        m_surface->draw(m_rendered->scene);
    }
    *m_needs_present = false;
    // A draw may have left the old frame and the element arena to be cleared. Doing it after the
    // surface has drawn does not delay the picture.
    clear_stale_output();
}

void Window::on_next_frame(FrameCallback callback)
{
    m_frame_callbacks->push_back(std::move(callback));
}

// Notifies the view on top of m_rendered_views at the next frame request. An empty stack means
// there is no view to wake, hence the panic.
void Window::request_animation_frame()
{
    if (m_rendered_views.empty())
        xstd::panic("request_animation_frame outside drawing");
    EntityId view = m_rendered_views.back();
    XLOG_DEBUG(animation_target, "entity_id={}", view.as_u64());
    on_next_frame([view](Window&, App& app) { app.notify(view); });
}

namespace {

// Waits out the delay, then runs fire in an app update at the start of a frame. A coroutine keeps
// its parameters in its own frame, so fire, captured by reference below, lives through both
// awaits.
Task<void> notify_after(AsyncApp async, Duration delay, std::function<void(App&)> fire)
{
    co_await async.background_executor().timer(delay);
    // At the start of the frame that shows it: until then a key typed
    // meanwhile finds the window clean.
    auto at_frame = async.update_at_next_frame([&](App& app) { fire(app); });
    auto notified = co_await at_frame;
    if (!notified)
        XLOG_ERROR(animation_target, "{}", notified.error().to_string());
}

// Makes check the current one and restores the previous on leaving, so scopes can nest and a null
// check hides an outer one. A copy would restore twice, hence no copying.
class ViewTimerCheckScope {
public:
    explicit ViewTimerCheckScope(ViewTimerCheck* check)
        : m_previous(std::exchange(current_view_timer_check(), check))
    {
    }
    ~ViewTimerCheckScope() { current_view_timer_check() = m_previous; }
    ViewTimerCheckScope(const ViewTimerCheckScope&) = delete;
    ViewTimerCheckScope& operator=(const ViewTimerCheckScope&) = delete;

private:
    ViewTimerCheck* m_previous;
};

} // namespace

// Returned by reference so that the scope can replace it. There is one pointer for the whole
// process, which is why a window compares check->window with itself before using it.
ViewTimerCheck*& current_view_timer_check()
{
    static ViewTimerCheck* check = nullptr;
    return check;
}

// Wakes the view being rendered once the delay has passed. m_animation_timers holds one due time
// per view, and the running task compares it with its own copy on firing. An overtaken timer
// therefore needs no cancelling: it finds another due time, or none, and does nothing.
void Window::request_animation_frame_after(Duration delay, App& app)
{
    if (m_rendered_views.empty())
        xstd::panic("request_animation_frame outside drawing");
    const EntityId view = m_rendered_views.back();
    const Instant now = app.background_executor().now();
    const Instant due = now + delay;
    // Overdue entries are swept out once the map has grown past 64, so that leftovers do not pile
    // up.
    if (m_animation_timers.size() > 64)
        absl::erase_if(m_animation_timers, [&](const auto& entry) { return entry.second <= now; });
    auto [it, inserted] = m_animation_timers.try_emplace(view, due);
    // draw drops the timer of a view that rendered without asking again, so the asking is noted
    // even when the timer already held is kept below.
    if (ViewTimerCheck* check = current_view_timer_check(); check && check->window == this)
        check->asked.insert(view);
    if (!inserted) {
        // With a timer held for 100 ms from now, asking for 300 ms keeps it and asking for 50 ms
        // replaces it. A held time that has already passed is replaced too.
        if (it->second > now && it->second <= due)
            return;
        it->second = due;
    }
    XLOG_DEBUG(animation_target, "entity_id={} after={}", view.as_u64(), debug_duration(delay));
    // Only the latest timer of a view still held when it fires wakes the view.
    auto fire = [window = m_handle.id, view, due](App& app) {
        // Looked up by id, since the window may be closed while the timer runs.
        Window* w = app.window(window);
        if (!w)
            return;
        auto held = w->m_animation_timers.find(view);
        if (held == w->m_animation_timers.end() || held->second != due)
            return;
        w->m_animation_timers.erase(held);
        app.notify(view);
    };
    app.spawn([&](AsyncApp async) { return notify_after(std::move(async), delay, std::move(fire)); }).detach();
}

namespace {

// Hides a quad by making its fill and border transparent and shows it by copying both from the
// record. Bounds and order are untouched, so the quad keeps its place in the scene.
void show_blinking_quad(const BlinkingQuad& blinking, Quad& quad)
{
    quad.fill = blinking.shown ? blinking.quad.fill : Fill::solid(Hsla{0, 0, 0, 0});
    quad.border_color = blinking.shown ? blinking.quad.border_color : Hsla{0, 0, 0, 0};
}

// The scene moved its quads when it sorted them: find each blinking quad by
// what it looks like, then show it as it is now.
void place_blinking_quads(Frame& frame)
{
    auto& quads = frame.scene.quads_in_place();
    for (BlinkingQuad& blinking : frame.blinking_quads) {
        blinking.index.reset();
        for (std::size_t i = 0; i < quads.size(); ++i) {
            const Quad& q = quads[i];
            // Fill is compared byte for byte and the first match wins. A quad that is not found
            // leaves the index empty, and show_blinking_quads then passes over it.
            if (q.bounds == blinking.quad.bounds && std::memcmp(&q.fill, &blinking.quad.fill, sizeof(Fill)) == 0) {
                blinking.index = i;
                break;
            }
        }
        if (!blinking.index)
            continue;
        // Asked anew because a quad replayed from the last frame comes in as shown, whatever its
        // state was there.
        blinking.shown = (*blinking.visible)();
        show_blinking_quad(blinking, quads[*blinking.index]);
    }
}

} // namespace

void Window::paint_blinking_quad(const QuadRequest& request, std::function<bool()> visible)
{
    const std::size_t before = m_next->scene.quads().size();
    paint_context().paint_quad(request);
    // Clipped away: nothing to blink.
    if (m_next->scene.quads().size() == before)
        return;
    // The record copies the quad as the scene took it, which is what place_blinking_quads searches
    // for. The callback sits behind a shared pointer so that reuse_paint can pass it to the next
    // frame.
    m_next->blinking_quads.push_back(BlinkingQuad{
        m_next->scene.quads().back(), std::make_shared<const std::function<bool()>>(std::move(visible)), true, {}});
}

// Asks each placed quad's callback and edits the rendered scene where the answer changed. The
// result tells whether something did; m_needs_present then makes the next request that goes
// through present it.
bool Window::show_blinking_quads()
{
    bool changed = false;
    auto& quads = m_rendered->scene.quads_in_place();
    for (BlinkingQuad& blinking : m_rendered->blinking_quads) {
        if (!blinking.index || *blinking.index >= quads.size())
            continue;
        const bool shown = (*blinking.visible)();
        if (shown == blinking.shown)
            continue;
        blinking.shown = shown;
        show_blinking_quad(blinking, quads[*blinking.index]);
        changed = true;
    }
    if (changed)
        *m_needs_present = true;
    return changed;
}

// --- stepped pictures ---

StepClock StepClock::on_tick(Instant now, Duration step, std::uint32_t steps)
{
    // A step of zero would make the remainder below divide by zero, so it is raised to one unit at
    // least.
    step = std::max(step, Duration(1));
    const auto since = std::chrono::duration_cast<Duration>(now.time_since_epoch());
    // The start is rounded down to a multiple of the step since the epoch, so clocks with the same
    // step tick together whenever they were made: 1050 ms with a step of 100 ms gives 1000 ms.
    return StepClock{Instant(std::chrono::duration_cast<Instant::duration>(since - since % step)), step,
                     std::max(steps, 1u)};
}

// Whole steps since the start, wrapped round the count. With 4 steps of 100 ms, 250 ms after the
// start gives 2 and 450 ms gives 4 % 4 = 0.
std::uint32_t StepClock::at(Instant now) const
{
    if (now <= start || steps == 0)
        return 0;
    return static_cast<std::uint32_t>(((now - start) / step) % steps);
}

// The first tick strictly after now: with a step of 100 ms, both 200 ms and 250 ms after the start
// give 300 ms. Were now itself returned, schedule_step_tick would set a timer with no delay.
Instant StepClock::next_tick(Instant now) const
{
    if (now < start)
        return start;
    return start + ((now - start) / step + 1) * step;
}

// Runs paint, then records copies of the quads and sprites it added, found by comparing list sizes
// before and after. All of it enters the scene whatever step is due; place_steps later switches
// away the rest. Other kinds of primitive are not recorded, so steps do not affect them.
void Window::paint_step(const StepClock& clock, std::uint32_t step, absl::FunctionRef<void()> paint)
{
    const Scene& scene = m_next->scene;
    const std::size_t quads = scene.quads().size();
    const std::size_t monochrome = scene.monochrome_sprites().size();
    const std::size_t polychrome = scene.polychrome_sprites().size();
    paint();
    // Until the scene is finished its lists hold primitives as they were painted.
    for (std::size_t i = quads; i < scene.quads().size(); ++i)
        m_next->stepped.push_back(SteppedPrimitive{clock, step, scene.quads()[i], true, {}});
    for (std::size_t i = monochrome; i < scene.monochrome_sprites().size(); ++i)
        m_next->stepped.push_back(SteppedPrimitive{clock, step, scene.monochrome_sprites()[i], true, {}});
    for (std::size_t i = polychrome; i < scene.polychrome_sprites().size(); ++i)
        m_next->stepped.push_back(SteppedPrimitive{clock, step, scene.polychrome_sprites()[i], true, {}});
}

namespace {

// Finishing the scene may give a primitive another draw order, so the copy takes over the finished
// one's order before the bytes are compared.
template <typename P>
bool same_but_order(const P& painted, const P& finished)
{
    P copy = painted;
    copy.order = finished.order;
    return std::memcmp(&copy, &finished, sizeof(P)) == 0;
}

// `primitive` as shown (as painted, at its place in the draw order) or
// switched away: a size of nothing draws nothing.
template <typename P>
void show_stepped(const SteppedPrimitive& stepped, P& primitive)
{
    // The whole painted record is written back and just the order kept, so a primitive whose size
    // was zeroed regains it when its step comes round.
    const DrawOrder order = primitive.order;
    primitive = std::get<P>(stepped.record);
    primitive.order = order;
    if (!stepped.shown)
        primitive.bounds.size = {ScaledPixels(0), ScaledPixels(0)};
}

// An empty index means the primitive was not found in the finished scene; such a record is passed
// over.
template <typename P>
void show_stepped_in(SteppedPrimitive& stepped, std::vector<P>& list)
{
    if (stepped.index && *stepped.index < list.size())
        show_stepped(stepped, list[*stepped.index]);
}

void show_stepped_in(SteppedPrimitive& stepped, Scene& scene)
{
    std::visit(
        [&](const auto& record) {
            using P = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<P, Quad>)
                show_stepped_in(stepped, scene.quads_in_place());
            else if constexpr (std::is_same_v<P, MonochromeSprite>)
                show_stepped_in(stepped, scene.monochrome_sprites_in_place());
            else
                show_stepped_in(stepped, scene.polychrome_sprites_in_place());
        },
        stepped.record);
}

// The scene moved and reordered its primitives when it was finished: each
// stepped one is found again by what it looks like, then shown or switched
// away for the step of `now`.
void place_steps(Frame& frame, Instant now)
{
    if (frame.stepped.empty())
        return;
    // Places the records of one type in the list of that type; kind is passed for its type alone.
    const auto find = [&](auto& list, auto kind) {
        using P = std::decay_t<decltype(kind)>;
        // Counts the records still to be placed, so the scan can stop at the last one instead of
        // running through the whole list.
        std::size_t left = 0;
        for (const SteppedPrimitive& s : frame.stepped)
            left += std::holds_alternative<P>(s.record) ? 1 : 0;
        for (std::size_t i = 0; i < list.size() && left > 0; ++i) {
            for (SteppedPrimitive& s : frame.stepped) {
                const P* painted = std::get_if<P>(&s.record);
                // A record with an index is already placed, so two identical primitives claim two
                // places instead of sharing one. The bounds are a cheap test before the byte
                // comparison.
                if (!painted || s.index || !(painted->bounds == list[i].bounds) || !same_but_order(*painted, list[i]))
                    continue;
                s.index = i;
                --left;
                break;
            }
        }
    };
    find(frame.scene.quads_in_place(), Quad{});
    find(frame.scene.monochrome_sprites_in_place(), MonochromeSprite{});
    find(frame.scene.polychrome_sprites_in_place(), PolychromeSprite{});
    for (SteppedPrimitive& s : frame.stepped) {
        // The finished scene holds the primitives as painted, so just those not due have to be
        // changed.
        s.shown = s.step == s.clock.at(now);
        if (!s.shown)
            show_stepped_in(s, frame.scene);
    }
}

} // namespace

// Brings the rendered scene to the step due at now, writing the primitives whose state changed, so
// an animated picture costs a present but no draw.
bool Window::show_steps(Instant now)
{
    bool changed = false;
    for (SteppedPrimitive& s : m_rendered->stepped) {
        const bool shown = s.step == s.clock.at(now);
        if (!s.index || shown == s.shown)
            continue;
        s.shown = shown;
        show_stepped_in(s, m_rendered->scene);
        changed = true;
    }
    if (changed)
        *m_needs_present = true;
    return changed;
}

// Keeps one timer for the window, set to the earliest next tick among its stepped primitives:
// ticks at 40 ms and 100 ms give 40 ms. On firing it shows the steps and schedules again, until
// the rendered frame has no stepped primitives.
void Window::schedule_step_tick(App& app)
{
    if (m_rendered->stepped.empty())
        return;
    const Instant now = app.background_executor().now();
    Instant due = Instant::max();
    for (const SteppedPrimitive& s : m_rendered->stepped)
        due = std::min(due, s.clock.next_tick(now));
    // A timer for an earlier or the same tick stands for this one.
    if (m_step_tick && *m_step_tick > now && *m_step_tick <= due)
        return;
    m_step_tick = due;
    // At the start of the frame that shows it, as an animation's step.
    auto tick = [window = m_handle.id, due](App& app) {
        Window* w = app.window(window);
        // An earlier tick scheduled meanwhile has replaced m_step_tick, and the older task stops
        // here.
        if (!w || w->m_step_tick != due)
            return;
        w->m_step_tick.reset();
        w->show_steps(app.background_executor().now());
        w->schedule_step_tick(app);
    };
    app.spawn([&](AsyncApp async) { return notify_after(std::move(async), due - now, std::move(tick)); }).detach();
}

// --- activation and bounds ---

void Window::set_active(bool active, App& app)
{
    *m_active = active;
    // Keys pressed or released while another window had the keyboard.
    m_modifiers = m_platform_window->modifiers();
    m_capslock = m_platform_window->capslock();
    // The observers run after the active flag and the keyboard state are brought up to date. The
    // bool each one returns goes back to retain.
    m_activation_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
    bounds_changed(app);
    refresh();
}

void Window::bounds_changed(App& app)
{
    // Read again before the observers run, so that they see the new scale and size.
    m_scale_factor = m_platform_window->scale_factor();
    m_viewport_size = m_platform_window->content_size();
    refresh();
    m_bounds_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
}

Subscription Window::observe_activation(std::move_only_function<bool(Window&, App&)> callback)
{
    return subscribe(m_activation_observers, std::move(callback));
}

Subscription Window::observe_bounds(std::move_only_function<bool(Window&, App&)> callback)
{
    return subscribe(m_bounds_observers, std::move(callback));
}

void Window::set_mouse_position(Point<Pixels> position)
{
    m_mouse_position = position;
    // Tested against the rendered frame; draw_roots tests again once the new frame has its
    // hitboxes.
    m_mouse_hit_test = hit_test(m_rendered->hitboxes, position);
}

// --- the frame cycle ---

void Window::mark_view_dirty(EntityId view)
{
    for (EntityId id : m_rendered->dispatch_tree.view_path(view)) {
        // An id already in the set ends the walk, since the walk that put it there has dealt with
        // the rest of the path.
        if (!m_dirty_views.insert(id).second)
            break;
    }
}

// The text system is made at the first draw after the app has one and is then kept. The paint
// context is made anew for each draw, because it belongs to m_next's scene and to the current
// size, scale and rem size.
void Window::begin_frame_contexts(App& app)
{
    if (!m_callbacks_installed)
        install_callbacks(app);
    if (!m_text_system && app.text_system())
        m_text_system = std::make_unique<WindowTextSystem>(app.text_system());
    m_paint.emplace(m_next->scene, m_viewport_size, m_scale_factor, m_rem_size);
}

// Does the cleanup that draw put off. The exchange turns a second call into nothing, so present,
// the next draw and the destructor can all call it.
void Window::clear_stale_output()
{
    if (!std::exchange(m_stale_output, false))
        return;
    m_next->clear();
    clear_element_arena();
}

// Builds a frame into m_next and makes it m_rendered, leaving m_needs_present set because nothing
// is shown yet. The order matters: stale output goes first, dirty views are gathered before the
// roots are built, and the frame is finished before the swap.
void Window::draw(App& app)
{
    clear_stale_output();
    begin_frame_contexts(app);
    m_draw_began = app.background_executor().now();

    m_views_rendered.clear();
    // m_notified was emptied by the last draw, so the swap leaves the invalidator an empty set for
    // what is notified during this one.
    m_invalidator->swap_dirty_views(m_notified);
    for (EntityId view : m_notified)
        mark_view_dirty(view);
    // In the second pass the views that asked for it are marked dirty, so that their output from
    // the first pass is not replayed.
    if (m_drawing_again) {
        for (EntityId view : m_laid_out_again)
            mark_view_dirty(view);
        m_laid_out_again.clear();
    }

    app.entities().clear_accessed();
    // Cleared before the roots are built and not again afterwards, so a change flagged during the
    // build still leads to another frame.
    m_invalidator->set_dirty(false);
    m_requested_autoscroll.reset();
    m_requested_scroll_shift = 0;

    m_input_handler_hole.reset();
    // The last frame's final handler was moved to the surface. It returns to the end of its list
    // because the paint ranges recorded in that frame count it.
    if (auto handler = m_surface->take_input_handler()) {
        m_rendered->input_handlers.push_back(std::move(handler));
    } else if (m_rendered->input_handlers.size() < m_rendered_input_handlers) {
        // The handler is out of the surface (being called, or dropped by a
        // surface that keeps none): its place stays empty and is not replayed.
        m_input_handler_hole = m_rendered->input_handlers.size();
        // With 3 handlers painted, 2 stayed in the list. If the surface returns none, the hole is
        // index 2, and this empty entry brings the length back to 3 for the range checks.
        m_rendered->input_handlers.emplace_back();
    }

    {
        // Only timers held before this draw can have been left behind.
        std::optional<ViewTimerCheck> timers;
        if (!m_animation_timers.empty())
            timers.emplace(ViewTimerCheck{this, {}, {}});
        {
            ViewTimerCheckScope scope(timers ? &*timers : nullptr);
            draw_roots(app);
        }
        if (timers) {
            // A view that rendered without asking for its timer again no longer wants it. Erasing
            // the entry is enough, as the task finds nothing held when it fires.
            for (EntityId view : timers->rendered) {
                if (!timers->asked.contains(view))
                    m_animation_timers.erase(view);
            }
        }
    }

    m_dirty_views.clear();
    m_notified.clear();
    m_next->window_active = *m_active;

    m_input_handler_hole.reset();
    // Counted before the last handler is moved out, so that the next draw can tell whether the
    // surface gave it back.
    m_rendered_input_handlers = m_next->input_handlers.size();
    if (!m_next->input_handlers.empty()) {
        // The last handler painted goes to the surface; the others stay in the frame, where
        // reuse_paint can find them.
        auto handler = std::move(m_next->input_handlers.back());
        m_next->input_handlers.pop_back();
        if (!handler)
            xstd::panic("input handler entry is empty");
        m_surface->set_input_handler(std::move(handler));
    }

    if (!m_layout_engine)
        xstd::panic("layout engine must be present");
    // Layouts last for one draw, so a LayoutId must not be kept for the next.
    m_layout_engine->clear();
    if (m_text_system) {
        m_text_system->line_box_cache().finish_frame();
        // Text left for later frames is shaped in the next one: every view
        // is laid out again, its shaped pieces found in the cache.
        if (m_text_system->line_box_cache().deferred())
            on_next_frame([](Window& window, App&) { window.refresh(); });
    }

    // Comes before the swap, because it moves element states out of the old frame while that is
    // still m_rendered.
    finish_frame();

    m_invalidator->set_phase(DrawPhase::Focus);
    auto previous_path = m_rendered->focus_path();
    bool previous_active = m_rendered->window_active;
    std::swap(m_rendered, m_next);
    // Clearing the old frame and this one's elements takes a fifth of a
    // small frame's build: where a present follows, it comes after the
    // frame is shown, not between a key and its glyph.
    const bool clear_later = m_surface->builds_at_frame_requests();
    if (!clear_later)
        m_next->clear();
    // The context was made for the scene that has just become the rendered one, and nothing more
    // may be painted there.
    m_paint.reset();
    notify_focus_changes(previous_path, previous_active, app);

    // Taken after the focus listeners have run, so what they read counts as well.
    EntityIdSet accessed = app.entities().take_accessed();
    app.register_window_entities(m_handle.id, m_invalidator, std::move(accessed));

    reset_cursor();
    m_refreshing = false;
    m_invalidator->set_phase(DrawPhase::None);
    *m_needs_present = true;
    ++m_frame_count;
    // Nothing of this frame's elements may be touched after the draw.
    if (clear_later)
        m_stale_output = true;
    else
        clear_element_arena();

    schedule_step_tick(app);

    // Built again at once, so that no frame shows a view at its old size.
    if (!m_laid_out_again.empty() && !m_drawing_again) {
        // While this is set lay_out_again refuses, so the recursion goes one level deep even if a
        // view keeps asking.
        m_drawing_again = true;
        draw(app);
        m_drawing_again = false;
    }
}

// Returns false in the second pass of a draw, which tells the caller that no further pass will
// follow.
bool Window::lay_out_again(EntityId view)
{
    if (m_drawing_again)
        return false;
    m_laid_out_again.push_back(view);
    return true;
}

// Prepaints and then paints in one order: the root, the deferred draws by priority, and last an
// overlay. Prepaint is complete before painting starts, so the hit test in between knows all the
// frame's hitboxes.
void Window::draw_roots(App& app)
{
    m_invalidator->set_phase(DrawPhase::Prepaint);
    m_tooltip_bounds.reset();

    if (!m_root_view) {
        // A root entity without a view draws nothing but is still read.
        if (!m_root)
            xstd::panic("root view should not be empty");
        app.entities().read_any(m_root->entity_id(), m_root->entity_type());
        if (m_render)
            m_render(*this, app);
        m_invalidator->set_phase(DrawPhase::Paint);
        return;
    }

    AnyElement root = m_root_view->into_any_element();
    root.prepaint_as_root({}, definite(m_viewport_size), *this, app);

    absl::InlinedVector<std::size_t, 8> order(m_next->deferred_draws.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort works on indices and leaves the records in place. Equal priorities keep the order
    // they were deferred in: priorities 1, 0, 1 give the indices 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_next->deferred_draws[a].priority < m_next->deferred_draws[b].priority;
    });
    prepaint_deferred_draws(order, app);

    std::optional<AnyElement> overlay;
    // At most one overlay is drawn: a prompt comes before a drag, and a tooltip is tried when
    // there is neither.
    if (m_prompt) {
        AnyView prompt = *m_prompt;
        AnyElement element = prompt.into_any_element();
        element.prepaint_as_root({}, definite(m_viewport_size), *this, app);
        overlay = element;
    } else if (m_active_drag) {
        ActiveDrag drag = *m_active_drag;
        AnyElement element = drag.view.into_any_element();
        element.measure(min_content(), *this, app);
        // With the pointer at (100, 80) and a cursor offset of (10, 5) the view starts at (90,
        // 75), so the pointer stays over the same point of it.
        element.prepaint_at(m_mouse_position - drag.cursor_offset, *this, app);
        overlay = element;
    } else {
        overlay = prepaint_tooltip(app);
    }

    // Must precede painting, so that hover questions asked there are answered for the new
    // hitboxes. reset_cursor relies on it too.
    m_mouse_hit_test = hit_test(m_next->hitboxes, m_mouse_position);

    m_invalidator->set_phase(DrawPhase::Paint);
    root.paint(*this, app);
    paint_deferred_draws(order, app);
    if (overlay)
        overlay->paint(*this, app);
}

// Runs after the root is done, when the stacks no longer hold the context of the deferring
// element, so what defer_draw saved is put back for each record.
void Window::prepaint_deferred_draws(const absl::InlinedVector<std::size_t, 8>& order, App& app)
{
    if (!m_element_ids.empty())
        xstd::panic("assertion failed: element id stack is empty");
    // The list is taken out so that a draw deferred from inside this loop lands in the emptied one
    // and is caught by the panic below.
    auto draws = std::exchange(m_next->deferred_draws, {});
    for (std::size_t index : order) {
        DeferredDraw& draw = draws[index];
        m_element_ids = draw.element_id_stack;
        m_paint->set_text_style_stack(draw.text_style_stack);
        m_next->dispatch_tree.set_active_node(draw.parent_node);
        PrepaintIndex start = prepaint_index();
        if (draw.element) {
            push_rendered_view(draw.current_view);
            m_paint->push_rem_size(draw.rem_size);
            m_paint->with_content_mask(draw.content_mask, [&] {
                with_absolute_element_offset(draw.absolute_offset, [&] { (void)draw.element->prepaint(*this, app); });
            });
            m_paint->pop_rem_size();
            pop_rendered_view();
        } else {
            // A record without an element was copied by reuse_prepaint, and its range still counts
            // in m_rendered.
            reuse_prepaint(draw.prepaint_range);
        }
        // From here the range counts in this frame, which is what the next draw needs to replay
        // it.
        draw.prepaint_range = {start, prepaint_index()};
    }
    if (!m_next->deferred_draws.empty())
        xstd::panic("cannot call defer_draw during deferred drawing");
    // The records return at their original indices, so the same order serves paint_deferred_draws.
    m_next->deferred_draws = std::move(draws);
    m_element_ids.clear();
    m_paint->set_text_style_stack({});
}

// The paint counterpart of prepaint_deferred_draws. Each paint range is overwritten with this
// frame's indices after reuse_paint has read the old one.
void Window::paint_deferred_draws(const absl::InlinedVector<std::size_t, 8>& order, App& app)
{
    if (!m_element_ids.empty())
        xstd::panic("assertion failed: element id stack is empty");
    auto draws = std::exchange(m_next->deferred_draws, {});
    for (std::size_t index : order) {
        DeferredDraw& draw = draws[index];
        m_element_ids = draw.element_id_stack;
        m_next->dispatch_tree.set_active_node(draw.parent_node);
        PaintIndex start = paint_index();
        if (draw.element) {
            push_rendered_view(draw.current_view);
            m_paint->push_rem_size(draw.rem_size);
            m_paint->with_content_mask(draw.content_mask, [&] { draw.element->paint(*this, app); });
            m_paint->pop_rem_size();
            pop_rendered_view();
            // The frame's records keep no handle into the arena past the frame.
            draw.element.reset();
        } else {
            reuse_paint(draw.paint_range);
        }
        draw.paint_range = {start, paint_index()};
    }
    m_next->deferred_draws = std::move(draws);
    m_element_ids.clear();
}

// Tries the requests from the newest back and prepaints the first one that has no check or whose
// check accepts the placed bounds.
std::optional<AnyElement> Window::prepaint_tooltip(App& app)
{
    auto& requests = m_next->tooltip_requests;
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0, and
    // an empty list ends at once.
    for (std::size_t i = requests.size(); i-- > 0;) {
        // reuse_prepaint moves requests out and leaves empty entries, so a range replayed twice
        // would bring one here.
        if (!requests[i]) {
            XLOG_ERROR(tooltip_target, "Unexpectedly absent TooltipRequest");
            continue;
        }
        TooltipRequest request = *requests[i];
        AnyElement element = request.tooltip.view.into_any_element();
        Size<Pixels> size = element.measure(min_content(), *this, app);
        Bounds<Pixels> bounds = place_tooltip(request.tooltip.mouse_position, size, m_viewport_size);
        if (request.tooltip.check && !(*request.tooltip.check)(bounds, *this, app))
            continue;
        element.prepaint_at(bounds.origin, *this, app);
        m_tooltip_bounds = TooltipBounds{request.id, bounds};
        return element;
    }
    return std::nullopt;
}

void Window::finish_frame()
{
    // Element states used through reused output come over from the rendered frame.
    for (const ElementStateKey& key : m_next->accessed_element_states) {
        // A state its element has already taken this frame is gone from m_rendered, so the
        // extraction comes up empty and the entry in m_next is not overwritten.
        auto node = m_rendered->element_states.extract(key);
        if (!node.empty())
            m_next->element_states.insert_or_assign(std::move(node.key()), std::move(node.mapped()));
    }
    // The primitives have their final places once the scene is finished, so the indices of
    // blinking and stepped ones are looked up after it.
    m_next->scene.finish();
    place_blinking_quads(*m_next);
    place_steps(*m_next, m_draw_began);
    // When a selector was logged twice, the later bounds win.
    for (const auto& [selector, bounds] : m_next->debug_bounds_log)
        m_next->debug_bounds.insert_or_assign(selector, bounds);
}

// Compares the frame before the swap with the one now rendered. An inactive window counts as
// having no focus: deactivating it with an unchanged path gives an event with the previous path
// filled in and the current one empty.
void Window::notify_focus_changes(const absl::InlinedVector<FocusId, 8>& previous_path, bool previous_active,
                                  App& app)
{
    auto current_path = m_rendered->focus_path();
    bool current_active = m_rendered->window_active;
    if (previous_path == current_path && previous_active == current_active)
        return;
    // Looks at the paths alone, so deactivating a window does not by itself count as losing focus.
    if (!previous_path.empty() && current_path.empty())
        m_focus_lost_listeners.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
    WindowFocusEvent event;
    if (previous_active)
        event.previous_focus_path = previous_path;
    if (current_active)
        event.current_focus_path = current_path;
    m_focus_listeners.retain(NoKey{}, [&](auto& callback) { return callback(event, *this, app); });
}

// Searches the requests from the last back. One without a hitbox ends the search and wins even
// over a hovered one already found; otherwise the last hovered one is used, or the arrow. While
// the window is not hovered the cursor is left alone.
void Window::reset_cursor()
{
    if (!*m_hovered)
        return;
    std::optional<CursorStyle> chosen;
    const auto& requests = m_rendered->cursor_styles;
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (!it->hitbox) {
            chosen = it->style;
            break;
        }
        if (!chosen && it->hitbox->is_hovered(*this))
            chosen = it->style;
    }
    m_surface->set_cursor_style(chosen.value_or(CursorStyle::Arrow));
}

// --- services for elements ---

LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children)
{
    return m_layout_engine->request_layout(style, m_paint->rem_size(), m_scale_factor, children);
}

LayoutId Window::request_measured_layout(const Style& style, MeasureCallback measure)
{
    return m_layout_engine->request_measured_layout(style, m_paint->rem_size(), m_scale_factor,
                                                    std::move(measure));
}

void Window::compute_layout(LayoutId id, Size<AvailableSpace> available, App& app)
{
    with_stack_guard([&] { m_layout_engine->compute_layout(id, available, m_scale_factor, *this, app); });
}

Bounds<Pixels> Window::layout_bounds(LayoutId id)
{
    // The engine's bounds lack the current element offset: an origin of (10, 20) with an offset of
    // (0, -5) becomes (10, 15).
    Bounds<Pixels> bounds = m_layout_engine->layout_bounds(id, m_scale_factor);
    bounds.origin = bounds.origin + element_offset();
    return bounds;
}

WindowTextSystem& Window::text_system()
{
    if (!m_text_system)
        xstd::panic("the window has no text system");
    return *m_text_system;
}

Hitbox Window::insert_hitbox(Bounds<Pixels> bounds, HitboxBehavior behavior)
{
    // Transformations are built in device pixels; hit tests run in logical ones.
    TransformationMatrix transform = m_paint->transformation();
    // At scale 2 a translation of 30 becomes 15. Scale 1 needs no change, and 0 cannot be divided
    // by.
    if (m_scale_factor != 0 && m_scale_factor != 1) {
        transform.translation[0] /= m_scale_factor;
        transform.translation[1] /= m_scale_factor;
    }
    // Ids count on across frames, so a new hitbox does not get the id of an earlier one; replayed
    // hitboxes keep theirs.
    Hitbox hitbox{HitboxId{++m_next_hitbox}, bounds, transform, m_paint->content_mask(), behavior};
    m_next->hitboxes.push_back(hitbox);
    return hitbox;
}

void Window::set_cursor_style(CursorStyle style, std::optional<HitboxId> hitbox)
{
    m_next->cursor_styles.push_back({hitbox, style});
}

std::optional<WindowControlArea> Window::hit_test_window_control() const
{
    // If several areas lie under the pointer, the first in the list wins.
    for (const auto& [area, id] : m_rendered->window_control_hitboxes) {
        if (std::find(m_mouse_hit_test.ids.begin(), m_mouse_hit_test.ids.end(), id) != m_mouse_hit_test.ids.end())
            return area;
    }
    return std::nullopt;
}

void Window::on_mouse_event(MouseListener listener)
{
    m_next->mouse_listeners.emplace_back(std::move(listener));
}

void Window::handle_input(std::unique_ptr<PlatformInputHandler> handler)
{
    m_next->input_handlers.push_back(std::move(handler));
}

void Window::update_ime_position(Bounds<Pixels> caret)
{
    if (caret == m_ime_caret)
        return;
    m_ime_caret = caret;
    m_platform_window->update_ime_position(caret);
}

// Saves the context the element has here, because it is prepainted and painted later, from outside
// the element that defers it. The parent node falls back to 0 when no node is active.
void Window::defer_draw(AnyElement element, Point<Pixels> absolute_offset, std::uint32_t priority)
{
    DeferredDraw draw;
    draw.current_view = current_view().value_or(EntityId{});
    draw.priority = priority;
    draw.parent_node = m_next->dispatch_tree.active_node().value_or(0);
    draw.element_id_stack = m_element_ids;
    draw.text_style_stack = m_paint->text_style_stack();
    if (!m_paint->content_mask_stack().empty())
        draw.content_mask = m_paint->content_mask();
    draw.rem_size = m_paint->rem_size();
    draw.absolute_offset = absolute_offset;
    draw.element = std::move(element);
    m_next->deferred_draws.push_back(std::move(draw));
}

TooltipId Window::set_tooltip(ShownTooltip tooltip)
{
    TooltipId id = ++m_next_tooltip;
    m_next->tooltip_requests.push_back(TooltipRequest{id, std::move(tooltip)});
    return id;
}

// --- output reuse ---

PrepaintIndex Window::prepaint_index()
{
    // List lengths in the frame being built. Taken before and after an element, they bound its
    // output as a half-open range, which reuse_prepaint can replay once that frame is the rendered
    // one.
    return PrepaintIndex{m_next->hitboxes.size(),
                         m_next->tooltip_requests.size(),
                         m_next->deferred_draws.size(),
                         m_next->dispatch_tree.len(),
                         m_next->accessed_element_states.size(),
                         m_text_system ? m_text_system->line_box_cache().line_index() : 0};
}

PaintIndex Window::paint_index()
{
    // The same for the paint pass: 5 mouse listeners before and 8 after mean that entries 5, 6 and
    // 7 belong to the element.
    return PaintIndex{m_next->scene.len(),
                      m_next->blinking_quads.size(),
                      m_next->stepped.size(),
                      m_next->mouse_listeners.size(),
                      m_next->input_handlers.size(),
                      m_next->cursor_styles.size(),
                      m_next->accessed_element_states.size(),
                      m_next->tab_stops.operation_count(),
                      m_text_system ? m_text_system->line_box_cache().line_index() : 0,
                      m_next->debug_bounds_log.size(),
                      m_next->shown_resources.size()};
}

namespace {
// Guards the iterator arithmetic of the replays. An empty range passes, even one at the very end
// of the list.
void check_range(std::size_t start, std::size_t end, std::size_t len)
{
    if (start > end || end > len)
        xstd::panic(fmt::format("range end index {} out of range for slice of length {}", end, len));
}
} // namespace

// Takes m_next back to the lengths in mark, dropping what was added since.
void Window::truncate_frame(const FrameMark& mark)
{
    Frame& f = *m_next;
    auto cut = [](auto& list, std::size_t len) {
        if (len < list.size())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(len), list.end());
    };
    cut(f.hitboxes, mark.prepaint.hitboxes);
    cut(f.tooltip_requests, mark.prepaint.tooltips);
    cut(f.deferred_draws, mark.prepaint.deferred_draws);
    f.dispatch_tree.truncate(mark.prepaint.dispatch_nodes);
    cut(f.accessed_element_states, mark.prepaint.accessed_element_states);
    cut(f.mouse_listeners, mark.paint.mouse_listeners);
    cut(f.input_handlers, mark.paint.input_handlers);
    cut(f.cursor_styles, mark.paint.cursor_styles);
    cut(f.shown_resources, mark.paint.shown_resources);
    // Transactions run while prepainting, before anything reaches the scene,
    // and the line layouts they cached are only reused lookups.
}

// Appends a recorded prepaint range of m_rendered to m_next in place of running the elements.
// Tooltip requests are moved out of the old frame, so a range should be replayed at most once per
// draw.
void Window::reuse_prepaint(IndexRange<PrepaintIndex> range)
{
    Frame& from = *m_rendered;
    Frame& to = *m_next;
    const PrepaintIndex& s = range.start;
    const PrepaintIndex& e = range.end;

    check_range(s.hitboxes, e.hitboxes, from.hitboxes.size());
    to.hitboxes.insert(to.hitboxes.end(), from.hitboxes.begin() + static_cast<std::ptrdiff_t>(s.hitboxes),
                       from.hitboxes.begin() + static_cast<std::ptrdiff_t>(e.hitboxes));

    check_range(s.tooltips, e.tooltips, from.tooltip_requests.size());
    for (std::size_t i = s.tooltips; i < e.tooltips; ++i)
        to.tooltip_requests.push_back(std::exchange(from.tooltip_requests[i], std::nullopt));

    check_range(s.accessed_element_states, e.accessed_element_states, from.accessed_element_states.size());
    for (std::size_t i = s.accessed_element_states; i < e.accessed_element_states; ++i)
        to.accessed_element_states.push_back(from.accessed_element_states[i]);

    if (m_text_system)
        m_text_system->line_box_cache().reuse_range(s.line_layout, e.line_layout);

    // Read before the transfer appends its nodes: the first of them will stand here.
    std::size_t node_base = to.dispatch_tree.len();
    if (to.dispatch_tree.transfer_range(from.dispatch_tree, s.dispatch_nodes, e.dispatch_nodes, m_focused))
        to.focus = m_focused;

    check_range(s.deferred_draws, e.deferred_draws, from.deferred_draws.size());
    for (std::size_t i = s.deferred_draws; i < e.deferred_draws; ++i) {
        const DeferredDraw& old = from.deferred_draws[i];
        // The copy gets no element, which tells both deferred passes to replay its ranges. These
        // count in m_rendered until the passes replace them.
        DeferredDraw draw;
        draw.current_view = old.current_view;
        draw.priority = old.priority;
        // Node indices shift with the transfer: parent 12 from a range starting at 10, appended at
        // 40, becomes 42.
        draw.parent_node = old.parent_node - s.dispatch_nodes + node_base;
        draw.element_id_stack = old.element_id_stack;
        draw.text_style_stack = old.text_style_stack;
        draw.content_mask = old.content_mask;
        draw.rem_size = old.rem_size;
        draw.absolute_offset = old.absolute_offset;
        draw.prepaint_range = old.prepaint_range;
        draw.paint_range = old.paint_range;
        to.deferred_draws.push_back(std::move(draw));
    }
}

// Refuses a range that covers something now out of the rendered frame: mouse listeners while they
// run, or the input handler at the hole. With the hole at 2, the range from 1 to 3 is refused and
// the one from 0 to 2 allowed, as the end is excluded.
bool Window::can_reuse_paint(const IndexRange<PaintIndex>& range) const
{
    if (m_mouse_listeners_out > 0 && range.end.mouse_listeners > range.start.mouse_listeners)
        return false;
    return !m_input_handler_hole ||
           !(*m_input_handler_hole >= range.start.input_handlers && *m_input_handler_hole < range.end.input_handlers);
}

// Deferred draws in the prepaint range replay paint ranges of their own, apart from the one given,
// so these are tested too. With nothing out of the frame the walk is skipped.
bool Window::can_reuse(const IndexRange<PrepaintIndex>& prepaint, const IndexRange<PaintIndex>& paint) const
{
    if (!can_reuse_paint(paint))
        return false;
    if (m_mouse_listeners_out == 0 && !m_input_handler_hole)
        return true;
    const auto& draws = m_rendered->deferred_draws;
    for (std::size_t i = prepaint.start.deferred_draws; i < prepaint.end.deferred_draws && i < draws.size(); ++i) {
        if (!can_reuse_paint(draws[i].paint_range))
            return false;
    }
    return true;
}

// Appends a recorded paint range of m_rendered to m_next. Input handlers and mouse listeners are
// moved, so the old frame loses them; can_reuse_paint tells beforehand whether they are there to
// be moved.
void Window::reuse_paint(IndexRange<PaintIndex> range)
{
    Frame& from = *m_rendered;
    Frame& to = *m_next;
    const PaintIndex& s = range.start;
    const PaintIndex& e = range.end;

    check_range(s.cursor_styles, e.cursor_styles, from.cursor_styles.size());
    to.cursor_styles.insert(to.cursor_styles.end(),
                            from.cursor_styles.begin() + static_cast<std::ptrdiff_t>(s.cursor_styles),
                            from.cursor_styles.begin() + static_cast<std::ptrdiff_t>(e.cursor_styles));

    check_range(s.input_handlers, e.input_handlers, from.input_handlers.size());
    for (std::size_t i = s.input_handlers; i < e.input_handlers; ++i)
        to.input_handlers.push_back(std::move(from.input_handlers[i]));

    // While mouse listeners run their list is out of the frame; output
    // replayed then painted none (see can_reuse_paint).
    if (m_mouse_listeners_out == 0 || e.mouse_listeners > s.mouse_listeners) {
        check_range(s.mouse_listeners, e.mouse_listeners, from.mouse_listeners.size());
        for (std::size_t i = s.mouse_listeners; i < e.mouse_listeners; ++i)
            to.mouse_listeners.push_back(std::exchange(from.mouse_listeners[i], std::nullopt));
    }

    check_range(s.accessed_element_states, e.accessed_element_states, from.accessed_element_states.size());
    for (std::size_t i = s.accessed_element_states; i < e.accessed_element_states; ++i)
        to.accessed_element_states.push_back(from.accessed_element_states[i]);

    const auto& ops = from.tab_stops.operations();
    check_range(s.tab_stops, e.tab_stops, ops.size());
    for (std::size_t i = s.tab_stops; i < e.tab_stops; ++i)
        to.tab_stops.replay(ops[i]);

    if (m_text_system)
        m_text_system->line_box_cache().reuse_range(s.line_layout, e.line_layout);

    check_range(s.debug_bounds, e.debug_bounds, from.debug_bounds_log.size());
    to.debug_bounds_log.insert(to.debug_bounds_log.end(),
                               from.debug_bounds_log.begin() + static_cast<std::ptrdiff_t>(s.debug_bounds),
                               from.debug_bounds_log.begin() + static_cast<std::ptrdiff_t>(e.debug_bounds));

    check_range(s.scene, e.scene, from.scene.len());
    to.scene.replay(s.scene, e.scene, from.scene);

    check_range(s.shown_resources, e.shown_resources, from.shown_resources.size());
    to.shown_resources.insert(to.shown_resources.end(),
                              from.shown_resources.begin() + static_cast<std::ptrdiff_t>(s.shown_resources),
                              from.shown_resources.begin() + static_cast<std::ptrdiff_t>(e.shown_resources));

    // The scene replays each quad as painted, shown.
    check_range(s.blinking_quads, e.blinking_quads, from.blinking_quads.size());
    // The record starts without an index; finish_frame finds its quad in the new scene and asks
    // the callback whether it shows now.
    for (std::size_t i = s.blinking_quads; i < e.blinking_quads; ++i)
        to.blinking_quads.push_back(BlinkingQuad{from.blinking_quads[i].quad, from.blinking_quads[i].visible, true, {}});
    check_range(s.stepped, e.stepped, from.stepped.size());
    for (std::size_t i = s.stepped; i < e.stepped; ++i) {
        const SteppedPrimitive& stepped = from.stepped[i];
        to.stepped.push_back(SteppedPrimitive{stepped.clock, stepped.step, stepped.record, true, {}});
    }
}

// --- element state ---

std::unique_ptr<ElementStateBox> Window::take_element_state(const ElementStateKey& key)
{
    // The new frame goes first, so a state put back earlier in this draw is found before an older
    // one. The caller gets ownership and has to call put_element_state to keep the state; nullptr
    // means there is none.
    if (auto node = m_next->element_states.extract(key); !node.empty())
        return std::move(node.mapped());
    if (auto node = m_rendered->element_states.extract(key); !node.empty())
        return std::move(node.mapped());
    return nullptr;
}

void Window::put_element_state(ElementStateKey key, std::unique_ptr<ElementStateBox> box)
{
    // Stored in the frame being built. A state left in the old one is carried over only if its key
    // is among those accessed.
    m_next->element_states.insert_or_assign(std::move(key), std::move(box));
}

void Window::invalid_state_type(const char* type_name)
{
    xstd::panic(fmt::format("invalid element state type for id, requested \"{}\"", type_name));
}

// --- focus ---

void Window::focus(FocusId id)
{
    if (!m_accepts_focus || m_focused == id)
        return;
    m_focused = id;
    refresh();
}

void Window::focus(FocusId id, App& app)
{
    // Tested here too, because focus(id) does not tell whether it changed anything: without this,
    // focusing the focused id again would discard pending input.
    if (!m_accepts_focus || m_focused == id)
        return;
    focus(id);
    m_has_pending_input = false;
    m_pending_input.clear();
    m_pending_input_timer.reset();
    // The observers run later, so the window is looked up by its handle then, and one closed
    // meanwhile is skipped.
    app.defer([handle = m_handle](App& app) {
        if (Window* window = app.window(handle.id))
            window->m_pending_input_observers.retain(NoKey{}, [&](auto& callback) { return callback(*window, app); });
    });
}

void Window::blur()
{
    if (!m_accepts_focus)
        return;
    m_focused.reset();
    refresh();
}

Subscription Window::on_focus_change(
    std::move_only_function<bool(const WindowFocusEvent&, Window&, App&)> callback)
{
    return subscribe(m_focus_listeners, std::move(callback));
}

Subscription Window::on_focus_lost(std::move_only_function<bool(Window&, App&)> callback)
{
    return subscribe(m_focus_lost_listeners, std::move(callback));
}

// --- appearance and pending input ---

Subscription Window::observe_appearance(std::move_only_function<bool(Window&, App&)> callback)
{
    return subscribe(m_appearance_observers, std::move(callback));
}

void Window::appearance_changed(App& app)
{
    // Stored before the observers run, so that they can read the new value from the window.
    m_appearance = m_platform_window->appearance();
    m_appearance_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
}

Subscription Window::observe_pending_input(std::move_only_function<bool(Window&, App&)> callback)
{
    return subscribe(m_pending_input_observers, std::move(callback));
}

void Window::clear_pending_input(App& app)
{
    // Unlike the focus change above, this calls the observers at once; the state is cleared first,
    // so they find no pending input.
    m_has_pending_input = false;
    m_pending_input.clear();
    m_pending_input_timer.reset();
    m_pending_input_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
}

} // namespace rizu
