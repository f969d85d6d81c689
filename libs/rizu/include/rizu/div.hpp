#pragma once

// The box element: the general container of the UI, an `Interactivity` plus
// children painted in the order they were added. Built every frame:
//
//     div().flex().flex_col().child("Title").child(div().id("list").overflow_y_scroll().children(rows))

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/element.hpp>
#include <rizu/image_cache.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/interactivity/styled.hpp>

namespace rizu {

class Div : public Styled<Div>, public InteractiveElement<Div> {
public:
    using RequestLayoutState = absl::InlinedVector<LayoutId, 2>;
    using PrepaintState = std::optional<Hitbox>;
    using ChildrenPrepainted = UniqueFunction<void(const std::vector<Bounds<Pixels>>&, Window&, App&)>;
    using PrepaintOrder = UniqueFunction<std::vector<std::size_t>(Window&, App&)>;

    Div() = default;
    static Div with_interactivity(Interactivity interactivity);

    StyleRefinement& style() { return m_interactivity.base_style; }
    Interactivity& interactivity() { return m_interactivity; }
    const absl::InlinedVector<AnyElement, 2>& children_elements() const { return m_children; }

    // The id also goes into the interactivity, so the element's steps see it.
    StatefulElement<Div> id(ElementId id);

    template <typename C>
        requires IntoElement<C>
    Div&& child(C&& c)
    {
        m_children.push_back(rizu::into_any_element(std::forward<C>(c)));
        return std::move(*this);
    }
    // An absent child adds nothing.
    template <typename C>
        requires IntoElement<C>
    Div&& child(std::optional<C> c)
    {
        if (c)
            m_children.push_back(rizu::into_any_element(std::move(*c)));
        return std::move(*this);
    }
    template <typename R>
    Div&& children(R&& range)
    {
        if constexpr (requires { std::size(range); })
            m_children.reserve(m_children.size() + std::size(range));
        for (auto&& c : range) {
            if constexpr (std::is_lvalue_reference_v<R>)
                child(c);
            else
                child(std::move(c));
        }
        return std::move(*this);
    }
    // Receives the children's laid-out bounds after prepaint.
    Div&& on_children_prepainted(ChildrenPrepainted listener)
    {
        m_children_prepainted = std::move(listener);
        return std::move(*this);
    }
    // Prepaints only the listed children, in the listed order; it must name
    // every child, since paint visits them all.
    Div&& with_prepaint_order(PrepaintOrder order)
    {
        m_prepaint_order = std::move(order);
        return std::move(*this);
    }

    // Asked for an image cache at each frame step; the images inside without
    // a cache of their own load through the one it yields.
    Div&& image_cache_provider(ImageCacheProvider provider)
    {
        m_image_cache_provider = std::move(provider);
        return std::move(*this);
    }

    // Out of line: the drawable of a div, instantiated inline, costs every
    // file that includes this header about a second of compile time.
    AnyElement into_any_element();

    // --- element ---
    std::optional<ElementId> id() const { return m_interactivity.element_id; }
    std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<UniqueElementId>& id, Window& window,
                                                           App& app);
    PrepaintState prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds,
                           RequestLayoutState& layout_ids, Window& window, App& app);
    void paint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState& layout_ids,
               PrepaintState& hitbox, Window& window, App& app);

private:
    Interactivity m_interactivity;
    absl::InlinedVector<AnyElement, 2> m_children;
    std::optional<ChildrenPrepainted> m_children_prepainted;
    std::optional<PrepaintOrder> m_prepaint_order;
    std::optional<ImageCacheProvider> m_image_cache_provider;

    std::shared_ptr<AnyImageCache> provided_image_cache(Window& window, App& app);
    void interactive_prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, Size<Pixels> content,
                              const std::vector<Bounds<Pixels>>& child_bounds, Window& window, App& app);
};

using StatefulDiv = StatefulElement<Div>;

inline Div div() { return Div(); }

// The extent of children laid out at `bounds`: from the smallest origin to
// the largest far corner (never below (0, 0)); the element's own size when
// it has no children.
Size<Pixels> content_size(std::span<const Bounds<Pixels>> children, Size<Pixels> own);

} // namespace rizu
