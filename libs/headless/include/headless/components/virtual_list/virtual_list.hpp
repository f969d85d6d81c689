#pragma once

// A list along one axis whose items have sizes known in advance: it renders
// only the items in view plus one, placed by offsets it caches in element
// state for as long as the item-size list stays equal. The data grid lays
// each row's scrolling cells out with it.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/interactivity/styled.hpp>

#include "headless/components/layout/kit_layout.hpp"
#include "headless/components/uniform_list/uniform_list.hpp"

namespace headless {

using ItemSizes = std::shared_ptr<const std::vector<rizu::Size<rizu::Pixels>>>;

// Extents (size along the axis plus the gap, none after the last) and
// start offsets, kept under the list's id.
struct VirtualListState {
    std::vector<float> extents;
    std::vector<float> offsets;
    float total = 0;
    ItemSizes sizes;
};

class VirtualList : public rizu::Styled<VirtualList>, public rizu::InteractiveElement<VirtualList> {
public:
    struct PrepaintState {
        std::optional<rizu::Hitbox> hitbox;
        std::vector<rizu::AnyElement> items;
    };
    using RequestLayoutState = std::monostate;

    VirtualList(rizu::ElementId id, Axis axis, std::size_t item_count, ItemSizes sizes, RenderRange render);

    rizu::StyleRefinement& style() { return interactivity_.base_style; }
    rizu::Interactivity& interactivity() { return interactivity_; }
    // Out of line, so includers do not instantiate the list's drawable.
    rizu::AnyElement into_any_element() &&;

    std::optional<rizu::ElementId> id() const { return interactivity_.element_id; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                             rizu::Window& window, rizu::App& app);
    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                           std::monostate&, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds, std::monostate&,
               PrepaintState& state, rizu::Window& window, rizu::App& app);

    rizu::Interactivity interactivity_;
    Axis axis = Axis::Vertical;
    std::size_t item_count = 0;
    ItemSizes sizes;
    std::shared_ptr<RenderRange> render;
    std::optional<rizu::ScrollHandle> scroll_handle;

private:
    std::optional<VirtualListState> m_state;
};

// The items to render for a viewport `viewport` long scrolled to `offset`
// (zero or negative): the first whose end passes the start and one past the
// item after the one that crosses the far edge.
std::pair<std::size_t, std::size_t> virtual_range(const VirtualListState& state, std::size_t item_count,
                                                  float leading_border, float offset, float viewport);

} // namespace headless
