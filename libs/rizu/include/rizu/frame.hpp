#pragma once

// What one frame records for input handling and rendering until the next
// frame: the scene, hitboxes, listeners, the dispatch tree, cursor requests,
// tab stops, deferred draws and tooltip requests. The window keeps two.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <rizu/action.hpp>
#include <rizu/content_mask.hpp>
#include <rizu/element.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/geometry.hpp>
#include <rizu/input.hpp>
#include <rizu/key_context.hpp>
#include <rizu/runnable.hpp>
#include <rizu/scene.hpp>
#include <rizu/style.hpp>
#include <rizu/text_style.hpp>
#include <rizu/type_id.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/window_options.hpp>

namespace rizu {

class App;
class Window;

// --- hitboxes and the hit test ---

struct HitboxId {
    std::uint64_t value = 0;
    bool operator==(const HitboxId&) const = default;
    // Among the first hover-count ids of the window's mouse hit test.
    bool is_hovered(const Window& window) const;
    bool should_handle_scroll_x(const Window& window) const;
    bool should_handle_scroll_y(const Window& window) const;
};

enum class HitboxBehavior : std::uint8_t {
    Normal = 0,
    BlockMouse = 1,
    BlockMouseExceptScroll = 2,
    BlockScroll = 3,
    BlockScrollX = 4,
    BlockScrollY = 5,
};

struct Hitbox {
    HitboxId id;
    Bounds<Pixels> bounds;
    TransformationMatrix transform;
    ContentMask<Pixels> content_mask;
    HitboxBehavior behavior = HitboxBehavior::Normal;
};

struct HitTest {
    absl::InlinedVector<HitboxId, 8> ids;
    std::size_t hover_count = 0;
    std::size_t scroll_x_count = 0;
    std::size_t scroll_y_count = 0;

    bool operator==(const HitTest&) const = default;

    bool is_hovered(HitboxId id) const { return within(id, hover_count); }
    bool scrolls_x(HitboxId id) const { return within(id, scroll_x_count); }
    bool scrolls_y(HitboxId id) const { return within(id, scroll_y_count); }

private:
    bool within(HitboxId id, std::size_t count) const;
};

// The hitboxes under `position`, topmost first, with how far hover and
// scrolling reach down the stack.
HitTest hit_test(const std::vector<Hitbox>& hitboxes, Point<Pixels> position);

// --- dispatch tree ---

using DispatchNodeId = std::size_t;

// Called with actions of one type, in the capture pass root to target and
// then in the bubble pass back. Shared, so copying a node's list is cheap
// and a listener may change the tree while it runs.
using ActionListener = UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>;
struct ActionListenerEntry {
    TypeId action_type;
    std::shared_ptr<ActionListener> listener;
};
// Called with every key record (down, up, modifiers changed); it ignores
// the record types it does not handle.
using KeyListener = UniqueFunction<void(const AnyInputEvent&, DispatchPhase, Window&, App&)>;
using ModifiersChangedListener = UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)>;

struct DispatchNode {
    std::optional<DispatchNodeId> parent;
    std::vector<std::shared_ptr<KeyListener>> key_listeners;
    std::vector<ActionListenerEntry> action_listeners;
    std::vector<std::shared_ptr<ModifiersChangedListener>> modifiers_changed_listeners;
    std::optional<KeyContext> context;
    std::optional<FocusId> focus_id;
    std::optional<EntityId> view_id;
};

// One node per element that takes part in key and action handling, built
// while a frame is painted. The stacks only mean something while building;
// input reads the nodes and the two maps of the frame on screen.
class DispatchTree {
public:
    // A new node under the active one, which it becomes.
    DispatchNodeId push_node();
    void pop_node();
    // Makes a node pushed earlier in this frame the active one again, with
    // the stacks of its path.
    void set_active_node(DispatchNodeId id);
    std::optional<DispatchNodeId> active_node() const
    {
        return m_stack.empty() ? std::nullopt : std::optional(m_stack.back());
    }
    // The active node, for registering listeners.
    DispatchNode& active();
    void set_key_context(KeyContext context);
    // The context in its text form ("Editor mode = full").
    void set_key_context(std::string_view text) { set_key_context(KeyContext::parse(text)); }
    void set_focus_id(FocusId id);
    // Ignored when the view is already the innermost one on the stack.
    void set_view_id(EntityId id);
    void on_action(TypeId action_type, ActionListener listener);
    void on_key_event(KeyListener listener);
    void on_modifiers_changed(ModifiersChangedListener listener);

