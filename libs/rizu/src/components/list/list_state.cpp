/*
 * Keeps a list's scroll position and item sizes so that layout touches just the items near the
 * view. The position is an anchor, an item index plus a pixel offset into that item, and turns
 * into a y through the entries' heights. Both layout paths run layout_in, which measures around
 * the anchor, stores the sizes and corrects the anchor when content runs short. Scrolling and the
 * scrollbar read those sizes and what set_last_layout stored, then move the anchor for the next
 * layout. The shared record is guarded by a run-time borrow count, and conflicting borrows panic.
 */
#include <rizu/components/list/list_state.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/window.hpp>

namespace rizu {

std::string ListOffset::debug() const
{
    return fmt::format("ListOffset {{ item_ix: {}, offset_in_item: {}px }}", item_ix, offset_in_item.value);
}

struct ListState::Record {
    // Empty means no fixed position: the list rests at its start when top-aligned and follows its
    // end when bottom-aligned.
    std::optional<ListOffset> anchor;
    std::optional<float> drag_start_height;
    ListEntries entries;
    std::optional<Bounds<Pixels>> last_bounds;
    std::optional<Edges<Pixels>> last_padding;
    float measure_margin = 0;
    ListAlignment alignment = ListAlignment::Top;
    // 0 free, -1 borrowed exclusively, n > 0 shared by n readers.
    int borrows = 0;

