#pragma once

// The interaction part of every interactive element (boxes, images, icons):
// its style for each interaction state, focus and scroll handles, listeners
// and hit-test settings, built fresh each frame by the element's builder,
// and the three frame steps that resolve the style, insert the hitbox, clip,
// transform, paint the style and register the listeners around an element's
// own body. What must outlive a frame (a press, a hover, a scroll offset, a
// focus handle) lives in `InteractiveElementState` under the element's id.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <xlog/log.hpp>

#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/frame.hpp>
#include <rizu/input.hpp>
#include <rizu/interactivity/group_hitboxes.hpp>
#include <rizu/interactivity/interaction_rules.hpp>
#include <rizu/interactivity/transformation.hpp>
#include <rizu/key_context.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>
#include <rizu/tooltip.hpp>
#include <rizu/type_id.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/window.hpp>

namespace rizu {

// --- lasting state ---

// Pressed: on the element itself, or on its active group.
struct ElementClickedState {
    bool group = false;
    bool element = false;
    bool is_clicked() const { return group || element; }
    bool operator==(const ElementClickedState&) const = default;
};

// The hover last seen by the hover-tracking listeners.
struct ElementHoverState {
    bool group = false;
    bool element = false;
};

// Kept in element state under the element's id; each cell is made on first
// need and shared with the listeners of the current frame.
struct InteractiveElementState {
    std::shared_ptr<ElementClickedState> clicked_state;
    std::shared_ptr<ElementHoverState> hover_state;
    std::shared_ptr<bool> hover_listener_state;
    std::shared_ptr<std::optional<MouseDownEvent>> pending_mouse_down;
    std::shared_ptr<Point<Pixels>> scroll_offset;
    ActiveTooltip active_tooltip;
    std::optional<FocusHandle> focus_handle;

    std::shared_ptr<ElementClickedState>& clicked();
    std::shared_ptr<std::optional<MouseDownEvent>>& pending();
};

// --- listener records ---

// A click by mouse (the press and the release) or by keyboard (Enter or
// Space on the focused element).
struct ClickEvent {
    struct Mouse {
        MouseDownEvent down;
        MouseUpEvent up;
    };
    struct Keyboard {
        Bounds<Pixels> bounds;
        KeyboardClickButton button = KeyboardClickButton::Enter;
    };
    std::variant<Mouse, Keyboard> kind;

