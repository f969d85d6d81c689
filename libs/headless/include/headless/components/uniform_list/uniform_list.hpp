#pragma once

// A vertical list of many items of one height. It measures one item,
// derives every position from that height and renders only the rows that
// meet the viewport; its scroll state lives in a `UniformListScrollHandle`
// that its owner keeps (whose base handle the owner has the list track).
// Main thread only, inside the frame cycle.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/interactivity/styled.hpp>

#include "headless/components/uniform_list/uniform_list_scroll_handle.hpp"

namespace headless {

using ItemElements = absl::InlinedVector<rizu::AnyElement, 64>;
// The elements of items start to end - 1, in order.
using RenderRange = std::function<ItemElements(std::size_t start, std::size_t end, rizu::Window&, rizu::App&)>;

struct UniformListDecorationInput {
    std::size_t start = 0;
    std::size_t end = 0;
    rizu::Bounds<rizu::Pixels> bounds;
    rizu::Point<rizu::Pixels> offset;
    rizu::Pixels item_height;
    std::size_t item_count = 0;
};
using UniformListDecoration =
    std::function<rizu::AnyElement(const UniformListDecorationInput&, rizu::Window&, rizu::App&)>;

// Plain: the layout comes from the style. Inferred: as tall as the items,
// within the room given.
enum class ListSizing : std::uint8_t { Inferred = 0, Plain = 1 };
// Fit: items as wide as the list. Unconstrained: wider items scroll sideways.
enum class ListHorizontalSizing : std::uint8_t { Fit = 0, Unconstrained = 1 };

class UniformList : public rizu::Styled<UniformList>, public rizu::InteractiveElement<UniformList> {
public:
    struct PrepaintState {
        std::optional<rizu::Hitbox> hitbox;
        std::vector<rizu::AnyElement> items;
        std::vector<rizu::AnyElement> decorations;
    };
    using RequestLayoutState = std::monostate;

    UniformList(rizu::ElementId id, std::size_t item_count, RenderRange render);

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
    std::size_t item_count = 0;
    std::shared_ptr<RenderRange> render;
    std::size_t item_to_measure = 0;
    std::vector<UniformListDecoration> decorations;
    ListSizing sizing = ListSizing::Plain;
    ListHorizontalSizing horizontal_sizing = ListHorizontalSizing::Fit;
    std::optional<UniformListScrollHandle> scroll_handle;

private:
    rizu::Size<rizu::Pixels> measure_item(rizu::Window& window, rizu::App& app) const;
};

// The rows of a viewport `viewport` high scrolled to `y`, items `h` high:
// the first row that shows and one past the last, within the item count.
std::pair<std::size_t, std::size_t> visible_rows(float border_top, float y, float viewport, float h,
                                                 std::size_t item_count);

// The offset y after carrying out `request` in a list of `item_count` rows
// of height `h` in a viewport `viewport` high, scrolled to `y`; none when
// the request leaves it unchanged.
std::optional<float> scroll_to_item_offset(const DeferredScrollToItem& request, bool flipped, std::size_t item_count,
                                           float h, float viewport, float content_height, float y);

} // namespace headless
