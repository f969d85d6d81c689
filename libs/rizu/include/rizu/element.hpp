#pragma once

// The element protocol. Elements are plain values that render functions
// build anew every frame. To take part in a frame an element is moved into
// the frame's arena inside a `Drawable<E>`, which pairs it with its phase and
// runs it through request_layout, measure (optional, repeatable), prepaint
// and paint, in that order, once each; any other order is a programming
// error and aborts with a fixed message. `AnyElement` is the type-erased
// handle parents keep their children by.
//
// An element kind E is a movable value with two state types and four
// operations:
//
//     using RequestLayoutState = ...;   // std::monostate when none
//     using PrepaintState = ...;
//     std::optional<ElementId> id() const;
//     std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<UniqueElementId>&, Window&, App&);
//     PrepaintState prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, RequestLayoutState&, Window&, App&);
//     void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, RequestLayoutState&, PrepaintState&, Window&, App&);
//
// A parent drives its children from its own steps: it requests their
// layouts in its request_layout, prepaints them in its prepaint and paints
// them in its paint. Main thread only; the arena is per thread and cleared
// after each draw, so nothing may keep an `AnyElement` past its frame.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <rizu/arena.hpp>
#include <rizu/element_id.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/geometry.hpp>
#include <rizu/layout_engine.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/stack_guard.hpp>
#include <rizu/style.hpp>
#include <rizu/type_id.hpp>

namespace rizu {

class App;
class Window;
class AnyElement;
template <typename T>
class Context;

using DispatchNodeId = std::size_t;

template <typename E>
concept ElementKind =
    std::movable<E> && std::movable<typename E::RequestLayoutState> && std::movable<typename E::PrepaintState> &&
    requires(E& e, const E& ce, const std::optional<UniqueElementId>& id, Window& window, App& app,
             Bounds<Pixels> bounds, typename E::RequestLayoutState& layout, typename E::PrepaintState& prepaint) {
        { ce.id() } -> std::convertible_to<std::optional<ElementId>>;
        { e.request_layout(id, window, app) } -> std::same_as<std::pair<LayoutId, typename E::RequestLayoutState>>;
        { e.prepaint(id, bounds, layout, window, app) } -> std::same_as<typename E::PrepaintState>;
        e.paint(id, bounds, layout, prepaint, window, app);
    };

// Two available spaces are equal when both axes are the same constraint, and
// definite ones carry equal floats (NaN never equals).
inline bool same_available_space(const Size<AvailableSpace>& a, const Size<AvailableSpace>& b)
{
    auto same = [](const AvailableSpace& x, const AvailableSpace& y) {
        if (x.kind != y.kind)
            return false;
        return x.kind != AvailableSpace::Kind::Definite || x.value.value == y.value.value;
    };
    return same(a.width, b.width) && same(a.height, b.height);
}

// What the drawable steps need of the window, kept out of line so this
// header does not need the window's.
namespace drawable {
void push_element_id(Window& window, ElementId id);
void pop_element_id(Window& window);
UniqueElementId unique_element_id(const Window& window);
DispatchNodeId push_dispatch_node(Window& window);
void pop_dispatch_node(Window& window);
void set_active_dispatch_node(Window& window, DispatchNodeId node);
Bounds<Pixels> layout_bounds(Window& window, LayoutId id);
void compute_layout(Window& window, LayoutId id, Size<AvailableSpace> available, App& app);
[[noreturn]] void abort_phase(const char* message);
} // namespace drawable

// One element of one frame with the phase it has reached. The phase and
// both states live inside it: one arena allocation per element per frame.
template <ElementKind E>
class Drawable {
public:
    using RequestLayoutState = typename E::RequestLayoutState;
    using PrepaintState = typename E::PrepaintState;

