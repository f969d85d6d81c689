#pragma once

// An element kind that was given an id. Operations that keep state between
// frames (clicks, drags, hover, focus of its own, scroll offsets) only make
// sense with an id; builders hand back this wrapper from `id(...)`, which
// forwards the style and interaction setters to the element inside.

#include <optional>
#include <utility>

#include <xstd/panic.hpp>

#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/styled.hpp>

namespace rizu {

[[noreturn]] void stateful_base_taken();

// `E` provides `style()` and `interactivity()`.
template <typename E>
class StatefulElement : public Styled<StatefulElement<E>>, public InteractiveElement<StatefulElement<E>> {
public:
    // Builders hand their element over as an rvalue; it moves once, into place.
    StatefulElement(E&& base, ElementId id) : m_base(std::in_place, std::move(base)), m_id(std::move(id)) {}
    StatefulElement(const E& base, ElementId id) : m_base(std::in_place, base), m_id(std::move(id)) {}

    // Aborts once the element was taken out.
    E& base_mut()
    {
        if (!m_base)
            stateful_base_taken();
        return *m_base;
    }
    E into_inner()
    {
        if (!m_base)
            stateful_base_taken();
        E base = std::move(*m_base);
        m_base.reset();
        return base;
    }
    const ElementId& element_id() const { return m_id; }

    StyleRefinement& style() { return base_mut().style(); }
    Interactivity& interactivity() { return base_mut().interactivity(); }

    // The container's child operations, when it has them.
    template <typename C>
        requires requires(E& e, C&& c) { std::move(e).child(std::forward<C>(c)); }
    StatefulElement&& child(C&& c)
    {
        (void)std::move(base_mut()).child(std::forward<C>(c));
        return std::move(*this);
    }
    template <typename R>
        requires requires(E& e, R&& r) { std::move(e).children(std::forward<R>(r)); }
    StatefulElement&& children(R&& range)
    {
        (void)std::move(base_mut()).children(std::forward<R>(range));
        return std::move(*this);
    }

    // Moves the element straight into its arena slot.
    AnyElement into_any_element()
    {
        AnyElement element = AnyElement::from(std::move(base_mut()));
        m_base.reset();
        return element;
    }

private:
    std::optional<E> m_base;
    ElementId m_id;
};

} // namespace rizu
