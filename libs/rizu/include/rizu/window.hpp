#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>
#include <fmt/format.h>
#include <xstd/panic.hpp>
#include <xstd/type_name.hpp>

#include <rizu/element.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/frame.hpp>
#include <rizu/frame_timing.hpp>
#include <rizu/image_cache.hpp>
#include <rizu/layout_engine.hpp>
#include <rizu/paint_context.hpp>
#include <rizu/pending_keystrokes.hpp>
#include <rizu/platform.hpp>
#include <rizu/subscriber_set.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/window_handle.hpp>
#include <rizu/window_surface.hpp>

namespace rizu {

class App;
class Action;
class BackgroundExecutor;
class WeakWindow;
class Window;
class WindowTextSystem;
struct PromptRequest;
namespace oneshot {
template <typename T>
class Sender;
}

// Builds a window's prompt view in place of the fallback one: the view is drawn
// over the window's content until an answer, whose index goes to the sender.
using PromptBuilder = UniqueFunction<AnyView(const PromptRequest&, oneshot::Sender<std::size_t>, Window&, App&)>;

enum class DrawPhase : std::uint8_t { None = 0, Prepaint = 1, Paint = 2, Focus = 3 };

// Per window, shared with the entities it drew: whether the window must be
// drawn, whether it is drawing, and which entities were notified or changed
// since its last frame. Main thread only.
class WindowInvalidator {
public:
    bool is_dirty() const { return m_dirty; }
    void set_dirty(bool dirty) { m_dirty = dirty; }
    DrawPhase phase() const { return m_phase; }
    void set_phase(DrawPhase phase) { m_phase = phase; }
    void add_dirty_view(EntityId id) { m_dirty_views.insert(id); }
    // Exchanges the notified set for `views` (emptied first, so its room is reused).
    void swap_dirty_views(EntityIdSet& views)
    {
        views.clear();
        std::swap(m_dirty_views, views);
    }

private:
    bool m_dirty = false;
    DrawPhase m_phase = DrawPhase::None;
    EntityIdSet m_dirty_views;
};

struct WindowFocusEvent {
    absl::InlinedVector<FocusId, 8> previous_focus_path;
    absl::InlinedVector<FocusId, 8> current_focus_path;
};

// A dragged view and where the pointer holds it.
struct ActiveDrag {
    AnyView view;
    Point<Pixels> cursor_offset;
    // The dragged value, which drop listeners receive by its type.
    std::shared_ptr<AnyValue> payload;
    std::optional<CursorStyle> cursor_style;
};

// One top-level window: its platform window, root view, the two frame
// records and the draw-time stacks. Owned by the App's window table; main
// thread only.
class Window {
public:
    using FrameCallback = UniqueFunction<void(Window&, App&)>;

    Window(WindowHandle handle, std::unique_ptr<PlatformWindow> platform_window);
    ~Window();

    // identity
    WindowHandle handle() const { return m_handle; }
    PlatformWindow& platform_window() { return *m_platform_window; }
    WeakWindow to_async(App& app) const;
    // Replaces the surface the window draws into (the platform window's own
    // when it offers one) and registers the frame callback with it.
    void set_surface(std::unique_ptr<WindowSurface> surface, App& app);

    // lifecycle
    // Marks the window to be closed at the end of the current update.
    void remove_window() { m_removed = true; }
    bool is_removed() const { return m_removed; }
    // Marks the window dirty unless it is drawing.
    void refresh();
    bool is_refreshing() const { return m_refreshing; }
    void set_refreshing(bool refreshing) { m_refreshing = refreshing; }
    // Draws one frame, then empties the element arena; the entities read while
    // drawing become the ones whose notifications dirty this window.
    void draw(App& app);
    // Hands the rendered frame's scene to the surface.
    void present();
    // What the surface's frame request does (installed at the first draw).
    void request_frame(RequestFrameOptions options, App& app);
    // Whether a request with `options` shows the frame built since the last
    // one (a key's) as it stands, drawing nothing first.
    bool shows_built_frame(const RequestFrameOptions& options) const
    {
        return *m_needs_present && !m_invalidator->is_dirty() && !options.force_render;
    }
    std::uint64_t frame_count() const { return m_frame_count; }
    // Whether the update that ends now draws the window if it is dirty:
    // after input, or where the surface builds only when told; otherwise the
    // next frame request builds it. Forgets the input.
    bool take_draw_at_update_end();
    // Input that reached the window outside `dispatch_event` (the platform's
    // text input slots): the update under way is built at once.
    void note_input() { m_input_to_show = true; }
    const std::shared_ptr<WindowInvalidator>& invalidator() const { return m_invalidator; }
    bool needs_present() const { return *m_needs_present; }
    // Whether the platform builds this window at its frame requests only,
    // pacing the changes made outside input.
    bool builds_at_frame_requests() const;