    struct Start {};
    struct RequestLayout {
        LayoutId layout_id;
        std::optional<UniqueElementId> id;
        RequestLayoutState state;
    };
    struct LayoutComputed {
        LayoutId layout_id;
        std::optional<UniqueElementId> id;
        Size<AvailableSpace> available;
        RequestLayoutState state;
    };
    struct Prepaint {
        DispatchNodeId node;
        std::optional<UniqueElementId> id;
        Bounds<Pixels> bounds;
        RequestLayoutState request_layout;
        PrepaintState prepaint;
    };
    struct Painted {};
    using DrawPhase = std::variant<Start, RequestLayout, LayoutComputed, Prepaint, Painted>;

    explicit Drawable(E&& element) : m_element(std::move(element)) {}
    explicit Drawable(const E& element) : m_element(element) {}

    E& element() { return m_element; }
    const DrawPhase& phase() const { return m_phase; }

    LayoutId request_layout(Window& window, App& app)
    {
        DrawPhase phase = std::exchange(m_phase, Start{});
        if (!std::holds_alternative<Start>(phase))
            drawable::abort_phase("must call request_layout only once");
        std::optional<ElementId> element_id = m_element.id();
        std::optional<UniqueElementId> id;
        if (element_id) {
            drawable::push_element_id(window, std::move(*element_id));
            id = drawable::unique_element_id(window);
        }
        // Every step of a kind runs under the stack guard, so nesting depth is
        // bounded by memory, not by the thread's stack.
        auto [layout_id, state] = with_stack_guard([&] { return m_element.request_layout(id, window, app); });
        if (id)
            drawable::pop_element_id(window);
        m_phase = RequestLayout{layout_id, std::move(id), std::move(state)};
        return layout_id;
    }

    Size<Pixels> measure(Size<AvailableSpace> available, Window& window, App& app)
    {
        if (std::holds_alternative<Start>(m_phase))
            request_layout(window, app);
        DrawPhase phase = std::exchange(m_phase, Start{});
        LayoutId layout_id;
        if (auto* requested = std::get_if<RequestLayout>(&phase)) {
            layout_id = requested->layout_id;
            drawable::compute_layout(window, layout_id, available, app);
            m_phase = LayoutComputed{layout_id, std::move(requested->id), available, std::move(requested->state)};
        } else if (auto* computed = std::get_if<LayoutComputed>(&phase)) {
            layout_id = computed->layout_id;
            if (!same_available_space(computed->available, available))
                drawable::compute_layout(window, layout_id, available, app);
            computed->available = available;
            m_phase = std::move(*computed);
        } else {
            drawable::abort_phase("cannot measure after painting");
        }
        return drawable::layout_bounds(window, layout_id).size;
    }

    void prepaint(Window& window, App& app)
    {
        DrawPhase phase = std::exchange(m_phase, Start{});
        RequestLayout laid_out = [&]() -> RequestLayout {
            if (auto* requested = std::get_if<RequestLayout>(&phase))
                return std::move(*requested);
            if (auto* computed = std::get_if<LayoutComputed>(&phase))
                return RequestLayout{computed->layout_id, std::move(computed->id), std::move(computed->state)};
            drawable::abort_phase("must call request_layout before prepaint");
        }();
        std::optional<ElementId> element_id = m_element.id();
        if (element_id)
            drawable::push_element_id(window, std::move(*element_id));
        Bounds<Pixels> bounds = drawable::layout_bounds(window, laid_out.layout_id);
        DispatchNodeId node = drawable::push_dispatch_node(window);
        PrepaintState prepaint =
            with_stack_guard([&] { return m_element.prepaint(laid_out.id, bounds, laid_out.state, window, app); });
        drawable::pop_dispatch_node(window);
        if (element_id)
            drawable::pop_element_id(window);
        m_phase = Prepaint{node, std::move(laid_out.id), bounds, std::move(laid_out.state), std::move(prepaint)};
    }

