#pragma once

// The lasting half of a virtual vertical list: every item's cached size, a
// logical scroll position (an anchor item and an offset into it, so that
// inserting or measuring items elsewhere does not move what the user sees),
// and the choice each frame of which items to render. Handles are cheap
// clones of one shared record; main thread only. Every operation borrows
// the record for its duration and a nested borrow aborts (an item renderer
// must not touch the list it is rendered by).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <absl/functional/function_ref.h>

#include <rizu/components/list/list_entries.hpp>
#include <rizu/element.hpp>
#include <rizu/geometry.hpp>
#include <rizu/layout_engine.hpp>

namespace rizu {

class App;
class Window;

struct ListOffset {
    std::uint64_t item_ix = 0;
    Pixels offset_in_item{};
    bool operator==(const ListOffset&) const = default;
    std::string debug() const;
};

enum class ListAlignment : std::uint8_t { Top, Bottom };

struct LaidOutItem {
    std::uint64_t index = 0;
    AnyElement element;
    Size<Pixels> size{};
};

struct ItemLayoutResult {
    std::deque<LaidOutItem> items;
    ListOffset scroll_top;
    Pixels max_item_width{};
};

// Renders item `index` and measures it in `space`. When `keep` is given the
// element is stored there for prepaint; otherwise it is dropped at once.
using ListItemMeasure = absl::FunctionRef<Size<Pixels>(std::uint64_t index, Size<AvailableSpace> space, AnyElement* keep)>;

class ListState {
public:
    ListState(std::size_t item_count, ListAlignment alignment, Pixels measure_margin);

    // --- items ---
    std::size_t item_count() const;
    void splice(std::size_t start, std::size_t end, std::size_t count);
    // Heights depend on the width: a new width makes every item unmeasured.
    void reset_measurements();

    // --- position ---
    // The stored anchor, or the start or end of the list when there is none.
    ListOffset scroll_anchor() const;
    bool is_anchored() const;
    void set_scroll_anchor(std::optional<ListOffset> anchor);
    Pixels content_height() const;
    ListAlignment alignment() const;
    Pixels measure_margin() const;

    // --- frame steps ---
    ItemLayoutResult layout_items(std::optional<Pixels> available_width, Pixels available_height,
                                  Pixels padding_top, Pixels padding_bottom, ListItemMeasure measure);
    // Lays the items out for `bounds` and prepaints the ones that show, each
    // clipped to the list. When `autoscroll` is allowed and an item asks to be
    // scrolled into view, the anchor that brings it in is returned instead
    // and everything the attempt added to the frame is dropped. A list no
    // taller than its vertical padding prepaints no item.
    std::expected<ItemLayoutResult, ListOffset> prepaint_visible_items(Bounds<Pixels> bounds, Edges<Pixels> padding,
                                                                       bool autoscroll, ListItemMeasure measure,
                                                                       Window& window, App& app);
    // The scroll-wheel step: moves the anchor captured at paint by `delta_y`,
    // then notifies `view` so that it is drawn again.
    void apply_scroll(ListOffset captured_anchor, Pixels captured_height, Pixels delta_y, EntityId view, App& app);
    void apply_scroll(ListOffset captured_anchor, Pixels captured_height, Pixels delta_y);
    // What the last prepaint saw, for scrolling and the scrollbar.
    void set_last_layout(Bounds<Pixels> bounds, Edges<Pixels> padding);
    std::optional<Bounds<Pixels>> last_bounds() const;

    // --- scrollbar ---
    void begin_scrollbar_drag();
    void end_scrollbar_drag();
    Size<Pixels> scrollbar_max_offset() const;
    Bounds<Pixels> scrollbar_viewport() const;
    Point<Pixels> scrollbar_offset() const;
    void set_scrollbar_offset(Point<Pixels> point);

    // The cached size of one item (tests and scrollbars read it).
    ListEntry entry(std::size_t index) const;

private:
    struct Record;
    static ItemLayoutResult layout_in(Record& record, std::optional<Pixels> available_width, Pixels available_height,
                                      Pixels padding_top, Pixels padding_bottom, ListItemMeasure measure);
    class Borrow;
    class SharedBorrow;

    std::shared_ptr<Record> m_record;
};

} // namespace rizu