    // root view
    void set_root(AnyEntity root) { m_root = std::move(root); }
    void set_root_view(AnyView view);
    // Called while drawing, after the root view is read, for a root entity
    // without a view.
    void on_draw(UniqueFunction<void(Window&, App&)> render) { m_render = std::move(render); }
    const std::optional<AnyEntity>& root() const { return m_root; }
    void set_prompt(std::optional<AnyView> prompt) { m_prompt = std::move(prompt); }
    const std::optional<AnyView>& active_prompt() const { return m_prompt; }
    // The window's own prompt builder; an empty one restores the fallback.
    void set_prompt_builder(PromptBuilder builder) { m_prompt_builder = std::move(builder); }
    PromptBuilder take_prompt_builder() { return std::exchange(m_prompt_builder, nullptr); }
    void set_active_drag(std::optional<ActiveDrag> drag) { m_active_drag = std::move(drag); }
    const std::optional<ActiveDrag>& active_drag() const { return m_active_drag; }
    std::optional<ActiveDrag> take_active_drag() { return std::exchange(m_active_drag, std::nullopt); }

    // geometry and pointer
    Size<Pixels> viewport_size() const { return m_viewport_size; }
    void set_viewport_size(Size<Pixels> size) { m_viewport_size = size; }
    float scale_factor() const { return m_scale_factor; }
    void set_scale_factor(float scale) { m_scale_factor = scale; }
    // The innermost rem size pushed while the frame is drawn, else the base.
    Pixels rem_size() const { return m_paint ? m_paint->rem_size() : m_rem_size; }
    Pixels base_rem_size() const { return m_rem_size; }
    Point<Pixels> mouse_position() const { return m_mouse_position; }
    // Moves the pointer and hit-tests the rendered frame there.
    void set_mouse_position(Point<Pixels> position);
    const HitTest& mouse_hit_test() const { return m_mouse_hit_test; }
    std::optional<TooltipBounds> tooltip_bounds() const { return m_tooltip_bounds; }
    bool is_active() const { return *m_active; }
    // Runs the activation observers and refreshes.
    void set_active(bool active, App& app);
    bool is_hovered() const { return *m_hovered; }
    void set_hovered(bool hovered) { *m_hovered = hovered; }
    Subscription observe_activation(std::move_only_function<bool(Window&, App&)> callback);
    Subscription observe_bounds(std::move_only_function<bool(Window&, App&)> callback);
    // Reads scale and content size from the platform window and refreshes.
    void bounds_changed(App& app);
    InputRateTracker& input_rate_tracker() { return *m_input_rate; }
    // Runs `callback` at the next frame request.
    void on_next_frame(FrameCallback callback);
    // Notifies the view being drawn at the next frame request.
    void request_animation_frame();
    // Paints a quad shown only while `visible` answers true (a caret). Its
    // blink calls `show_blinking_quads`, which switches it in the drawn frame
    // and asks for a present: no layout, no prepaint, no paint.
    void paint_blinking_quad(const QuadRequest& quad, std::function<bool()> visible);
    // Brings the drawn frame's blinking quads to their `visible` answers;
    // whether any changed (the frame is then presented again).
    bool show_blinking_quads();
    // Paints with `paint` the picture of step `step` of `clock`, one of
    // several painted in one place of which only the one `clock` is at shows
    // (a spinner's frames). The boxes and glyphs it paints switch at each
    // tick in the drawn frame, which is then presented again: a step needs
    // no layout, prepaint or paint. One timer of the window keeps the ticks
    // of all its stepped pictures.
    void paint_step(const StepClock& clock, std::uint32_t step, absl::FunctionRef<void()> paint);
    // Brings the drawn frame's stepped pictures to the steps their clocks
    // are at at `now`; whether any changed (the frame is then presented again).
    bool show_steps(Instant now);
    // Notifies the view being drawn once `delay` has passed, for animations
    // that change in steps: no frame is asked for in between. A timer already
    // due no later than this one for the same view stands for both.
    void request_animation_frame_after(Duration delay, App& app);

