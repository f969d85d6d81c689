#pragma once

// A leaf that covers its parent (absolute, 100% by 100%) and hands its own
// bounds to code of whoever builds it: the prepaint callback learns them
// every frame, the paint callback paints inside them. When the bounds
// differ from the previous frame's it asks for another frame, so a view that
// places things from them catches up.

#include <functional>
#include <optional>
#include <source_location>
#include <utility>

#include <rizu/element.hpp>
#include <rizu/unique_function.hpp>

namespace rizu::components::bounded {

// The element's bounds as of its last prepaint.
struct BoundedElementState {
    Bounds<Pixels> bounds;
};

class Bounded {
public:
    using RequestLayoutState = Style;
    // Whether the prepaint callback ran in this frame.
    using PrepaintState = bool;
    using Callback = UniqueFunction<void(Bounds<Pixels>, Window&, App&)>;

    // Identified by where it is built, so two at different lines keep apart.
    explicit Bounded(std::source_location location = std::source_location::current());

    // building
    StyleRefinement& style() { return m_style; }
    Bounded& set_id(std::optional<ElementId> id)
    {
        m_id = std::move(id);
        return *this;
    }
    Bounded& on_prepaint(Callback callback)
    {
        m_prepaint = std::move(callback);
        return *this;
    }
    Bounded& on_paint(Callback callback)
    {
        m_paint = std::move(callback);
        return *this;
    }
    // Out of line, so includers do not instantiate the element's drawable.
    AnyElement into_any_element() &&;

    // element
    std::optional<ElementId> id() const { return m_id; }
    std::pair<LayoutId, Style> request_layout(const std::optional<UniqueElementId>& id, Window& window, App& app);
    bool prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, Style& style, Window& window,
                  App& app);
    void paint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, Style& style, bool& prepainted,
               Window& window, App& app);

private:
    StyleRefinement m_style;
    std::optional<ElementId> m_id;
    Callback m_prepaint;
    Callback m_paint;
};

} // namespace rizu::components::bounded

namespace rizu {
using components::bounded::Bounded;
using components::bounded::BoundedElementState;
} // namespace rizu
