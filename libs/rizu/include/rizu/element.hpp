#pragma once

// The least element protocol the window's frame cycle drives: an element
// requests its layout, is prepainted at its laid-out bounds and then painted,
// each exactly once per frame. Elements live in the frame's arena.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <absl/hash/hash.h>

#include <rizu/arena.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/geometry.hpp>
#include <rizu/layout_engine.hpp>
#include <rizu/style.hpp>

namespace rizu {

class App;
class Window;
template <typename T>
class Context;

// One step of an element's identity path.
class ElementId {
public:
    ElementId(std::uint64_t integer) : m_value(integer) {}
    ElementId(std::string name) : m_value(std::move(name)) {}
    ElementId(const char* name) : m_value(std::string(name)) {}

    bool operator==(const ElementId&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const ElementId& id)
    {
        return H::combine(std::move(h), id.m_value);
    }
    std::string to_string() const;

private:
    std::variant<std::uint64_t, std::string> m_value;
};

// The ids from the root element down to an element; shared and immutable.
class GlobalElementId {
public:
    explicit GlobalElementId(std::vector<ElementId> path)
        : m_path(std::make_shared<const std::vector<ElementId>>(std::move(path)))
    {
    }
    const std::vector<ElementId>& path() const { return *m_path; }
    bool operator==(const GlobalElementId& other) const { return *m_path == *other.m_path; }
    template <typename H>
    friend H AbslHashValue(H h, const GlobalElementId& id)
    {
        return H::combine(std::move(h), *id.m_path);
    }
    std::string to_string() const;

private:
    std::shared_ptr<const std::vector<ElementId>> m_path;
};

// What an element kind implements. `prepaint` and `paint` receive the
// bounds the layout gave the element, in window coordinates.
class Element {
public:
    virtual ~Element() = default;
    virtual LayoutId request_layout(Window& window, App& app) = 0;
    virtual void prepaint(Bounds<Pixels> bounds, Window& window, App& app) = 0;
    virtual void paint(Bounds<Pixels> bounds, Window& window, App& app) = 0;
};

// An element with its phase state, as the arena holds it.
class Drawable {
public:
    explicit Drawable(std::unique_ptr<Element> element) : m_element(std::move(element)) {}

    LayoutId request_layout(Window& window, App& app);
    void prepaint(Window& window, App& app);
    void paint(Window& window, App& app);
    Size<Pixels> layout_as_root(Size<AvailableSpace> available, Window& window, App& app);

private:
    enum class Phase : std::uint8_t { Start, LayoutRequested, LayoutComputed, Prepainted, Painted };
    std::unique_ptr<Element> m_element;
    Phase m_phase = Phase::Start;
    LayoutId m_layout_id;
    Bounds<Pixels> m_bounds;
};

// The frame's handle of an element in the arena.
class AnyElement {
public:
    AnyElement() = default;
    explicit AnyElement(std::unique_ptr<Element> element);
    template <typename E>
        requires std::derived_from<E, Element>
    static AnyElement from(E element)
    {
        return AnyElement(std::make_unique<E>(std::move(element)));
    }

    LayoutId request_layout(Window& window, App& app) { return m_drawable->request_layout(window, app); }
    void prepaint(Window& window, App& app) { m_drawable->prepaint(window, app); }
    void paint(Window& window, App& app) { m_drawable->paint(window, app); }
    // Lays the element out on its own with the given room; its size.
    Size<Pixels> layout_as_root(Size<AvailableSpace> available, Window& window, App& app)
    {
        return m_drawable->layout_as_root(available, window, app);
    }
    // Prepaints an element laid out as a root with `origin` as its offset.
    void prepaint_at(Point<Pixels> origin, Window& window, App& app);
    void prepaint_as_root(Point<Pixels> origin, Size<AvailableSpace> available, Window& window, App& app);
    bool is_valid() const { return m_drawable.is_valid(); }
    explicit operator bool() const { return static_cast<bool>(m_drawable); }

private:
    arena::ArenaBox<Drawable> m_drawable;
};

// A view entity with the way to render it into an element. A cached view
// repeats its recorded output while nothing it read has changed.
class AnyView {
public:
    template <typename V>
    static AnyView from(const Entity<V>& entity);

    EntityId entity_id() const { return m_entity.entity_id(); }
    const AnyEntity& entity() const { return m_entity; }
    // The same view with its output reused while it is clean; laid out with
    // `style` (usually a fixed or full size).
    AnyView cached(Style style) const
    {
        AnyView copy = *this;
        copy.m_cache_style = std::move(style);
        return copy;
    }
    bool is_cached() const { return m_cache_style.has_value(); }
    AnyElement into_element() const;
    // Renders the view's content element (without the view wrapper).
    AnyElement render(Window& window, App& app) const { return m_render(m_entity, window, app); }

private:
    using RenderFn = AnyElement (*)(const AnyEntity&, Window&, App&);
    AnyView(AnyEntity entity, RenderFn render) : m_entity(std::move(entity)), m_render(render) {}

    AnyEntity m_entity;
    RenderFn m_render = nullptr;
    std::optional<Style> m_cache_style;
};

// An element that paints nothing and takes the room its style gives.
class EmptyElement final : public Element {
public:
    explicit EmptyElement(Style style = {}) : m_style(std::move(style)) {}
    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds<Pixels>, Window&, App&) override {}
    void paint(Bounds<Pixels>, Window&, App&) override {}

private:
    Style m_style;
};

} // namespace rizu