    // focus
    bool accepts_focus() const { return m_accepts_focus; }
    void set_accepts_focus(bool accepts) { m_accepts_focus = accepts; }
    std::optional<FocusId> focused() const { return m_focused; }
    void focus(FocusId id);
    // Also drops pending multi-keystroke input and, at the app's next effect
    // flush, tells the pending-input observers.
    void focus(FocusId id, App& app);
    void blur();
    Subscription on_focus_change(std::move_only_function<bool(const WindowFocusEvent&, Window&, App&)> callback);
    Subscription on_focus_lost(std::move_only_function<bool(Window&, App&)> callback);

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
    // The keystrokes typed so far of a multi-keystroke binding.
    std::span<const Keystroke> pending_keystrokes() const;
    // Told of every key press that an action handled or that no listener
    // stopped; returns whether to stay subscribed.
    Subscription observe_keystrokes(
        std::move_only_function<bool(const KeystrokeEvent&, Window&, App&)> callback);

    // actions
    // Whether an element on the focused path listens for the action type.
    bool is_action_available(TypeId action_type) const;
    void dispatch_action(const Action& action, App& app);
    // The node of the focus in the frame on screen; the root without one.
    DispatchNodeId rendered_focus_node(std::optional<FocusId> focus) const;
    // Runs the action's listeners along the path to `node` in the frame on
    // screen: capture from the root, then bubble back. A capture listener
    // stops the dispatch with stop_propagation; a bubble listener stops it
    // unless it calls propagate.
    void deliver_action(DispatchNodeId node, const Action& action, App& app);
    // The active element listens for actions of type A in the next frame.
    template <typename A, typename F>
    void on_action(F&& listener)
    {
        m_next->dispatch_tree.on_action(
            type_id_of<A>(), [f = std::forward<F>(listener)](const Action& action, DispatchPhase phase, Window& window,
                                                            App& app) mutable {
                f(static_cast<const A&>(action), phase, window, app);
            });
    }
    // The active element's key context, listeners of key records and of
    // modifier changes in the next frame.
    void set_key_context(KeyContext context) { m_next->dispatch_tree.set_key_context(std::move(context)); }
    void on_key_event(KeyListener listener) { m_next->dispatch_tree.on_key_event(std::move(listener)); }
    template <typename E, typename F>
    void on_key_event(F&& listener)
    {
        m_next->dispatch_tree.on_key_event([f = std::forward<F>(listener)](const AnyInputEvent& event,
                                                                         DispatchPhase phase, Window& window,
                                                                         App& app) mutable {
            if (const E* typed = event.as<E>())
                f(*typed, phase, window, app);
        });
    }
    void on_modifiers_changed(ModifiersChangedListener listener)
    {
        m_next->dispatch_tree.on_modifiers_changed(std::move(listener));
    }
    // The key contexts on the path to the focused element, root first.
    std::vector<KeyContext> context_stack() const;
    // Whether `child` is `parent` or inside it in the frame on screen.
    bool focus_contains(FocusId parent, FocusId child) const
    {
        return m_rendered->dispatch_tree.focus_contains(parent, child);
    }

    // input
    // The window's input callback: updates the pointer and keyboard state,
    // then runs mouse listeners by hit test or key dispatch along the focused
    // path of the frame on screen. See DispatchEventResult for what the
    // platform must do with the answer.
    DispatchEventResult dispatch_event(PlatformInput event, App& app);
    // Asks the platform to skip its default handling of the current input.
    void prevent_default() { m_default_prevented = true; }
    bool default_prevented() const { return m_default_prevented; }
    Modifiers modifiers() const { return m_modifiers; }
    bool capslock() const { return m_capslock; }
    // Read by focus-visible styles.
    bool last_input_was_keyboard() const { return m_last_input_was_keyboard; }
    // The propagation flag of the input or action being dispatched.
    void stop_propagation() { m_propagate = false; }
    void propagate() { m_propagate = true; }
    bool propagating() const { return m_propagate; }