    void paint(Window& window, App& app)
    {
        DrawPhase phase = std::exchange(m_phase, Start{});
        auto* prepainted = std::get_if<Prepaint>(&phase);
        if (!prepainted)
            drawable::abort_phase("must call prepaint before paint");
        std::optional<ElementId> element_id = m_element.id();
        if (element_id)
            drawable::push_element_id(window, std::move(*element_id));
        drawable::set_active_dispatch_node(window, prepainted->node);
        with_stack_guard([&] {
            m_element.paint(prepainted->id, prepainted->bounds, prepainted->request_layout, prepainted->prepaint,
                            window, app);
        });
        if (element_id)
            drawable::pop_element_id(window);
        m_phase = Painted{};
    }

private:
    E m_element;
    DrawPhase m_phase;
};

// The operations of one element kind, reached through `AnyElement`.
struct ElementVTable {
    void (*drop)(void* drawable);
    std::size_t size;
    std::size_t align;
    TypeId type;
    void* (*as_any)(void* drawable);
    LayoutId (*request_layout)(void* drawable, Window& window, App& app);
    void (*prepaint)(void* drawable, Window& window, App& app);
    void (*paint)(void* drawable, Window& window, App& app);
    Size<Pixels> (*measure)(void* drawable, Size<AvailableSpace> available, Window& window, App& app);
};

template <ElementKind E>
inline const ElementVTable element_vtable{
    [](void* d) { static_cast<Drawable<E>*>(d)->~Drawable<E>(); },
    sizeof(Drawable<E>),
    alignof(Drawable<E>),
    type_id_of<E>(),
    [](void* d) -> void* { return &static_cast<Drawable<E>*>(d)->element(); },
    [](void* d, Window& w, App& a) { return static_cast<Drawable<E>*>(d)->request_layout(w, a); },
    [](void* d, Window& w, App& a) { static_cast<Drawable<E>*>(d)->prepaint(w, a); },
    [](void* d, Window& w, App& a) { static_cast<Drawable<E>*>(d)->paint(w, a); },
    [](void* d, Size<AvailableSpace> s, Window& w, App& a) { return static_cast<Drawable<E>*>(d)->measure(s, w, a); },
};

// Handle of an element in the frame's arena. Every operation first checks
// that the arena was not cleared since the element was allocated.
class AnyElement {
public:
    AnyElement() = default;
    // The element is moved (or copied) once, straight into its arena slot:
    // a box element is a few kilobytes.
    template <typename T, typename E = std::remove_cvref_t<T>>
        requires ElementKind<E>
    static AnyElement from(T&& element)
    {
        auto [drawable, flag] = element_arena().emplace<Drawable<E>>(std::forward<T>(element)).into_raw();
        return AnyElement(drawable, std::move(flag), &element_vtable<E>);
    }

    // steps
    LayoutId request_layout(Window& window, App& app) { return m_vtable->request_layout(get(), window, app); }
    // Reports the handle of the element this prepaint focused, if any.
    std::optional<FocusHandle> prepaint(Window& window, App& app);
    void paint(Window& window, App& app) { m_vtable->paint(get(), window, app); }
    // Lays the element out as a root in `available`; its size. Repeating it
    // for the same space does not lay out again.
    Size<Pixels> measure(Size<AvailableSpace> available, Window& window, App& app)
    {
        return m_vtable->measure(get(), available, window, app);
    }
    // Prepaints with `origin` as the absolute element offset.
    std::optional<FocusHandle> prepaint_at(Point<Pixels> origin, Window& window, App& app);
    // measure, then prepaint_at.
    std::optional<FocusHandle> prepaint_as_root(Point<Pixels> origin, Size<AvailableSpace> available,
                                                Window& window, App& app);

    // The element placed in a wrapper of its own (one dispatch node deeper).
    // Out of line, as is the view's: instantiated inline, the drawables of
    // both cost every file that includes this header about a second.
    AnyElement into_any_element() const;

    // queries
    template <typename E>
    E* downcast()
    {
        if (!m_vtable || m_vtable->type != type_id_of<E>())
            return nullptr;
        return static_cast<E*>(m_vtable->as_any(get()));
    }
    TypeId element_type() const { return m_vtable ? m_vtable->type : TypeId{}; }
    bool is_valid() const { return m_flag.is_valid(); }
    explicit operator bool() const { return m_drawable != nullptr; }

private:
    AnyElement(void* drawable, arena::detail::ArenaFlag flag, const ElementVTable* vtable)
        : m_drawable(drawable), m_flag(std::move(flag)), m_vtable(vtable)
    {
    }
    void* get() const
    {
        if (!m_flag.is_valid())
            arena::detail::invalid_arena_dereference();
        return m_drawable;
    }