    // Without an anchor a bottom-aligned list starts one past its last item, so layout_in renders
    // nothing forward and fills the view by walking back.
    ListOffset anchor_or_end() const
    {
        if (anchor)
            return *anchor;
        return alignment == ListAlignment::Top ? ListOffset{} : ListOffset{entries.count(), px(0)};
    }
    float drag_or_content_height() const { return drag_start_height.value_or(entries.height()); }
    float max_scroll() const
    {
        Edges<Pixels> pad = last_padding.value_or(Edges<Pixels>{});
        float view = last_bounds ? last_bounds->size.height.value : 0;
        return std::max(0.f, pad.top.value + entries.height() + pad.bottom.value - view);
    }
    // Scrolling to `y`: at the end of a bottom-aligned list it follows the end.
    void scroll_to(float y, float max)
    {
        // Exact float equality works because callers clamp with std::min against this same max,
        // which yields max itself at the end.
        if (y == max && alignment == ListAlignment::Bottom) {
            anchor.reset();
            return;
        }
        // With 40px items, y = 100 falls in item 2, which starts at 80, so the anchor becomes {2,
        // 20px}.
        ListEntries::Position at = entries.seek_y(y);
        anchor = ListOffset{at.index, px(y - at.y)};
    }
};

// Exclusive access for the object's lifetime. It needs a count of 0, so it conflicts with readers
// as well as with another Borrow; SharedBorrow conflicts with this one alone.
class ListState::Borrow {
public:
    explicit Borrow(Record& record) : m_record(record)
    {
        if (record.borrows != 0)
            xstd::panic("ListState is already borrowed");
        record.borrows = -1;
    }
    ~Borrow() { m_record.borrows = 0; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Record* operator->() const { return &m_record; }
    Record& operator*() const { return m_record; }

private:
    Record& m_record;
};

class ListState::SharedBorrow {
public:
    explicit SharedBorrow(Record& record) : m_record(record)
    {
        if (record.borrows < 0)
            xstd::panic("ListState is already mutably borrowed");
        ++record.borrows;
    }
    ~SharedBorrow() { --m_record.borrows; }
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    const Record* operator->() const { return &m_record; }

private:
    Record& m_record;
};

ListState::ListState(std::size_t item_count, ListAlignment alignment, Pixels measure_margin)
    : m_record(std::make_shared<Record>())
{
    // Written without a borrow, as nothing else holds the record yet; splice then takes its own.
    m_record->alignment = alignment;
    m_record->measure_margin = measure_margin.value;
    splice(0, 0, item_count);
}

// In these getters the temporary borrow lasts to the end of the full expression, so the result is
// copied before release.
std::size_t ListState::item_count() const { return SharedBorrow(*m_record)->entries.count(); }
ListAlignment ListState::alignment() const { return SharedBorrow(*m_record)->alignment; }
Pixels ListState::measure_margin() const { return px(SharedBorrow(*m_record)->measure_margin); }
Pixels ListState::content_height() const { return px(SharedBorrow(*m_record)->entries.height()); }
ListOffset ListState::scroll_anchor() const { return SharedBorrow(*m_record)->anchor_or_end(); }
bool ListState::is_anchored() const { return SharedBorrow(*m_record)->anchor.has_value(); }
std::optional<Bounds<Pixels>> ListState::last_bounds() const { return SharedBorrow(*m_record)->last_bounds; }

ListEntry ListState::entry(std::size_t index) const { return SharedBorrow(*m_record)->entries.at(index); }

void ListState::set_scroll_anchor(std::optional<ListOffset> anchor) { Borrow(*m_record)->anchor = anchor; }

void ListState::reset_measurements() { Borrow(*m_record)->entries.reset_measurements(); }

void ListState::set_last_layout(Bounds<Pixels> bounds, Edges<Pixels> padding)
{
    Borrow state(*m_record);
    state->last_bounds = bounds;
    state->last_padding = padding;
}

void ListState::splice(std::size_t start, std::size_t end, std::size_t count)
{
    Borrow state(*m_record);
    state->entries.splice(start, end, count);
    if (!state->anchor)
        return;
    ListOffset& anchor = *state->anchor;
    // Replacing [2, 5) by one item moves an anchor at 7 to 7 - 3 + 1 = 5. With start == end
    // nothing is removed, and an insertion at the anchor's own index pushes the anchor down along
    // with its item.
    if (anchor.item_ix >= start && anchor.item_ix < end)
        anchor = ListOffset{start, px(0)};
    else if (anchor.item_ix >= end)
        anchor.item_ix = anchor.item_ix - (end - start) + count;
}

ItemLayoutResult ListState::layout_items(std::optional<Pixels> available_width, Pixels available_height,
                                         Pixels padding_top, Pixels padding_bottom, ListItemMeasure measure)
{
    Borrow state(*m_record);
    return layout_in(*state, available_width, available_height, padding_top, padding_bottom, measure);
}

// Takes a record that is already borrowed, so that prepaint_visible_items can lay out and keep
// reading entries under one Borrow.
ItemLayoutResult ListState::layout_in(Record& record, std::optional<Pixels> available_width, Pixels available_height,
                                      Pixels padding_top, Pixels padding_bottom, ListItemMeasure measure)
{
    Record* state = &record;
    ListEntries& entries = record.entries;
    const float avail = available_height.value;
    const float margin_limit = state->measure_margin;
    const std::size_t count = entries.count();

    Size<AvailableSpace> space{available_width ? AvailableSpace::definite(*available_width)
                                               : AvailableSpace::min_content(),
                               AvailableSpace::min_content()};
    ItemLayoutResult result;
    std::deque<ListEntry> measured;
    float rendered = padding_top.value;
    float max_width = 0;
    ListOffset anchor = state->anchor_or_end();

    // Below the anchor: render what shows, measure what is new in the margin.
    for (std::uint64_t ix = anchor.item_ix; ix < count; ++ix) {
        float visible = rendered - anchor.offset_in_item.value;
        if (visible >= avail + margin_limit)
            break;
        const ListEntry& cached = entries.at(ix);
        Size<Pixels> size;
        // Items on view are measured again on every layout because their elements are needed. In
        // the margin a cached size is enough, and no element is asked for.
        if (visible < avail) {
            LaidOutItem item{ix, AnyElement(), {}};
            size = measure(ix, space, &item.element);
            item.size = size;
            result.items.push_back(std::move(item));
        } else if (!cached.measured) {
            size = measure(ix, space, nullptr);
        } else {
            size = cached.size;
        }
        max_width = std::max(max_width, size.width.value);
        measured.push_back(ListEntry::measured_as(size));
        rendered += size.height.value;
    }
    rendered += padding_bottom.value;

    // An anchor past the end is brought to count. From here each item put at the front of measured
    // moves cursor back by one, so measured[0] belongs to the item at cursor.
    std::size_t cursor = std::min<std::uint64_t>(anchor.item_ix, count);
    // The items below the anchor do not fill the view: walk back over earlier ones.
    if (rendered - anchor.offset_in_item.value < avail) {
        // With avail 100, no padding, 40px items and the anchor at the top of the last item, 2,
        // rendered goes 40, 80, 120. The new anchor {0, 20px} puts the content's end at the view's
        // bottom.
        while (rendered < avail && cursor > 0) {
            --cursor;
            LaidOutItem item{cursor, AnyElement(), {}};
            Size<Pixels> size = measure(cursor, space, &item.element);
            item.size = size;
            rendered += size.height.value;
            max_width = std::max(max_width, size.width.value);
            measured.push_front(ListEntry::measured_as(size));
            result.items.push_front(std::move(item));
        }
        anchor = ListOffset{cursor, px(rendered - avail)};
        // When the whole content is shorter than the view, the offset is negative. A top-aligned
        // list clamps it to 0; a bottom-aligned one keeps it for scroll_top, so 60px in a 100px
        // view gives -40 and starts 40px down.
        if (state->alignment == ListAlignment::Top) {
            anchor.offset_in_item = std::max(anchor.offset_in_item, px(0));
            state->anchor = anchor;
        } else {
            state->anchor.reset();
        }
    }

    // Above the anchor, measure the margin once.
    float margin = anchor.offset_in_item.value;
    while (margin < margin_limit && cursor > 0) {
        --cursor;
        const ListEntry& cached = entries.at(cursor);
        Size<Pixels> size = cached.measured ? cached.size : measure(cursor, space, nullptr);
        margin += size.height.value;
        measured.push_front(ListEntry::measured_as(size));
    }

    for (std::size_t i = 0; i < measured.size(); ++i)
        entries.set(cursor + i, measured[i]);

    result.scroll_top = anchor;
    result.max_item_width = px(max_width);
    return result;
}

// Stops early when an item asks for a scroll, and returns as the error the anchor that would
// satisfy it; that anchor is not stored here. The borrow is held throughout, so neither measure
// nor an item's prepaint may call into this list.
std::expected<ItemLayoutResult, ListOffset> ListState::prepaint_visible_items(Bounds<Pixels> bounds,
                                                                              Edges<Pixels> padding,
                                                                              bool autoscroll,
                                                                              ListItemMeasure measure,
                                                                              Window& window, App& app)
{
    Borrow state(*m_record);
    return window.transact([&]() -> std::expected<ItemLayoutResult, ListOffset> {
        ItemLayoutResult layout = layout_in(*state, bounds.size.width, bounds.size.height, padding.top,
                                            padding.bottom, measure);
        // A request made before the list's items prepaint is not theirs.
        (void)window.take_requested_autoscroll();
        (void)window.take_requested_scroll_shift();
        const float inner_height = bounds.size.height.value - padding.top.value - padding.bottom.value;
        if (!(inner_height > 0)) {
            layout.items.clear();
            return layout;
        }
        // Items are placed at the list's left and as wide as it: horizontal
        // padding neither moves nor narrows them.
        Point<Pixels> origin{bounds.origin.x,
                             px(bounds.origin.y.value + padding.top.value - layout.scroll_top.offset_in_item.value)};
        const Size<AvailableSpace> space{AvailableSpace::definite(bounds.size.width), AvailableSpace::min_content()};
        for (LaidOutItem& item : layout.items) {
            window.paint_context().with_content_mask(ContentMask<Pixels>::covering(bounds),
                                                     [&] { item.element.prepaint_at(origin, window, app); });
            // Taken for each item even with autoscroll off, so that a request is not credited to
            // the next item.
            std::optional<Bounds<Pixels>> request = window.take_requested_autoscroll();
            const Pixels shift = window.take_requested_scroll_shift();
            if (autoscroll && request) {
                // The request's distance from the item's top becomes the offset: item top at -50
                // and request top at -20 give 30px.
                if (request->top() < bounds.top())
                    return std::unexpected(ListOffset{item.index, request->top() - origin.y});
                if (request->bottom() > bounds.bottom()) {
                    // Walk back from the item until the request's bottom meets the view's.
                    float h = inner_height - (request->bottom().value - origin.y.value);
                    // h is the room to fill above the item. Unpadded view 0 to 100, item top at
                    // 80, request bottom at 130: h = 100 - 50 = 50, and two 40px items take it to
                    // 10, then -30, so the anchor is 30px into the second. If item 0 is reached
                    // with room left, the offset is 0.
                    std::size_t cursor = item.index;
                    while (h > 0 && cursor > 0) {
                        --cursor;
                        const ListEntry& cached = state->entries.at(cursor);
                        h -= cached.measured ? cached.size.height.value
                                             : measure(cursor, space, nullptr).height.value;
                    }
                    return std::unexpected(ListOffset{cursor, px(h < 0 ? -h : 0)});
                }
            }
            // Content above what shows in the anchor item changed height:
            // what showed stays where it was.
            if (autoscroll && shift.value != 0 && state->anchor && state->anchor->item_ix == item.index)
                return std::unexpected(
                    ListOffset{item.index, px(std::max(0.f, state->anchor->offset_in_item.value + shift.value))});
            origin.y += item.size.height;
        }
        return layout;
    });
}

void ListState::apply_scroll(ListOffset captured_anchor, Pixels captured_height, Pixels delta_y, EntityId view,
                             App& app)
{
    apply_scroll(captured_anchor, captured_height, delta_y);
    app.notify(view);
}

void ListState::apply_scroll(ListOffset captured_anchor, Pixels captured_height, Pixels delta_y)
{
    Borrow state(*m_record);
    Edges<Pixels> pad = state->last_padding.value_or(Edges<Pixels>{});
    float max = std::max(0.f, pad.top.value + state->entries.height() + pad.bottom.value - captured_height.value);
    float old = state->entries.seek_index(captured_anchor.item_ix).y + captured_anchor.offset_in_item.value;
    // A positive delta_y moves towards the start. With max 300, old 250 and a delta of -80, 330 is
    // clamped to 300, and a bottom-aligned list follows its end again.
    float next = std::min(std::max(0.f, old - delta_y.value), max);
    state->scroll_to(next, max);
}

// Freezes the height behind scrollbar_max_offset, so that it holds still while items measured
// during the drag change the real height.
void ListState::begin_scrollbar_drag()
{
    Borrow state(*m_record);
    state->drag_start_height = state->entries.height();
}

void ListState::end_scrollbar_drag() { Borrow(*m_record)->drag_start_height.reset(); }

Size<Pixels> ListState::scrollbar_max_offset() const
{
    SharedBorrow state(*m_record);
    float view = state->last_bounds ? state->last_bounds->size.height.value : 0;
    return {px(0), px(std::max(0.f, state->drag_or_content_height() - view))};
}

Bounds<Pixels> ListState::scrollbar_viewport() const
{
    return SharedBorrow(*m_record)->last_bounds.value_or(Bounds<Pixels>{});
}

// Offsets are negative going down. growth is the height gained since the drag began, 0 outside a
// drag: at a true position of 400 with growth 100 this reports -300.
Point<Pixels> ListState::scrollbar_offset() const
{
    SharedBorrow state(*m_record);
    ListOffset anchor = state->anchor_or_end();
    float before = state->entries.seek_index(anchor.item_ix).y;
    float growth = state->entries.height() - state->drag_or_content_height();
    return {px(0), px(-(before + anchor.offset_in_item.value - growth))};
}

// Undoes scrollbar_offset: with growth 100, -300 becomes |-300 - 100| = 400. Without stored bounds
// there is no view height to clamp against, so the call does nothing.
void ListState::set_scrollbar_offset(Point<Pixels> point)
{
    Borrow state(*m_record);
    if (!state->last_bounds)
        return;
    float max = state->max_scroll();
    float growth = state->entries.height() - state->drag_or_content_height();
    float y = std::min(std::fabs(point.y.value - growth), max);
    state->scroll_to(y, max);
}

} // namespace rizu