    // --- drawing, for elements ---
    DrawPhase draw_phase() const { return m_invalidator->phase(); }
    LayoutEngine& layout_engine() { return *m_layout_engine; }
    LayoutId request_layout(const Style& style, std::span<const LayoutId> children);
    LayoutId request_measured_layout(const Style& style, MeasureCallback measure);
    void compute_layout(LayoutId id, Size<AvailableSpace> available, App& app);
    // The node's bounds offset by the current element offset.
    Bounds<Pixels> layout_bounds(LayoutId id);
    PaintContext& paint_context() { return *m_paint; }
    // The window's text system; panics on a platform without text.
    WindowTextSystem& text_system();
    std::optional<GlyphAtlas> glyph_atlas() { return m_surface->glyph_atlas(); }
    std::optional<SpriteAtlas> sprite_atlas() { return m_surface->sprite_atlas(); }
    // Keeps `resource` alive while what is being painted is on screen: until
    // a frame that neither paints it again nor replays this paint replaces
    // the one shown. A cache learns from its last holder going what no
    // window shows any more.
    void keep_while_shown(std::shared_ptr<const void> resource)
    {
        m_next->shown_resources.push_back(std::move(resource));
    }
    bool subpixel_text() const { return m_surface->subpixel_text(); }
    Point<Pixels> element_offset() const
    {
        return m_element_offsets.empty() ? Point<Pixels>{} : m_element_offsets.back();
    }
    template <typename F>
    decltype(auto) with_absolute_element_offset(Point<Pixels> offset, F&& f)
    {
        m_element_offsets.push_back(offset);
        struct Pop {
            std::vector<Point<Pixels>>& s;
            ~Pop() { s.pop_back(); }
        } pop{m_element_offsets};
        return f();
    }
    // The innermost image cache in force, or none.
    const std::shared_ptr<AnyImageCache>& image_cache() const
    {
        static const std::shared_ptr<AnyImageCache> none;
        return m_image_caches.empty() ? none : m_image_caches.back();
    }
    // Runs `f` with `cache` on the image-cache stack; a null cache pushes nothing.
    template <typename F>
    decltype(auto) with_image_cache(std::shared_ptr<AnyImageCache> cache, F&& f)
    {
        if (!cache)
            return f();
        m_image_caches.push_back(std::move(cache));
        struct Pop {
            std::vector<std::shared_ptr<AnyImageCache>>& s;
            ~Pop() { s.pop_back(); }
        } pop{m_image_caches};
        return f();
    }
    template <typename F>
    decltype(auto) with_element_id(ElementId id, F&& f)
    {
        m_element_ids.push_back(std::move(id));
        struct Pop {
            ElementIdStack& s;
            ~Pop() { s.pop_back(); }
        } pop{m_element_ids};
        return f();
    }
    void push_element_id(ElementId id) { m_element_ids.push_back(std::move(id)); }
    void pop_element_id() { m_element_ids.pop_back(); }
    const ElementIdStack& element_id_stack() const { return m_element_ids; }
    // The whole element-id stack, root first.
    UniqueElementId unique_element_id() const { return UniqueElementId(m_element_ids); }
    // The innermost view being drawn.
    std::optional<EntityId> current_view() const
    {
        return m_rendered_views.empty() ? std::nullopt : std::optional(m_rendered_views.back());
    }
    void push_rendered_view(EntityId view) { m_rendered_views.push_back(view); }
    void pop_rendered_view()
    {
        if (!m_rendered_views.empty())
            m_rendered_views.pop_back();
    }
    const EntityIdSet& dirty_views() const { return m_dirty_views; }
    // The views the last draw rendered rather than replayed, in render order.
    const std::vector<EntityId>& views_rendered() const { return m_views_rendered; }
    // A view renders (its step timer is checked too).
    void note_view_render(EntityId view);
    // The entities notified or changed since the last frame: a cached view
    // that read one of them renders again.
    const EntityIdSet& notified_entities() const { return m_notified; }
    // Adds the view and its ancestor views to the views drawn afresh.
    void mark_view_dirty(EntityId view);
    // A view laid out at a size its output did not take: the draw builds
    // the frame once more before it is shown. False when this draw is that
    // second build already.
    bool lay_out_again(EntityId view);
    DispatchTree& next_dispatch_tree() { return m_next->dispatch_tree; }
    // Gives the active dispatch node a focus id; the frame is focused there
    // when it is the window's focus.
    void set_focus_id(FocusId id)
    {
        m_next->dispatch_tree.set_focus_id(id);
        if (m_focused == id)
            m_next->focus = id;
    }
    const Frame& rendered_frame() const { return *m_rendered; }
    const Frame& next_frame() const { return *m_next; }