    void* m_drawable = nullptr;
    arena::detail::ArenaFlag m_flag;
    const ElementVTable* m_vtable = nullptr;
};

// Builders convert with a member `into_any_element()`; plain element kinds
// are allocated as they are.
template <typename T>
concept HasIntoAnyElement = requires(T&& t) {
    { std::forward<T>(t).into_any_element() } -> std::same_as<AnyElement>;
};

template <typename T>
    requires HasIntoAnyElement<T>
AnyElement into_any_element(T&& value)
{
    return std::forward<T>(value).into_any_element();
}

template <typename T, typename E = std::remove_cvref_t<T>>
    requires(ElementKind<E> && !HasIntoAnyElement<E>)
AnyElement into_any_element(T&& element)
{
    return AnyElement::from(std::forward<T>(element));
}

// A shared string becomes a text element.
AnyElement into_any_element(SharedString text);
inline AnyElement into_any_element(const char* text)
{
    return into_any_element(SharedString(text));
}

template <typename T>
concept IntoElement = requires(T&& t) {
    { into_any_element(std::forward<T>(t)) } -> std::same_as<AnyElement>;
};

// Places an existing element where an element value is expected; every
// step forwards to it.
struct AnyElementWrapper {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    AnyElement element;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                       App& app);
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                            App& app);
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
               Window& window, App& app);
};

// A view entity as an element: rendered by leasing the entity and calling
// its render function. With a cached style the view lays itself out as a
// plain box of that style and renders only when something it read changed;
// otherwise the window replays its previous output.
class AnyView {
public:
    using RenderFn = AnyElement (*)(const AnyView& view, Window& window, App& app);
    using RequestLayoutState = std::optional<AnyElement>;
    using PrepaintState = std::optional<AnyElement>;

    AnyView(AnyEntity entity, RenderFn render) : m_entity(std::move(entity)), m_render(render) {}
    template <typename V>
    static AnyView from(const Entity<V>& entity);

    // queries
    EntityId entity_id() const { return m_entity.entity_id(); }
    const AnyEntity& entity() const { return m_entity; }
    bool is_cached() const { return m_cached_style != nullptr; }
    const std::shared_ptr<const StyleRefinement>& cached_style() const { return m_cached_style; }

    // The same view with its output reused while it is clean, laid out with
    // `style` (usually a fixed or full size).
    AnyView cached(StyleRefinement style) const
    {
        AnyView copy = *this;
        copy.m_cached_style = std::make_shared<const StyleRefinement>(std::move(style));
        return copy;
    }
    // The same view cached with `style` (usually a width), its height the
    // one its output measured last time: for content whose height its
    // parent cannot state. A frame where its output's height changed (its
    // first one too) is built twice before it shows: once to measure the
    // output, once at that height.
    AnyView cached_at_drawn_height(StyleRefinement style) const
    {
        AnyView copy = cached(std::move(style));
        copy.m_drawn_height = true;
        return copy;
    }
    bool is_sized_by_output() const { return m_drawn_height; }
    // Renders the view's content element (without the view around it).
    AnyElement render(Window& window, App& app) const { return m_render(*this, window, app); }
    RenderFn render_fn() const { return m_render; }
    AnyElement into_any_element() const;

    // element
    std::optional<ElementId> id() const { return ElementId(entity_id()); }
    std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<UniqueElementId>& id, Window& window,
                                                           App& app);
    PrepaintState prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds,
                           RequestLayoutState& element, Window& window, App& app);
    void paint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState& element,
               PrepaintState& rendered, Window& window, App& app);

private:
    AnyEntity m_entity;
    RenderFn m_render = nullptr;
    std::shared_ptr<const StyleRefinement> m_cached_style;
    bool m_drawn_height = false;
};

// "AnyView { entity: …, render: …, cached_style: … }" for logs and test failures.
std::string debug_form(const AnyView& view);

} // namespace rizu