    std::size_t len() const { return m_nodes.size(); }
    const DispatchNode& node(DispatchNodeId id) const;
    DispatchNode& node_mut(DispatchNodeId id);
    // Node ids from the root down to `node`; an id outside the tree is a
    // path of its own.
    absl::InlinedVector<DispatchNodeId, 32> dispatch_path(DispatchNodeId node) const;
    std::optional<DispatchNodeId> view_node(EntityId view) const;
    std::optional<DispatchNodeId> focusable_node(FocusId focus) const;
    std::optional<DispatchNodeId> node_for_focus(FocusId focus) const { return focusable_node(focus); }
    // The view ids from `view` up to the root, nearest first.
    std::vector<EntityId> view_path(EntityId view) const;
    // The focus ids from the root down to `focus`.
    absl::InlinedVector<FocusId, 8> focus_path(FocusId focus) const;
    // Whether `child` is `parent` or lies inside it.
    bool focus_contains(FocusId parent, FocusId child) const;
    // The key contexts on the path to `node`, root first.
    std::vector<KeyContext> context_stack(DispatchNodeId node) const;
    // Moves the nodes [start, end) of `source` under the active node, keeping
    // their nesting; the source nodes lose their listeners. Returns whether
    // `focus` was among them.
    bool transfer_range(DispatchTree& source, std::size_t start, std::size_t end, std::optional<FocusId> focus);
    // Drops the nodes from `len` on, as if they had never been pushed.
    void truncate(std::size_t len);
    // Empties the tree, keeping its storage unless far larger than it needed.
    void clear();

private:
    std::vector<DispatchNode> m_nodes;
    std::vector<DispatchNodeId> m_stack;
    std::vector<KeyContext> m_context_stack;
    std::vector<EntityId> m_view_stack;
    absl::flat_hash_map<EntityId, DispatchNodeId, EntityIdHash> m_view_nodes;
    absl::flat_hash_map<std::uint64_t, DispatchNodeId> m_focusable_nodes;
};

// --- tab stops ---

struct TabStopOperation {
    enum class Kind : std::uint8_t { Insert, BeginGroup, EndGroup };
    Kind kind = Kind::Insert;
    FocusId focus;
    std::int64_t index = 0;
    // Tab navigation skips inserted handles that are not tab stops.
    bool tab_stop = true;
};

// The recorded tab-stop operations of a frame and the order built from them.
class TabStopMap {
public:
    void insert(FocusId focus, std::int64_t tab_index = 0, bool tab_stop = true);
    void begin_group(std::int64_t index);
    void end_group();
    void replay(const TabStopOperation& op);
    std::size_t operation_count() const { return m_operations.size(); }
    const std::vector<TabStopOperation>& operations() const { return m_operations; }
    // Focus ids in tab order: by index within each group, then request order.
    std::vector<FocusId> order() const;
    void clear() { m_operations.clear(); }

private:
    std::vector<TabStopOperation> m_operations;
};

// --- listeners, handlers and requests ---

// A mouse event with its type erased.
using AnyMouseEvent = AnyInputEvent;
using MouseListener = UniqueFunction<void(const AnyMouseEvent&, DispatchPhase, Window&, App&)>;

struct CursorStyleRequest {
    std::optional<HitboxId> hitbox;
    CursorStyle style = CursorStyle::Arrow;
};

using TooltipId = std::uint64_t;

// What a tooltip request carries: the view, the mouse position when it was
// built, and the check whether it is still wanted.
struct ShownTooltip {
    AnyView view;
    Point<Pixels> mouse_position;
    std::shared_ptr<std::move_only_function<bool(const Bounds<Pixels>&, Window&, App&)>> check;
};

struct TooltipRequest {
    TooltipId id = 0;
    ShownTooltip tooltip;
};

struct TooltipBounds {
    TooltipId id = 0;
    Bounds<Pixels> bounds;
};

// --- output ranges ---

struct PrepaintIndex {
    std::size_t hitboxes = 0;
    std::size_t tooltips = 0;
    std::size_t deferred_draws = 0;
    std::size_t dispatch_nodes = 0;
    std::size_t accessed_element_states = 0;
    std::size_t line_layout = 0;
    bool operator==(const PrepaintIndex&) const = default;
};

struct PaintIndex {
    std::size_t scene = 0;
    std::size_t blinking_quads = 0;
    std::size_t stepped = 0;
    std::size_t mouse_listeners = 0;
    std::size_t input_handlers = 0;
    std::size_t cursor_styles = 0;
    std::size_t accessed_element_states = 0;
    std::size_t tab_stops = 0;
    std::size_t line_layout = 0;
    std::size_t debug_bounds = 0;
    std::size_t shown_resources = 0;
    bool operator==(const PaintIndex&) const = default;
};