    // Asks for `bounds` to be scrolled into view in the frame being built (a
    // text caret does); a list reads and clears the request.
    void request_autoscroll(Bounds<Pixels> bounds) { m_requested_autoscroll = bounds; }
    std::optional<Bounds<Pixels>> take_requested_autoscroll() { return std::exchange(m_requested_autoscroll, {}); }
    // Tells the list whose item is being prepainted that what showed at the
    // view's top moved down by `shift` within the item (content above it was
    // measured anew); a list anchored in the item moves its anchor along.
    void request_scroll_shift(Pixels shift) { m_requested_scroll_shift += shift.value; }
    Pixels take_requested_scroll_shift() { return Pixels(std::exchange(m_requested_scroll_shift, 0.0f)); }
    // Runs `step`, which returns a std::expected; when it fails, everything it
    // added to the frame being built is dropped again.
    template <typename F>
    auto transact(F&& step)
    {
        FrameMark mark{prepaint_index(), paint_index()};
        auto result = step();
        if (!result)
            truncate_frame(mark);
        return result;
    }

    Hitbox insert_hitbox(Bounds<Pixels> bounds, HitboxBehavior behavior);
    void set_cursor_style(CursorStyle style, std::optional<HitboxId> hitbox);
    void insert_window_control_hitbox(WindowControlArea area, const Hitbox& hitbox)
    {
        m_next->window_control_hitboxes.emplace_back(area, hitbox.id);
    }
    // The area of the first registered control whose hitbox is under the
    // pointer; none leaves hit testing to the platform.
    std::optional<WindowControlArea> hit_test_window_control() const;
    void on_mouse_event(MouseListener listener);
    void handle_input(std::unique_ptr<PlatformInputHandler> handler);
    // Moves the input method's candidate windows to the caret of a running
    // composition (window coordinates); the platform hears only of moves.
    void update_ime_position(Bounds<Pixels> caret);
    TabStopMap& tab_stops() { return m_next->tab_stops; }
    void record_debug_bounds(std::string selector, Bounds<Pixels> bounds)
    {
        m_next->debug_bounds_log.emplace_back(std::move(selector), bounds);
    }
    // Prepaints and paints `element` above the root tree at `absolute_offset`.
    void defer_draw(AnyElement element, Point<Pixels> absolute_offset, std::uint32_t priority);
    TooltipId set_tooltip(ShownTooltip tooltip);

    // Output reuse: counters of the next frame, and repetition of a range of
    // the rendered frame into it.
    PrepaintIndex prepaint_index();
    PaintIndex paint_index();
    void reuse_prepaint(IndexRange<PrepaintIndex> range);
    void reuse_paint(IndexRange<PaintIndex> range);
    // Whether the rendered frame still holds all that `range` painted: a
    // draw from inside a mouse listener or the input handler finds what is
    // running out of the frame, and output that holds it renders again.
    bool can_reuse_paint(const IndexRange<PaintIndex>& range) const;
    // The same for output whose prepaint range is `prepaint` (its deferred
    // draws' paint included) and paint range `paint`.
    bool can_reuse(const IndexRange<PrepaintIndex>& prepaint, const IndexRange<PaintIndex>& paint) const;