    bool is_keyboard() const { return std::holds_alternative<Keyboard>(kind); }
    // The release position, or the centre of the element for a keyboard click.
    Point<Pixels> position() const;
    std::size_t click_count() const;
};

template <typename E>
using MouseEventListener = UniqueFunction<void(const E&, DispatchPhase, const Hitbox&, Window&, App&)>;
template <typename E>
using KeyEventListener = UniqueFunction<void(const E&, DispatchPhase, Window&, App&)>;
using ClickListener = std::shared_ptr<UniqueFunction<void(const ClickEvent&, Window&, App&)>>;
// Whether a dragged value may be dropped on the element.
using CanDrop = UniqueFunction<bool(const AnyValue&, Window&, App&)>;
using HoverListener = UniqueFunction<void(bool, Window&, App&)>;

struct ActionListenerRecord {
    TypeId action_type;
    ActionListener listener;
};

struct DropListener {
    TypeId type;
    UniqueFunction<void(const AnyValue&, Window&, App&)> listener;
};

// The value a press-and-move drags and the view drawn under the pointer.
struct DragListener {
    std::shared_ptr<AnyValue> payload;
    UniqueFunction<AnyView(const AnyValue&, Point<Pixels>, Window&, App&)> build_view;
};

struct TooltipBuilder {
    std::shared_ptr<UniqueFunction<AnyView(Window&, App&)>> build;
    bool hoverable = false;
};

struct GroupStyle {
    SharedString group;
    StyleRefinement style;
};

struct DragOverStyle {
    TypeId type;
    UniqueFunction<StyleRefinement(const AnyValue&, Window&, App&)> build;
};

struct GroupDragOverStyle {
    TypeId type;
    SharedString group;
    StyleRefinement style;
};

// An optional value kept on the heap: state styles are large and usually
// absent, and the record moves several times on its way into the arena.
template <typename T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}
    OptionalBox(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    OptionalBox& operator=(T value)
    {
        m_value = std::make_unique<T>(std::move(value));
        return *this;
    }
    OptionalBox& operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() const { return *m_value; }
    T* operator->() const { return m_value.get(); }
    T* get() const { return m_value.get(); }
    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

// --- the record ---

struct Interactivity {
    std::optional<ElementId> element_id;
    StyleRefinement base_style;
    OptionalBox<StyleRefinement> focus_style;
    OptionalBox<StyleRefinement> in_focus_style;
    // While the focused element is this one or inside it (needs a focus handle).
    OptionalBox<StyleRefinement> focus_within_style;
    OptionalBox<StyleRefinement> focus_visible_style;
    OptionalBox<StyleRefinement> hover_style;
    OptionalBox<GroupStyle> group_hover_style;
    OptionalBox<StyleRefinement> active_style;
    OptionalBox<GroupStyle> group_active_style;
    std::vector<DragOverStyle> drag_over_styles;
    std::vector<GroupDragOverStyle> group_drag_over_styles;
    std::shared_ptr<CanDrop> can_drop;
    bool focusable = false;
    std::optional<FocusHandle> tracked_focus_handle;
    std::optional<std::int64_t> tab_index;
    bool tab_stop = false;
    bool tab_group = false;
    std::optional<KeyContext> key_context;
    std::optional<ScrollHandle> tracked_scroll_handle;
    std::shared_ptr<Point<Pixels>> scroll_offset;
    // Receives the element's origin, relative to the element offset, at prepaint.
    std::shared_ptr<Point<Pixels>> scroll_anchor;
    Size<Pixels> content_size{};
    std::optional<SharedString> group;
    HitboxBehavior hitbox_behavior = HitboxBehavior::Normal;
    std::optional<WindowControlArea> window_control;

    std::vector<MouseEventListener<MouseDownEvent>> mouse_down_listeners;
    std::vector<MouseEventListener<MouseUpEvent>> mouse_up_listeners;
    std::vector<MouseEventListener<MouseMoveEvent>> mouse_move_listeners;
    std::vector<MouseEventListener<ScrollWheelEvent>> scroll_wheel_listeners;
    std::vector<KeyEventListener<KeyDownEvent>> key_down_listeners;
    std::vector<KeyEventListener<KeyUpEvent>> key_up_listeners;
    std::vector<ModifiersChangedListener> modifiers_changed_listeners;
    std::vector<ActionListenerRecord> action_listeners;
    std::vector<DropListener> drop_listeners;
    std::vector<ClickListener> click_listeners;
    std::vector<ClickListener> aux_click_listeners;
    std::optional<DragListener> drag_listener;
    std::optional<float> drag_threshold;
    std::optional<HoverListener> hover_listener;
    std::optional<TooltipBuilder> tooltip_builder;

    std::optional<TooltipId> tooltip_id;
    // The hitbox prepaint inserted, also for display None.
    std::optional<Hitbox> prepaint_hitbox;
    std::optional<bool> hovered;
    std::optional<bool> active;
    std::optional<std::string> debug_selector;

    // --- style and hitbox ---

    // The element's style for this frame from its interaction state; without
    // a hitbox (layout, prepaint) hover comes from the stored hover state.
    Style compute_style(const std::optional<Hitbox>& hitbox, InteractiveElementState* state, Window& window,
                        App& app) const;
    bool should_insert_hitbox(std::optional<CursorStyle> cursor) const;
    // Clamps the scroll offset into the content and returns it; (0, 0)
    // without a scroll offset.
    Point<Pixels> clamp_scroll_position(const Bounds<Pixels>& bounds, const Style& style, Window& window);

    // --- frame steps around an element's own body ---

    // `body(style, window, app) -> LayoutId`.
    template <typename Body>
    LayoutId request_layout(const std::optional<UniqueElementId>& id, Window& window, App& app, Body&& body);
    // `body(style, scroll offset, optional hitbox, window, app) -> R`; R
    // default-constructed for display None.
    template <typename Body>
    auto prepaint(const std::optional<UniqueElementId>& id, const Bounds<Pixels>& bounds, Size<Pixels> content_size,
                  Window& window, App& app, Body&& body);
    // `body(style, window, app)`.
    template <typename Body>
    void paint(const std::optional<UniqueElementId>& id, const Bounds<Pixels>& bounds,
               const std::optional<Hitbox>& hitbox, Window& window, App& app, Body&& body);

    // --- listener registration at paint ---

    void paint_mouse_listeners(const Hitbox& hitbox, InteractiveElementState* state, Window& window, App& app);
    void paint_scroll_listener(const Hitbox& hitbox, const Style& style, Window& window);
    void paint_hover_group_handler(Window& window, App& app);
    void paint_keyboard_listeners(Window& window);

private:
    // Runs `f(state or null)` with the element's lasting state lent out.
    template <typename F>
    static auto with_state(const std::optional<UniqueElementId>& id, Window& window, F&& f);
    void begin_request_layout(InteractiveElementState* state, Window& window, App& app);
    void begin_prepaint(InteractiveElementState* state, Window& window);
    // The tab stop, cursor, group and listeners of paint's content step.
    void register_for_paint(const std::optional<Hitbox>& hitbox, InteractiveElementState* state, const Style& style,
                            Window& window, App& app);
    template <typename F>
    static void with_text_style(const Style& style, Window& window, F&& f);
    template <typename F>
    static void with_transformation(const Style& style, const Bounds<Pixels>& bounds, Window& window, F&& f);
};

inline constexpr const char* interactivity_log_target = "rizu::components::interactive::interactivity";

// --- template bodies ---

template <typename F>
auto Interactivity::with_state(const std::optional<UniqueElementId>& id, Window& window, F&& f)
{
    using R = decltype(f(static_cast<InteractiveElementState*>(nullptr)));
    return window.with_optional_element_state<InteractiveElementState>(
        id, [&](std::optional<std::optional<InteractiveElementState>> previous, Window&) {
            if (!previous) {
                R result = f(nullptr);
                return std::pair<R, std::optional<InteractiveElementState>>(std::move(result), std::nullopt);
            }
            InteractiveElementState state = previous->has_value() ? std::move(**previous) : InteractiveElementState{};
            R result = f(&state);
            return std::pair<R, std::optional<InteractiveElementState>>(std::move(result), std::move(state));
        });
}

template <typename F>
void Interactivity::with_text_style(const Style& style, Window& window, F&& f)
{
    bool pushed = !style.text.is_empty();
    if (pushed)
        window.paint_context().push_text_style(style.text);
    f();
    if (pushed)
        window.paint_context().pop_text_style();
}

template <typename F>
void Interactivity::with_transformation(const Style& style, const Bounds<Pixels>& bounds, Window& window, F&& f)
{
    PaintContext& cx = window.paint_context();
    std::optional<TransformationMatrix> m = element_transformation(style, bounds, window.scale_factor());
    if (!m) {
        f();
        return;
    }
    cx.push_transformation(compose(cx.transformation(), *m));
    f();
    cx.pop_transformation();
}

template <typename Body>
LayoutId Interactivity::request_layout(const std::optional<UniqueElementId>& id, Window& window, App& app,
                                       Body&& body)
{
    return with_state(id, window, [&](InteractiveElementState* state) {
        if (id)
            XLOG_DEBUG(interactivity_log_target, "unique_element_id: {}", id->to_string());
        begin_request_layout(state, window, app);
        Style style = compute_style(std::nullopt, state, window, app);
        XLOG_DEBUG(interactivity_log_target, "style.text={}", debug_form(style.text));
        return body(style, window, app);
    });
}

template <typename Body>
auto Interactivity::prepaint(const std::optional<UniqueElementId>& id, const Bounds<Pixels>& bounds,
                             Size<Pixels> content_size, Window& window, App& app, Body&& body)
{
    this->content_size = content_size;
    if (scroll_anchor)
        *scroll_anchor = bounds.origin - window.element_offset();
    if (tracked_focus_handle)
        window.set_focus_id(tracked_focus_handle->id());
    using R = std::decay_t<decltype(body(std::declval<Style&>(), Point<Pixels>{}, std::optional<Hitbox>{}, window,
                                         app))>;
    return with_state(id, window, [&](InteractiveElementState* state) {
        if (id)
            XLOG_DEBUG(interactivity_log_target, "prepaint, unique_element_id={}", id->to_string());
        Style style = compute_style(std::nullopt, state, window, app);
        begin_prepaint(state, window);
        std::optional<R> result;
        with_text_style(style, window, [&] {
            window.paint_context().with_content_mask(style.overflow_mask(bounds, window.rem_size()), [&] {
                with_transformation(style, bounds, window, [&] {
                    std::optional<Hitbox> hitbox;
                    if (should_insert_hitbox(style.mouse_cursor))
                        hitbox = window.insert_hitbox(bounds, hitbox_behavior);
                    prepaint_hitbox = hitbox;
                    Point<Pixels> offset = clamp_scroll_position(bounds, style, window);
                    if (style.display != Display::None)
                        result.emplace(body(style, offset, hitbox, window, app));
                    else if constexpr (std::is_default_constructible_v<R>)
                        result.emplace();
                });
            });
        });
        if constexpr (std::is_default_constructible_v<R>)
            return result ? std::move(*result) : R{};
        else
            return std::move(*result);
    });
}

template <typename Body>
void Interactivity::paint(const std::optional<UniqueElementId>& id, const Bounds<Pixels>& bounds,
                          const std::optional<Hitbox>& hitbox, Window& window, App& app, Body&& body)
{
    with_state(id, window, [&](InteractiveElementState* state) {
        hovered = hitbox ? std::optional(hitbox->id.is_hovered(window)) : std::nullopt;
        if (id)
            XLOG_DEBUG(interactivity_log_target, "paint, unique_element_id={}", id->to_string());
        Style style = compute_style(hitbox, state, window, app);
        if (debug_selector)
            window.record_debug_bounds(*debug_selector, bounds);
        paint_hover_group_handler(window, app);
        if (style.visibility == Visibility::Hidden)
            return 0;
        if (tracked_focus_handle) {
            window.tab_stops().insert(tracked_focus_handle->id(), tracked_focus_handle->tab_index(),
                                      tracked_focus_handle->tab_stop());
        }
        XLOG_DEBUG(interactivity_log_target, "text_style={}", debug_form(style.text));
        PaintContext& cx = window.paint_context();
        float opacity = cx.opacity();
        if (style.opacity)
            cx.set_opacity(opacity * *style.opacity);
        with_transformation(style, bounds, window, [&] {
            style.paint(bounds, cx, [&] {
                with_text_style(style, window, [&] {
                    cx.with_content_mask(style.overflow_mask(bounds, window.rem_size()), [&] {
                        std::optional<std::int64_t> group_index = tab_group ? tab_index : std::nullopt;
                        if (group_index)
                            window.tab_stops().begin_group(*group_index);
                        register_for_paint(hitbox, state, style, window, app);
                        if (style.display != Display::None)
                            body(style, window, app);
                        if (hitbox && group)
                            GroupHitboxes::pop(group->view(), app);
                        if (group_index)
                            window.tab_stops().end_group();
                    });
                });
            });
        });
        cx.set_opacity(opacity);
        return 0;
    });
}

} // namespace rizu