template <typename I>
struct IndexRange {
    I start;
    I end;
};

struct DeferredDraw {
    EntityId current_view;
    std::uint32_t priority = 0;
    DispatchNodeId parent_node = 0;
    ElementIdStack element_id_stack;
    std::vector<TextStyleRefinement> text_style_stack;
    std::optional<ContentMask<Pixels>> content_mask;
    Pixels rem_size;
    Point<Pixels> absolute_offset;
    // Absent when the request was carried over from the previous frame.
    std::optional<AnyElement> element;
    IndexRange<PrepaintIndex> prepaint_range;
    IndexRange<PaintIndex> paint_range;
};

// --- element state ---

struct ElementStateKey {
    UniqueElementId id;
    TypeId type;
    bool operator==(const ElementStateKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const ElementStateKey& key)
    {
        return H::combine(std::move(h), key.id, key.type.name_hash, key.type.tag);
    }
};

class ElementStateBox {
public:
    virtual ~ElementStateBox() = default;
    virtual TypeId type() const = 0;
};

template <typename S>
class TypedElementStateBox final : public ElementStateBox {
public:
    TypeId type() const override { return type_id_of<S>(); }
    std::optional<S> value;
};

// --- the frame ---

// A quad of the frame shown only while `visible` answers true (a caret): a
// blink switches it in the drawn scene, without drawing the frame again.
struct BlinkingQuad {
    // As painted, shown.
    Quad quad;
    std::shared_ptr<const std::function<bool()>> visible;
    bool shown = true;
    // Its place in the finished scene's quads.
    std::optional<std::size_t> index;
};

// Which of several pictures painted in one place shows (a spinner's frames):
// the one of `steps` that a clock ticking every `step` from `start` is at.
// Clocks started on the tick of a shared one (`on_tick`) step together.
struct StepClock {
    Instant start;
    Duration step{1};
    std::uint32_t steps = 1;

    // The clock whose first step starts at the last tick of a clock that
    // ticks every `step` since the epoch, at or before `now`.
    static StepClock on_tick(Instant now, Duration step, std::uint32_t steps);
    std::uint32_t at(Instant now) const;
    // The first tick after `now`.
    Instant next_tick(Instant now) const;
};

// A box or glyph painted for one step of a stepped picture: a tick switches
// it in the drawn scene (away, by a size of nothing), without drawing the
// frame again.
struct SteppedPrimitive {
    StepClock clock;
    std::uint32_t step = 0;
    // As painted, shown; of the scene's quads, monochrome or polychrome sprites.
    std::variant<Quad, MonochromeSprite, PolychromeSprite> record;
    bool shown = true;
    // Its place in the finished scene's list of its kind.
    std::optional<std::size_t> index;
};

struct Frame {
    Scene scene;
    std::vector<BlinkingQuad> blinking_quads;
    std::vector<SteppedPrimitive> stepped;
    absl::flat_hash_map<ElementStateKey, std::unique_ptr<ElementStateBox>> element_states;
    std::vector<ElementStateKey> accessed_element_states;
    std::vector<std::optional<MouseListener>> mouse_listeners;
    DispatchTree dispatch_tree;
    std::vector<Hitbox> hitboxes;
    std::vector<DeferredDraw> deferred_draws;
    std::vector<std::unique_ptr<PlatformInputHandler>> input_handlers;
    std::vector<std::optional<TooltipRequest>> tooltip_requests;
    std::vector<CursorStyleRequest> cursor_styles;
    // In the order the title bar registered them.
    std::vector<std::pair<WindowControlArea, HitboxId>> window_control_hitboxes;
    TabStopMap tab_stops;
    // Bounds of the elements that asked to be found by a debug selector
    // (the last one of a selector wins), filled from the log when the frame
    // is finished; the log in paint order is what replayed output repeats.
    absl::flat_hash_map<std::string, Bounds<Pixels>> debug_bounds;
    std::vector<std::pair<std::string, Bounds<Pixels>>> debug_bounds_log;
    // What the frame's paint shows and keeps alive while it is on screen.
    std::vector<std::shared_ptr<const void>> shown_resources;
    std::optional<FocusId> focus;
    bool window_active = false;

    // The focus ids from the root to the focused element; empty without focus.
    absl::InlinedVector<FocusId, 8> focus_path() const;
    // Empties every list, keeping the storage.
    void clear();
};

} // namespace rizu