    // State that lives while its element is drawn in every frame. `f(previous
    // or none, window)` returns {result, new value}.
    template <typename S, typename F>
    auto with_element_state(const UniqueElementId& id, F&& f);
    template <typename S, typename F>
    auto with_optional_element_state(const std::optional<UniqueElementId>& id, F&& f);
    // A component's lasting state in an entity, kept in element state under
    // the current id path extended by `key`; built once with `init()`. Notifying
    // the entity notifies the view that was drawn when it was created.
    template <typename S, typename F>
    Entity<S> use_state_entity(ElementId key, App& app, F&& init);

private:
    struct DrawTimeStacks;
    struct FrameMark {
        PrepaintIndex prepaint;
        PaintIndex paint;
    };
    void truncate_frame(const FrameMark& mark);
    void draw_roots(App& app);
    void prepaint_deferred_draws(const absl::InlinedVector<std::size_t, 8>& order, App& app);
    void paint_deferred_draws(const absl::InlinedVector<std::size_t, 8>& order, App& app);
    std::optional<AnyElement> prepaint_tooltip(App& app);
    void finish_frame();
    // Keeps a timer for the next tick of the drawn frame's stepped pictures.
    void schedule_step_tick(App& app);
    void notify_focus_changes(const absl::InlinedVector<FocusId, 8>& previous_path, bool previous_active,
                              App& app);
    void reset_cursor();
    void dispatch_mouse_event(const AnyInputEvent& event, App& app);
    void dispatch_key_event(const PlatformInput& input, App& app);
    void deliver_key_event(const AnyInputEvent& event, std::span<const DispatchNodeId> path,
                           std::span<const KeyContext> context_stack, bool modifier_listeners, App& app);
    void replay_keystrokes(std::span<const Replay> replays, App& app);
    void observe_keystroke(const AnyInputEvent& event, std::shared_ptr<const Action> action,
                           std::span<const KeyContext> context_stack, App& app);
    void notify_pending_input(App& app);
    void pending_input_timed_out(App& app);
    static Task<void> pending_input_timeout(BackgroundExecutor background, WeakWindow window);
    void begin_frame_contexts(App& app);
    void clear_stale_output();
    void install_callbacks(App& app);
    std::unique_ptr<ElementStateBox> take_element_state(const ElementStateKey& key);
    void put_element_state(ElementStateKey key, std::unique_ptr<ElementStateBox> box);
    [[noreturn]] static void invalid_state_type(const char* type_name);

    WindowHandle m_handle;
    std::unique_ptr<PlatformWindow> m_platform_window;
    std::unique_ptr<WindowSurface> m_own_surface;
    WindowSurface* m_surface = nullptr;
    bool m_callbacks_installed = false;
    bool m_input_rate_started = false;
    std::optional<Instant> m_last_frame_time;
    std::shared_ptr<WindowInvalidator> m_invalidator = std::make_shared<WindowInvalidator>();
    std::optional<AnyEntity> m_root;
    std::optional<AnyView> m_root_view;
    std::optional<AnyView> m_prompt;
    PromptBuilder m_prompt_builder;
    std::optional<ActiveDrag> m_active_drag;
    UniqueFunction<void(Window&, App&)> m_render;

    std::unique_ptr<Frame> m_rendered = std::make_unique<Frame>();
    std::unique_ptr<Frame> m_next = std::make_unique<Frame>();
    EntityIdSet m_dirty_views;
    EntityIdSet m_notified;
    std::vector<EntityId> m_views_rendered;
    std::unique_ptr<LayoutEngine> m_layout_engine;
    std::unique_ptr<WindowTextSystem> m_text_system;
    std::optional<PaintContext> m_paint;
    ElementIdStack m_element_ids;
    std::vector<Point<Pixels>> m_element_offsets;
    std::vector<std::shared_ptr<AnyImageCache>> m_image_caches;
    std::vector<EntityId> m_rendered_views;
    std::uint64_t m_next_hitbox = 0;
    TooltipId m_next_tooltip = 0;

    Size<Pixels> m_viewport_size;
    float m_scale_factor = 1;
    Pixels m_rem_size{16};
    Point<Pixels> m_mouse_position;
    HitTest m_mouse_hit_test;
    std::optional<TooltipBounds> m_tooltip_bounds;
    std::optional<Bounds<Pixels>> m_requested_autoscroll;
    float m_requested_scroll_shift = 0;
    // Where the input method's windows were last placed.
    std::optional<Bounds<Pixels>> m_ime_caret;

