/*
 * Tracks the two ends of a selection and paints the rows it covers. The editing functions keep the
 * ends in order while the reversed flag tells which one is the anchor. Painting turns the selected
 * rows into rectangles trimmed at both ends, groups those that touch into runs, traces each run
 * clockwise and fills it as one path with rounded corners. The row and end positions must be in
 * the same window coordinates.
 */
#include "text/text_selection.hpp"
#include "text/selection_outline.hpp"

#include <algorithm>
#include <cmath>

#include <xlog/log.hpp>

#include <rizu/path_builder.hpp>

#include <rizu/paint_context.hpp>
#include <rizu/window.hpp>

namespace text {

namespace selection_impl {

constexpr const char* target = "text::text_selection::xelement";

// Rows are half-open in height, so a position on a shared border belongs to the lower row. With
// rows spanning x 10 to 210 at y 0 to 20 and 20 to 40, a start of (50, 0) and an end of (90, 20)
// give 50 to 210 and 10 to 90.
std::vector<Rect> selection_rects(const std::vector<SelectedRow>& rows, Point<Pixels> start, Point<Pixels> end,
                                  bool right_aligned)
{
    std::vector<Rect> rects;
    for (const SelectedRow& row : rows) {
        Rect r{row.origin.x.value, row.origin.x.value + row.width.value, row.origin.y.value,
               row.origin.y.value + row.height.value};
        if (start.y.value >= r.top && start.y.value < r.bottom && start.x.value >= r.left && start.x.value <= r.right)
            r.left = start.x.value;
        // The left edge may already have moved to the start, so on a single row an end left of the
        // start is not applied.
        if (end.y.value >= r.top && end.y.value < r.bottom && end.x.value >= r.left && end.x.value <= r.right)
            r.right = end.x.value;
        // An empty line in the selection still shows.
        if (r.right - r.left == 0) {
            // The 6 px grow inwards from the aligned edge: at x 300 the row becomes 294 to 300
            // when right-aligned, otherwise 300 to 306. A start at the right edge of its row also
            // ends up here.
            if (right_aligned)
                r.left = r.right - 6;
            else
                r.right = r.left + 6;
        }
        rects.push_back(r);
    }
    return rects;
}

// Each rectangle is compared only with the one just before it, so the rows must arrive in drawing
// order.
std::vector<std::vector<Rect>> runs(const std::vector<Rect>& rects)
{
    std::vector<std::vector<Rect>> out;
    for (const Rect& r : rects) {
        if (!out.empty()) {
            const Rect& p = out.back().back();
            const bool gap_on_line = p.top == r.top && p.bottom == r.bottom && p.right < r.left;
            // A row that ends left of where the previous one begins shares no edge with it, as
            // when a selection runs from the end of one line to the start of the next. The strict
            // comparison still joins rows that meet at a single x.
            const bool left_of = r.right < p.left;
            const bool gap_below = p.bottom < r.top;
            if (!gap_on_line && !left_of && !gap_below) {
                out.back().push_back(r);
                continue;
            }
        }
        out.push_back({r});
    }
    return out;
}

// The run must not be empty. Rows 50 to 210 and 10 to 90, each 20 high, give (130,0) (210,0)
// (210,20) (90,20) (90,40) (10,40) (10,20) (50,20) (50,0).
std::vector<Point<Pixels>> outline_points(const std::vector<Rect>& run)
{
    auto pt = [](float x, float y) { return Point<Pixels>{Pixels(x), Pixels(y)}; };
    std::vector<Point<Pixels>> points;
    const std::size_t n = run.size();
    // Starting in the middle of an edge makes the first point no corner, so `outline` can move to
    // it and still round every real corner.
    points.push_back(pt((run[0].left + run[0].right) / 2, run[0].top));
    points.push_back(pt(run[0].right, run[0].top));
    points.push_back(pt(run[0].right, run[0].bottom));
    for (std::size_t i = 1; i < n; ++i) {
        points.push_back(pt(run[i].right, run[i].top));
        points.push_back(pt(run[i].right, run[i].bottom));
    }
    points.push_back(pt(run[n - 1].left, run[n - 1].bottom));
    // Counting from n down to 1 keeps the unsigned index from wrapping below zero.
    for (std::size_t k = n; k > 0; --k) {
        const std::size_t i = k - 1;
        // Going up the left side, a row that reaches further left than the one below needs a step
        // out at its bottom edge. The test after it handles the opposite case, a step back in at
        // the row's top; equal left edges need neither.
        if (i + 1 < n && run[i].left < run[i + 1].left)
            points.push_back(pt(run[i].left, run[i].bottom));
        points.push_back(pt(run[i].left, run[i].top));
        if (i > 0 && run[i].left < run[i - 1].left)
            points.push_back(pt(run[i - 1].left, run[i].top));
    }
    return points;
}

rizu::PathBuilder outline(const std::vector<Rect>& run)
{
    const std::vector<Point<Pixels>> points = outline_points(run);
    rizu::PathBuilder path = rizu::PathBuilder::fill();
    path.move_to(points[0]);
    const std::size_t m = points.size();
    for (std::size_t i = 1; i < m; ++i) {
        const Point<Pixels> prev = points[i - 1];
        const Point<Pixels> at = points[i];
        // The last point wraps round to the first, so the corner before the closing line is
        // rounded too.
        const Point<Pixels> next = points[(i + 1) % m];
        const float ix = at.x.value - prev.x.value, iy = at.y.value - prev.y.value;
        const float ox = next.x.value - at.x.value, oy = next.y.value - at.y.value;
        const float li = std::hypot(ix, iy), lo = std::hypot(ox, oy);
        const bool in_h = iy == 0 && ix != 0, in_v = ix == 0 && iy != 0;
        const bool out_h = oy == 0 && ox != 0, out_v = ox == 0 && oy != 0;
        // Only a turn between a horizontal and a vertical side is rounded. Zero-length sides,
        // which equal edges of neighbouring rows produce, fail this test and so never reach the
        // divisions below.
        const bool corner = li > 0 && lo > 0 && ((in_h && out_v) || (in_v && out_h));
        if (!corner) {
            path.line_to(at);
            continue;
        }
        // Half of each side is the limit, so the arcs at both ends of a short side cannot overlap:
        // a 4 px step gets a radius of 2.
        const float r = std::min({3.0f, li / 2, lo / 2});
        const Point<Pixels> before{Pixels(at.x.value - ix / li * r), Pixels(at.y.value - iy / li * r)};
        const Point<Pixels> after{Pixels(at.x.value + ox / lo * r), Pixels(at.y.value + oy / lo * r)};
        path.line_to(before);
        // With y pointing down, a positive cross product is a clockwise turn. The top right
        // corner, (80,0) then (0,20), gives 1600; an inner corner, (-120,0) then (0,20), gives
        // -2400 and bends the other way.
        const float cross = ix * oy - iy * ox;
        path.arc_to({Pixels(r), Pixels(r)}, 0, false, cross > 0, after);
    }
    path.close();
    return path;
}

} // namespace selection_impl

std::optional<rizu::ScenePath<Pixels>> selection_outline(const std::vector<selection_impl::Rect>& run)
{
    if (run.empty())
        return std::nullopt;
    auto built = selection_impl::outline(run).build();
    if (!built)
        return std::nullopt;
    return std::move(*built);
}

// The ends are stored as given, so the caller must pass `start` no greater than `end`.
void set_selection(const TextSelectionCell& selection, std::size_t start, std::size_t end)
{
    auto state = selection.borrow_mut();
    state->is_active = true;
    state->start = {start, {Pixels(0), Pixels(0)}, Pixels(16)};
    state->end = {end, {Pixels(16), Pixels(0)}, Pixels(16)};
}

void clear_selection(const TextSelectionCell& selection)
{
    auto state = selection.borrow_mut();
    state->is_active = false;
    // Reset here because `set_selection` leaves the flag alone, and a stale one would swap anchor
    // and head in the next selection.
    state->is_reversed = false;
}

void extend_selection(const TextSelectionCell& selection, TextSelectionIx head)
{
    auto state = selection.borrow_mut();
    if (!state->is_active)
        return;
    const std::size_t anchor = state->is_reversed ? state->end.utf8_ix : state->start.utf8_ix;
    // With 5 to 9 selected and the anchor at 5, a head at 2 gives 2 to 5, reversed; a head at 7
    // then gives 5 to 7, forward again. A head on the anchor counts as forward.
    if (head.utf8_ix >= anchor) {
        if (state->is_reversed) {
            // The anchor moves to the other end with its geometry before the head overwrites its
            // old place.
            state->start = state->end;
            state->is_reversed = false;
        }
        state->end = head;
    } else {
        if (!state->is_reversed) {
            state->end = state->start;
            state->is_reversed = true;
        }
        state->start = head;
    }
}

std::optional<std::size_t> selection_anchor(const TextSelectionCell& selection)
{
    auto state = selection.borrow();
    if (!state->is_active)
        return std::nullopt;
    return state->is_reversed ? state->end.utf8_ix : state->start.utf8_ix;
}

std::optional<std::pair<std::size_t, std::size_t>> selection_range(const TextSelectionCell& selection)
{
    auto state = selection.borrow();
    if (!state->is_active)
        return std::nullopt;
    return std::pair(state->start.utf8_ix, state->end.utf8_ix);
}

void set_dragging(const TextSelectionCell& selection, bool dragging) { selection.borrow_mut()->is_dragging = dragging; }

std::optional<rizu::ElementId> TextSelection::id() const
{
    return rizu::ElementId("text::text_selection::text_selection::TextSelection");
}

std::pair<rizu::LayoutId, std::monostate> TextSelection::request_layout(const std::optional<rizu::UniqueElementId>&,
                                                                        rizu::Window& window, rizu::App&)
{
    return {window.request_layout(rizu::Style{}, {}), {}};
}

std::monostate TextSelection::prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels>,
                                       std::monostate&, rizu::Window&, rizu::App&)
{
    return {};
}

void TextSelection::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels>, std::monostate&,
                          std::monostate&, rizu::Window& window, rizu::App&)
{
    auto state = m_state.borrow();
    // The ends compare by position and height as well as index, so equal indexes laid out at
    // different places do not count as collapsed here.
    if (!state->is_active || state->start == state->end || state->selected_rows.empty())
        return;
    XLOG_DEBUG(selection_impl::target, "range={}..{}", state->start.utf8_ix, state->end.utf8_ix);
    XLOG_DEBUG(selection_impl::target, "color={}", state->color);
    XLOG_DEBUG(selection_impl::target, "start_position={}", state->start.position);
    XLOG_DEBUG(selection_impl::target, "end_position={}", state->end.position);
    XLOG_DEBUG(selection_impl::target, "end_height={}", state->end.height);
    std::vector<selection_impl::Rect> rects =
        selection_impl::selection_rects(state->selected_rows, state->start.position, state->end.position,
                                        state->text_align == 2);
    // A run whose outline cannot be built is skipped, and the others are still painted.
    for (const auto& run : selection_impl::runs(rects))
        if (auto path = selection_outline(run))
            window.paint_context().paint_path(*path, rizu::Fill::solid(state->color));
}

} // namespace text