    std::shared_ptr<bool> m_active = std::make_shared<bool>(false);
    std::shared_ptr<bool> m_hovered = std::make_shared<bool>(false);
    std::shared_ptr<bool> m_needs_present = std::make_shared<bool>(false);
    std::shared_ptr<std::vector<FrameCallback>> m_frame_callbacks = std::make_shared<std::vector<FrameCallback>>();
    std::shared_ptr<InputRateTracker> m_input_rate;
    // When the pending timer of each stepping view is due.
    absl::flat_hash_map<EntityId, Instant, EntityIdHash> m_animation_timers;
    // The next tick of the drawn frame's stepped pictures a timer waits for.
    std::optional<Instant> m_step_tick;
    // When the frame being drawn was begun: its stepped pictures show the
    // steps of then.
    Instant m_draw_began{};

    bool m_removed = false;
    bool m_propagate = true;
    bool m_default_prevented = false;
    Modifiers m_modifiers;
    bool m_capslock = false;
    bool m_last_input_was_keyboard = false;
    bool m_refreshing = false;
    std::vector<EntityId> m_laid_out_again;
    bool m_drawing_again = false;
    // The frame swapped out by the last draw and that draw's elements, not
    // yet cleared: a paced window clears them once the frame is shown.
    bool m_stale_output = false;
    // Mouse listeners running: the rendered frame's list is out of it.
    int m_mouse_listeners_out = 0;
    // How many input handlers the rendered frame painted, the one handed to
    // the surface included, and where that one is missing from the frame
    // while the platform is calling it (a draw from inside the handler).
    std::size_t m_rendered_input_handlers = 0;
    std::optional<std::size_t> m_input_handler_hole;
    // Input reached the window in the update under way: its frame is built
    // at once, the frame request only shows it.
    bool m_input_to_show = false;
    bool m_accepts_focus = true;
    std::optional<FocusId> m_focused;
    WindowAppearance m_appearance = WindowAppearance::Light;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_appearance_observers;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_activation_observers;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_bounds_observers;
    SubscriberSet<NoKey, std::move_only_function<bool(const WindowFocusEvent&, Window&, App&)>> m_focus_listeners;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_focus_lost_listeners;
    bool m_has_pending_input = false;
    PendingKeystrokes m_pending_input;
    // Replays the pending keystrokes when they time out; dropping it cancels.
    std::optional<Task<void>> m_pending_input_timer;
    PendingModifier m_pending_modifier;
    SubscriberSet<NoKey, std::move_only_function<bool(const KeystrokeEvent&, Window&, App&)>> m_keystroke_observers;
    SubscriberSet<NoKey, std::move_only_function<bool(Window&, App&)>> m_pending_input_observers;
    std::uint64_t m_frame_count = 0;
};

template <typename S, typename F>
auto Window::with_element_state(const UniqueElementId& id, F&& f)
{
    ElementStateKey key{id, type_id_of<S>()};
    m_next->accessed_element_states.push_back(key);
    std::unique_ptr<ElementStateBox> box = take_element_state(key);
    std::optional<S> previous;
    if (box) {
        if (box->type() != type_id_of<S>())
            invalid_state_type(xstd::type_name<S>().data());
        auto& typed = static_cast<TypedElementStateBox<S>&>(*box);
        if (!typed.value)
            xstd::panic("reentrant call to with_element_state for the same state type and element id");
        previous = std::move(typed.value);
        typed.value.reset();
    } else {
        box = std::make_unique<TypedElementStateBox<S>>();
    }
    // The key is out of both maps while f runs, so a nested call starts from nothing.
    auto [result, next] = f(std::move(previous), *this);
    static_cast<TypedElementStateBox<S>&>(*box).value.emplace(std::move(next));
    put_element_state(std::move(key), std::move(box));
    return result;
}

template <typename S, typename F>
auto Window::with_optional_element_state(const std::optional<UniqueElementId>& id, F&& f)
{
    if (!id) {
        auto [result, dropped] = f(std::optional<std::optional<S>>(), *this);
        (void)dropped;
        return result;
    }
    return with_element_state<S>(*id, [&](std::optional<S> previous, Window& window) {
        auto [result, next] = f(std::optional<std::optional<S>>(std::move(previous)), window);
        if (!next)
            xstd::panic("element_state should be present when element_id is provided");
        return std::pair(std::move(result), std::move(*next));
    });
}

} // namespace rizu
