/*
 * Computes grid layout for one container. In-flow children are turned into items with track
 * indices, first those fixed on both axes, then those fixed to rows, then the rest in source
 * order. Column tracks are sized and positioned before row tracks, because a row's height depends
 * on measuring its items at the width their columns give them. Both axes share one sizing routine
 * that is fed a per-axis contribution callback. A size-only run stops once the container size is
 * known; a layout run goes on to lay out, align and store each child, then the absolutely
 * positioned ones.
 */
#include <vector>

#include "engine.hpp"

namespace xlayout::detail {

namespace {

// Decides which tracks grow for their items' content. Zero tracks are skipped when base sizes are
// shared out, so only the flexible expansion can enlarge them.
enum class TrackMin : unsigned char { Zero, MinContent, Auto };

// make_tracks builds two combinations: flexible with Zero or MinContent for template tracks, and
// inflexible with Auto for implicit ones. The steps below rely on that pairing.
struct Track {
    TrackMin min;
    bool flexible; // max is 1fr, else auto
    // The working size, which starts at 0 and grows through the sizing steps. Once size_tracks
    // returns it is the track's used size, and content_offsets may still stretch it.
    float base = 0;
    float limit = 0; // growth limit, infinity when unbounded
};

// One in-flow child during a single compute_grid call. The indices are filled by the placement
// passes and index the track vectors directly, so they are never negative.
struct GridItem {
    std::uint32_t node;
    // Placement as track indices of the final grid: [start, end).
    int row_start = 0, row_end = 0, col_start = 0, col_end = 0;
    Size<OptF> size, min, max; // resolved against the container when known
    Rect<Dimension> margin;
    AlignItems align_self;
    bool scroll_x, scroll_y;
    std::optional<float> ratio;
};

// A placement end pair resolved to lines, or an auto span.
struct AxisPlacement {
    // start and end hold a position only when this is set. span is valid either way, and is all
    // that auto placement reads.
    bool definite = false;
    int start = 0; // 0-based line in explicit coordinates (may be negative)
    int end = 0;
    int span = 1;
};

AxisPlacement resolve_placement(Line<GridPlacement> p, int explicit_count)
{
    auto line_of = [&](GridPlacement g) -> std::optional<int> {
        if (g.kind != GridPlacement::Kind::Line || g.value == 0)
            return std::nullopt;
        return g.value > 0 ? g.value - 1 : explicit_count + 1 + g.value;
    };
    // A missing, zero or negative span counts as 1, so a placement covers at least one track.
    auto span_of = [](GridPlacement g) { return g.kind == GridPlacement::Kind::Span && g.value > 0 ? int(g.value) : 1; };
    std::optional<int> s = line_of(p.start), e = line_of(p.end);
    AxisPlacement r;
    if (s && e) {
        r.definite = true;
        r.start = std::min(*s, *e);
        r.end = std::max(*s, *e);
        // Two equal lines would enclose nothing, so the end moves on by one track.
        if (r.end == r.start)
            r.end = r.start + 1;
    } else if (s) {
        r.definite = true;
        r.start = *s;
        r.end = *s + (p.end.kind == GridPlacement::Kind::Span ? span_of(p.end) : 1);
    } else if (e) {
        r.definite = true;
        r.end = *e;
        r.start = *e - (p.start.kind == GridPlacement::Kind::Span ? span_of(p.start) : 1);
    } else {
        // With no line on either side, a span on the start side wins over one on the end side.
        r.span = p.start.kind == GridPlacement::Kind::Span ? span_of(p.start) : span_of(p.end);
    }
    r.span = r.definite ? r.end - r.start : r.span;
    return r;
}

// Rows of occupied cells, growing downwards as items are placed.
class Occupancy {
public:
    // The column count is fixed for the object's lifetime, so it must be final before the first
    // item is marked. Rows are added on demand by mark.
    explicit Occupancy(int cols) : m_cols(cols) {}
    bool free(int r0, int r1, int c0, int c1) const
    {
        // A range that leaves the columns is reported as taken, so a search loop must itself keep
        // the range inside the grid or it would never end.
        if (c0 < 0 || c1 > m_cols)
            return false;
        // Rows not stored yet count as empty. That is what lets a downward search end: below the
        // last marked row every in-range position is free.
        for (int r = r0; r < r1 && r < static_cast<int>(m_rows.size()); ++r)
            for (int c = c0; c < c1; ++c)
                if (m_rows[r][c])
                    return false;
        return true;
    }
    // Does no column check and may mark cells twice, since overlap is allowed. Callers must pass
    // columns within the grid and a non-negative start row.
    void mark(int r0, int r1, int c0, int c1)
    {
        if (static_cast<int>(m_rows.size()) < r1)
            m_rows.resize(r1, std::vector<bool>(m_cols, false));
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                m_rows[r][c] = true;
    }
    int rows() const { return static_cast<int>(m_rows.size()); }

private:
    int m_cols;
    std::vector<std::vector<bool>> m_rows;
};

// Total of the bases in [a, b) and the gaps between them: three tracks of 10 with gap 5 give 40.
// The range must hold at least one track, or the gap term turns negative.
float sum_span(const std::vector<Track>& t, int a, int b, float gap)
{
    float s = gap * static_cast<float>(b - a - 1);
    for (int i = a; i < b; ++i)
        s += t[i].base;
    return s;
}

// The size of 1fr that lets the flexible tracks fill `space`, treating
// flexible tracks whose base exceeds their share as inflexible.
float find_fr_size(const std::vector<Track>& tracks, int a, int b, float space, float gap)
{
    // Each repeat marks at least one more track inflexible, so the loop ends. With bases 100, 0,
    // 0, space 150 and no gap, the first share is 50; the track of 100 exceeds it and is taken
    // out, and the other two get 25 each.
    std::vector<bool> inflexible(tracks.size(), false);
    for (;;) {
        float leftover = space - gap * static_cast<float>(b - a - 1);
        float factors = 0;
        for (int i = a; i < b; ++i) {
            if (tracks[i].flexible && !inflexible[i])
                factors += 1;
            else
                leftover -= tracks[i].base;
        }
        // The divisor is held at 1 or more, so a range whose tracks are all inflexible does not
        // divide by zero.
        float fr = leftover / std::max(factors, 1.0f);
        bool again = false;
        for (int i = a; i < b; ++i) {
            if (tracks[i].flexible && !inflexible[i] && tracks[i].base > fr) {
                inflexible[i] = true;
                again = true;
            }
        }
        if (!again)
            return std::max(fr, 0.0f);
    }
}

bool crosses_flexible(const std::vector<Track>& t, int a, int b)
{
    for (int i = a; i < b; ++i)
        if (t[i].flexible)
            return true;
    return false;
}

// Shares `extra` equally among the spanned tracks, each stopping at its
// growth limit; what is left once all have stopped is shared by all. For
// growth limits (`limits`), the affected size is the limit itself and no
// track stops.
std::vector<float> distribute(const std::vector<Track>& t, int a, int b, float extra, bool limits)
{
    // Only computes increments and leaves the tracks alone. The caller merges the results of all
    // items of one span before applying them, so those items do not influence each other.
    int n = b - a;
    std::vector<float> inc(n, 0.0f);
    if (!limits) {
        std::vector<bool> frozen(n, false);
        // The tolerance stops the loop from chasing rounding remainders.
        while (extra > 1e-4f) {
            int open = 0;
            for (int i = 0; i < n; ++i) {
                const Track& tr = t[a + i];
                // Re-evaluated on each round, because a track can reach its limit in the previous
                // one. With bases 0, limits 10 and 100 and 50 to share, round one gives 10 and 25,
                // and round two gives the remaining 15 to the second track.
                frozen[i] = tr.min == TrackMin::Zero || tr.base + inc[i] >= tr.limit;
                open += !frozen[i];
            }
            if (open == 0)
                break;
            float share = extra / static_cast<float>(open);
            for (int i = 0; i < n; ++i) {
                if (frozen[i])
                    continue;
                float g = std::min(share, t[a + i].limit - t[a + i].base - inc[i]);
                inc[i] += g;
                extra -= g;
            }
        }
    }
    if (extra > 1e-4f) {
        // Growth limits go first to the tracks that had none (infinitely
        // growable); limits that spanning-1 items set stay put when they can.
        auto takes = [&](int i) {
            return limits ? t[a + i].limit == infinity : t[a + i].min != TrackMin::Zero;
        };
        // For base sizes with no eligible track nothing is handed out. For limits with no infinite
        // one, all tracks share: 20 extra over limits 30 and 40 adds 10 to each, while over 30 and
        // infinity it all goes to the second.
        int open = 0;
        for (int i = 0; i < n; ++i)
            open += takes(i);
        for (int i = 0; i < n; ++i) {
            if (open == 0 ? limits : takes(i))
                inc[i] += extra / static_cast<float>(open == 0 ? n : open);
        }
    }
    return inc;
}

} // namespace

// Runs placement and track sizing in both run modes, as the container size may depend on them. The
// only shortcut is a size query whose two dimensions are already known.
LayoutOutput Engine::compute_grid(std::uint32_t node, const LayoutInput& in)
{
    const Style& s = style(node);
    bool perform = in.run_mode == RunMode::PerformLayout;
    const ContainerBox box = ContainerBox::of(s, in);
    const Rect<float>& border = box.border;
    const Rect<float>& inset = box.inset;
    const Size<float>& pb_size = box.pb_size;
    const Size<float>& gutter = box.gutter;
    const Size<float>& inset_size = box.inset_size;
    const Rect<OptF>& own_margin = box.margin;
    const Size<OptF>& min = box.min;
    const Size<OptF>& max = box.max;
    const Size<OptF>& known = box.known;
    auto margins_out = [&](Size<float> sz) { return box.output(sz); };
    if (in.run_mode == RunMode::ComputeSize && box.fully_known())
        return margins_out({*known.width, *known.height});

    // Content-box size per axis, unset where the container's own size is still to be found from
    // its tracks.
    Size<OptF> inner{maybe_sub(known.width, inset_size.width), maybe_sub(known.height, inset_size.height)};
    // A known inner size takes precedence over the space offered by the parent. Both are held at
    // zero or more, because the insets can exceed the box.
    auto avail_axis = [&](OptF inner_v, AvailableSpace a, float margins, float ins) {
        if (inner_v)
            return AvailableSpace::definite(std::max(*inner_v, 0.0f));
        AvailableSpace r = space_minus(a, margins + ins);
        if (r.is_definite())
            r.value = std::max(r.value, 0.0f);
        return r;
    };
    Size<AvailableSpace> avail{
        avail_axis(inner.width, in.available.width, own_margin.left.value_or(0) + own_margin.right.value_or(0),
                   inset_size.width),
        avail_axis(inner.height, in.available.height, own_margin.top.value_or(0) + own_margin.bottom.value_or(0),
                   inset_size.height)};
    float col_gap = s.gap.width.resolve_or_zero(inner.width);
    float row_gap = s.gap.height.resolve_or_zero(box.percent_basis().height);

    // 1. Items and placement (rows flow, sparse).
    int explicit_cols = s.grid_template_columns ? s.grid_template_columns->count : 0;
    int explicit_rows = s.grid_template_rows ? s.grid_template_rows->count : 0;
    std::vector<GridItem> items;
    std::vector<std::uint32_t> absolutes;
    items.reserve(children(node).size());
    // Filled in step with items, so index i refers to the same child in all three vectors.
    std::vector<AxisPlacement> rows_p, cols_p;
    AlignItems align_items = s.align_items.value_or(AlignItems::Stretch);
    for_each_in_flow(node, absolutes, [&](std::uint32_t child, const Style& cs) {
        GridItem it{};
        it.node = child;
        it.margin = cs.margin;
        it.align_self = cs.align_self.value_or(align_items);
        it.scroll_x = cs.overflow.x != Overflow::Visible;
        it.scroll_y = cs.overflow.y != Overflow::Visible;
        it.ratio = cs.aspect_ratio;
        items.push_back(it);
        rows_p.push_back(resolve_placement(cs.grid_row, explicit_rows));
        cols_p.push_back(resolve_placement(cs.grid_column, explicit_cols));
    });
    // Implicit tracks before the explicit grid shift every index.
    int col_shift = 0, row_shift = 0, cols = explicit_cols;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (cols_p[i].definite) {
            col_shift = std::max(col_shift, -cols_p[i].start);
            cols = std::max(cols, cols_p[i].end);
        } else {
            // The grid is widened to hold the largest auto span, so the searches below can find a
            // position for every item.
            cols = std::max(cols, cols_p[i].span);
        }
        // Row ends need no tracking here, because the occupancy grid grows downwards by itself.
        if (rows_p[i].definite)
            row_shift = std::max(row_shift, -rows_p[i].start);
    }
    cols += col_shift;
    Occupancy occ(cols);
    // Stores the indices and occupies the cells in one step, so every later search sees the item.
    auto place = [&](GridItem& it, int r0, int r1, int c0, int c1) {
        it.row_start = r0;
        it.row_end = r1;
        it.col_start = c0;
        it.col_end = c1;
        occ.mark(r0, r1, c0, c1);
    };
    // Items fixed on both axes go first and without a free check, so they may overlap one another
    // and the later passes flow around them.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (rows_p[i].definite && cols_p[i].definite)
            place(items[i], rows_p[i].start + row_shift, rows_p[i].end + row_shift, cols_p[i].start + col_shift,
                  cols_p[i].end + col_shift);
    }
    {
        // One cursor per starting row. Items locked to the same row keep their source order and do
        // not go back to fill holes left of the cursor.
        std::vector<int> row_cursor;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!rows_p[i].definite || cols_p[i].definite)
                continue;
            int r0 = rows_p[i].start + row_shift, r1 = rows_p[i].end + row_shift, span = cols_p[i].span;
            if (static_cast<int>(row_cursor.size()) <= r0)
                row_cursor.resize(r0 + 1, 0);
            int c = row_cursor[r0];
            while (c + span <= cols && !occ.free(r0, r1, c, c + span))
                ++c;
            // Stepping back keeps the item inside the grid; cols is at least span, so the range
            // passed to place stays valid.
            if (c + span > cols)
                c = std::max(0, cols - span); // no room: overlap at the end
            place(items[i], r0, r1, c, c + span);
            row_cursor[r0] = c + span;
        }
    }
    {
        // The cursor is shared by all remaining items and its row only moves down, so gaps left
        // behind stay empty.
        int cur_r = 0, cur_c = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (rows_p[i].definite)
                continue;
            int rspan = rows_p[i].span;
            if (cols_p[i].definite) {
                int c0 = cols_p[i].start + col_shift, c1 = cols_p[i].end + col_shift;
                // A fixed column left of the cursor means the current row has been passed: with
                // the cursor at column 2, an item fixed to column 1 starts its search one row
                // down.
                if (c0 < cur_c)
                    ++cur_r;
                cur_c = c0;
                // Ends because the shifted columns lie inside the grid, and rows below the marked
                // ones are free.
                while (!occ.free(cur_r, cur_r + rspan, c0, c1))
                    ++cur_r;
                place(items[i], cur_r, cur_r + rspan, c0, c1);
            } else {
                int span = std::min(cols_p[i].span, cols);
                // Scans to the right and wraps to the next row when the span no longer fits. The
                // wrap test comes before the free check, so that check only sees ranges inside the
                // grid.
                for (;;) {
                    if (cur_c + span > cols) {
                        cur_c = 0;
                        ++cur_r;
                        continue;
                    }
                    if (occ.free(cur_r, cur_r + rspan, cur_c, cur_c + span))
                        break;
                    ++cur_c;
                }
                place(items[i], cur_r, cur_r + rspan, cur_c, cur_c + span);
                cur_c += span;
            }
        }
    }
    // Explicit rows without items still exist and take part in sizing, while items may add
    // implicit rows after them.
    int rows = std::max(occ.rows(), explicit_rows + row_shift);

    // 2. Tracks: the explicit ones repeat minmax(min, 1fr), implicit ones are auto.
    auto make_tracks = [](int count, int shift, int explicit_count, std::optional<GridTemplate> tmpl) {
        std::vector<Track> t(count);
        for (int i = 0; i < count; ++i) {
            // Index in explicit coordinates. With count 4, shift 1 and two explicit tracks,
            // indices 1 and 2 follow the template and 0 and 3 are implicit.
            int e = i - shift;
            if (tmpl && e >= 0 && e < explicit_count)
                t[i] = {tmpl->min == GridTrackMin::MinContent ? TrackMin::MinContent : TrackMin::Zero, true};
            else
                t[i] = {TrackMin::Auto, false};
        }
        return t;
    };
    std::vector<Track> col_tracks = make_tracks(cols, col_shift, explicit_cols, s.grid_template_columns);
    std::vector<Track> row_tracks = make_tracks(rows, row_shift, explicit_rows, s.grid_template_rows);

    // Item percentages resolve against the grid area, unknown while tracks are
    // sized: until then they count as auto.
    for (GridItem& it : items) {
        const Style& cs = style(it.node);
        // Temporary values for the contributions only. The final pass resolves the styles again
        // once the area is known.
        it.size = apply_aspect_ratio(resolve(cs.size, {}), cs.aspect_ratio);
        it.min = resolve(cs.min_size, {});
        it.max = resolve(cs.max_size, {});
    }

    // Track sizing for one axis. `contribution(item, kind)` gives an item's
    // outer size: kind 0 minimum, 1 min-content, 2 max-content.
    auto size_tracks = [&](std::vector<Track>& tracks, bool columns, AvailableSpace space, float gap,
                           OptF min_container, OptF max_container, const auto& contribution) {
        auto span_of = [&](const GridItem& it) {
            return columns ? std::pair{it.col_start, it.col_end} : std::pair{it.row_start, it.row_end};
        };
        // Columns can be sized twice with different space, so nothing from an earlier run may
        // remain.
        for (Track& t : tracks) {
            t.base = 0;
            t.limit = infinity;
        }
        bool min_constraint = space.kind == AvailableSpace::Kind::MinContent;
        bool max_constraint = space.kind == AvailableSpace::Kind::MaxContent;
        // Items not crossing flexible tracks, by increasing span.
        int max_span = 1;
        for (const GridItem& it : items) {
            auto [a, b] = span_of(it);
            max_span = std::max(max_span, b - a);
        }
        // Auto minimums take the min- or max-content contribution when the
        // container itself is sized under that constraint (columns only: an
        // indefinite height is content-sized through the maximize step).
        int min_kind = !columns ? 0 : min_constraint ? 1 : (max_constraint ? 2 : 0);
        // Holds the largest increase per track within one span group. Two items over the same two
        // tracks that need 20 and 30 more yield 15 each, not 25.
        std::vector<float> planned(tracks.size());
        for (int span = 1; span <= max_span; ++span) {
            // Base sizes first, then growth limits; each span group sees the
            // increases of the smaller ones.
            std::fill(planned.begin(), planned.end(), 0.0f);
            for (const GridItem& it : items) {
                auto [a, b] = span_of(it);
                if (b - a != span || crosses_flexible(tracks, a, b))
                    continue;
                float want = contribution(it, min_kind);
                if (span == 1) {
                    // With a single track there is nothing to share, so the base is raised at
                    // once.
                    tracks[a].base = std::max(tracks[a].base, want);
                    continue;
                }
                float extra = want - sum_span(tracks, a, b, gap);
                if (extra <= 0)
                    continue;
                std::vector<float> inc = distribute(tracks, a, b, extra, false);
                for (int i = a; i < b; ++i)
                    planned[i] = std::max(planned[i], inc[i - a]);
            }
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                tracks[i].base += planned[i];
                // Keeps the limit from falling below the base; later steps take their difference
                // as room to grow.
                if (tracks[i].limit != infinity && tracks[i].limit < tracks[i].base)
                    tracks[i].limit = tracks[i].base;
            }
            std::fill(planned.begin(), planned.end(), 0.0f);
            for (const GridItem& it : items) {
                auto [a, b] = span_of(it);
                if (b - a != span || crosses_flexible(tracks, a, b))
                    continue;
                float want = contribution(it, 2);
                if (span == 1) {
                    Track& t = tracks[a];
                    // The first single-track item replaces the infinite limit, and further ones
                    // can only raise it.
                    t.limit = t.limit == infinity ? want : std::max(t.limit, want);
                    continue;
                }
                float have = gap * static_cast<float>(b - a - 1);
                // A track without a finite limit counts with its base size, the only size it has
                // so far.
                for (int i = a; i < b; ++i)
                    have += tracks[i].limit == infinity ? tracks[i].base : tracks[i].limit;
                if (want - have <= 0)
                    continue;
                std::vector<float> inc = distribute(tracks, a, b, want - have, true);
                for (int i = a; i < b; ++i)
                    planned[i] = std::max(planned[i], inc[i - a]);
            }
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                // Adding to infinity would lose the increase, so an unlimited track gets its limit
                // from its base plus the planned amount.
                if (planned[i] > 0)
                    tracks[i].limit = (tracks[i].limit == infinity ? tracks[i].base : tracks[i].limit) + planned[i];
                if (tracks[i].limit != infinity && tracks[i].limit < tracks[i].base)
                    tracks[i].limit = tracks[i].base;
            }
        }
        // Items crossing flexible tracks grow the flexible tracks with an
        // intrinsic minimum.
        for (const GridItem& it : items) {
            auto [a, b] = span_of(it);
            int n = 0;
            bool crosses_flex = false;
            for (int i = a; i < b; ++i) {
                crosses_flex |= tracks[i].flexible;
                // Counts the flexible tracks that may grow for content. If there are none, the
                // item is skipped, which also keeps at_lowest above zero in the loop below.
                n += tracks[i].flexible && tracks[i].min != TrackMin::Zero;
            }
            if (!crosses_flex || n == 0)
                continue;
            // Bases are raised directly, item by item, so each item only adds what earlier ones
            // did not already provide.
            float want = contribution(it, 1);
            float extra = want - sum_span(tracks, a, b, gap);
            // Shared in proportion to the (equal) flex factors: the smallest
            // tracks fill up first, towards one common size.
            while (extra > 1e-4f) {
                float lowest = infinity, next = infinity;
                int at_lowest = 0;
                for (int i = a; i < b; ++i) {
                    if (!tracks[i].flexible || tracks[i].min == TrackMin::Zero)
                        continue;
                    float base = tracks[i].base;
                    if (base < lowest) {
                        next = lowest;
                        lowest = base;
                        at_lowest = 1;
                    } else if (base == lowest) {
                        ++at_lowest;
                    } else {
                        next = std::min(next, base);
                    }
                }
                // Raises the lowest tracks to the next level or until the extra runs out. With
                // bases 10 and 30 and 40 extra, the first step lifts 10 to 30, and the second
                // gives both 10 more, ending at 40 and 40.
                float step = std::min(extra / static_cast<float>(at_lowest), next - lowest);
                for (int i = a; i < b; ++i)
                    if (tracks[i].flexible && tracks[i].min != TrackMin::Zero && tracks[i].base == lowest)
                        tracks[i].base += step;
                extra -= step * static_cast<float>(at_lowest);
            }
        }
        // Tracks no item gave a limit would otherwise become infinite when bases jump to their
        // limits. Flexible tracks are pinned too, as they grow only through the fr size.
        for (Track& t : tracks)
            if (t.limit == infinity || t.flexible)
                t.limit = t.base;

        // The empty case must be handled first, since size() - 1 is unsigned and would wrap
        // around.
        float total_gaps = tracks.empty() ? 0 : gap * static_cast<float>(tracks.size() - 1);
        auto used = [&] {
            float u = total_gaps;
            for (const Track& t : tracks)
                u += t.base;
            return u;
        };
        // Maximize tracks: grow bases towards growth limits, into the free
        // space, or without bound when the container takes its max-content
        // size (up to its max size).
        OptF room = space.is_definite() ? OptF(space.value) : (!min_constraint ? max_container : std::nullopt);
        if (room) {
            float free = *room - used();
            // Space a track cannot take goes round again. With 30 free and two tracks of 10
            // limited to 15 and 50, the first round gives 5 and 15, the second gives 10 to the
            // other track, ending at 15 and 35.
            while (free > 0.001f) {
                int n = 0;
                for (const Track& t : tracks)
                    n += !t.flexible && t.base < t.limit;
                if (n == 0)
                    break;
                float each = free / static_cast<float>(n);
                float given = 0;
                for (Track& t : tracks) {
                    if (t.flexible || t.base >= t.limit)
                        continue;
                    float g = std::min(each, t.limit - t.base);
                    t.base += g;
                    given += g;
                }
                free -= given;
            }
        } else if (!min_constraint) {
            for (Track& t : tracks)
                if (!t.flexible)
                    t.base = t.limit;
        }
        // Expand flexible tracks.
        bool any_flex = false;
        for (const Track& t : tracks)
            any_flex |= t.flexible;
        if (any_flex && !min_constraint) {
            float fr;
            if (space.is_definite()) {
                // The whole axis shares one fr, with inflexible tracks and gaps taken out of the
                // space first.
                fr = find_fr_size(tracks, 0, static_cast<int>(tracks.size()), space.value, gap);
            } else {
                // Without a definite space, the fr is the largest one asked for by a flexible
                // track's base or by the max-content size of an item crossing one.
                fr = 0;
                for (const Track& t : tracks)
                    if (t.flexible)
                        fr = std::max(fr, t.base);
                for (const GridItem& it : items) {
                    auto [a, b] = span_of(it);
                    bool crosses = false;
                    for (int i = a; i < b; ++i)
                        crosses |= tracks[i].flexible;
                    if (crosses)
                        fr = std::max(fr, find_fr_size(tracks, a, b, contribution(it, 2), gap));
                }
                float total = total_gaps;
                for (const Track& t : tracks)
                    total += t.flexible ? std::max(t.base, fr) : t.base;
                // The container's own bounds can change the fr. Two flexible tracks with fr 100
                // total 200; under a minimum of 300 the fr is computed again as 150.
                if ((min_container && total < *min_container) || (max_container && total > *max_container)) {
                    float target = clamp_opt(total, min_container, max_container);
                    fr = find_fr_size(tracks, 0, static_cast<int>(tracks.size()), target, gap);
                }
            }
            // Expansion never shrinks a track, so a base larger than the fr remains and the total
            // can exceed the space.
            for (Track& t : tracks)
                if (t.flexible)
                    t.base = std::max(t.base, fr);
        }
        return used();
    };

    // Column contributions: sizes of the item under min- or max-content width.
    auto col_contribution = [&](const GridItem& it, int kind) -> float {
        // Returns an outer width, margins included. Edges and margins are resolved without a
        // basis, because the area width is what is being worked out.
        const Style& cs = style(it.node);
        Rect<OptF> m = resolve_margins(it.margin, std::nullopt);
        float mx = m.left.value_or(0) + m.right.value_or(0);
        float pbx = horizontal(resolve_edges(cs.padding, std::nullopt) + resolve_edges(cs.border, std::nullopt));
        // An item with a fixed preferred size contributes its min-content size
        // as its minimum.
        if (kind == 0 && cs.size.width.kind == Dimension::Kind::Points)
            kind = 1;
        if (kind == 0) {
            if (it.min.width)
                return std::max(*it.min.width, pbx) + mx;
            // Automatic minimum: content-based only for visible overflow in an auto track.
            bool auto_track = false, flex_track = false;
            // An item can cross several tracks: one Auto track is enough for a content-based
            // minimum, but a multi-track span with a flexible track rules it out.
            for (int i = it.col_start; i < it.col_end; ++i) {
                auto_track |= col_tracks[i].min == TrackMin::Auto;
                flex_track |= col_tracks[i].flexible;
            }
            if (it.scroll_x || !auto_track || (it.col_end - it.col_start > 1 && flex_track))
                return pbx + mx;
            kind = 1;
        }
        // Clamping comes first and the padding and border floor last, so the box is never narrower
        // than its own edges.
        if (it.size.width)
            return std::max(clamp_opt(*it.size.width, it.min.width, it.max.width), pbx) + mx;
        AvailableSpace a = kind == 1 ? AvailableSpace::min_content() : AvailableSpace::max_content();
        float w = measure_size(it.node, {std::nullopt, it.size.height}, {}, {a, a}, SizingMode::InherentSize).width;
        return w + mx;
    };
    OptF min_inner_w = maybe_sub(min.width, inset_size.width), max_inner_w = maybe_sub(max.width, inset_size.width);
    float cols_used;
    if (!inner.width && avail.width.is_definite()) {
        // Fit-content: the max-content width when it fits the room.
        cols_used = size_tracks(col_tracks, true, AvailableSpace::max_content(), col_gap, min_inner_w, max_inner_w,
                                col_contribution);
        // Only a max-content result that does not fit is sized again. A total of 500 in 300
        // available is redone against 300, while a total of 200 stays at 200.
        if (cols_used > avail.width.value)
            cols_used = size_tracks(col_tracks, true, avail.width, col_gap, min_inner_w, max_inner_w,
                                    col_contribution);
    } else {
        cols_used = size_tracks(col_tracks, true, avail.width, col_gap, min_inner_w, max_inner_w, col_contribution);
    }

    // The bounds and the padding and border floor apply to the outer width, so the insets are
    // added before the clamp and removed after it.
    float inner_width = inner.width ? std::max(*inner.width, 0.0f)
                                    : std::max(clamp_opt(cols_used + inset_size.width, min.width, max.width),
                                               pb_size.width)
            - inset_size.width;
    // Content alignment of columns.
    auto content_offsets = [](std::vector<Track>& tracks, float inner_size, float gap, AlignContent mode,
                              std::vector<float>& starts) {
        // Fills starts with each track's offset from the content-box edge. It may also enlarge
        // bases, so areas must be read only after this has run for their axis.
        float used = tracks.empty() ? 0 : gap * static_cast<float>(tracks.size() - 1);
        for (const Track& t : tracks)
            used += t.base;
        float free = inner_size - used;
        // `normal` stretches auto tracks into the free space.
        if (mode == AlignContent::Stretch && free > 0) {
            // Free space of 60 over three inflexible tracks adds 20 to each. With none, the space
            // stays over and the tracks are packed at the start.
            int n = 0;
            for (const Track& t : tracks)
                n += !t.flexible;
            if (n > 0) {
                for (Track& t : tracks)
                    if (!t.flexible)
                        t.base += free / static_cast<float>(n);
                free = 0;
            }
        }
        starts.assign(tracks.size() + 1, 0);
        float pos = 0;
        std::size_t count = tracks.size();
        for (std::size_t i = 0; i < count; ++i) {
            float f = free;
            float off;
            if (i == 0) {
                // End and Center accept negative free space and let the tracks overflow at the
                // start edge, while the spacing modes fall back to 0.
                switch (mode) {
                case AlignContent::End:
                case AlignContent::FlexEnd: off = f; break;
                case AlignContent::Center: off = f / 2; break;
                case AlignContent::SpaceAround: off = f > 0 ? f / static_cast<float>(count) / 2 : 0; break;
                case AlignContent::SpaceEvenly: off = f > 0 ? f / static_cast<float>(count + 1) : 0; break;
                default: off = 0; break;
                }
            } else {
                // The gap between tracks never shrinks on overflow. With 60 free and three tracks,
                // SpaceAround puts 10 before the first and adds 20 to each gap, SpaceEvenly uses
                // 15 and 15, and SpaceBetween uses 0 and 30.
                f = std::max(f, 0.0f);
                switch (mode) {
                case AlignContent::SpaceBetween: off = gap + (count > 1 ? f / static_cast<float>(count - 1) : 0); break;
                case AlignContent::SpaceAround: off = gap + f / static_cast<float>(count); break;
                case AlignContent::SpaceEvenly: off = gap + f / static_cast<float>(count + 1); break;
                default: off = gap; break;
                }
            }
            pos += off;
            starts[i] = pos;
            pos += tracks[i].base;
        }
        starts[count] = pos;
    };
    std::vector<float> col_starts, row_starts;
    // Needed even for a size-only run, because the row contributions read the column offsets and
    // stretched bases.
    content_offsets(col_tracks, inner_width, col_gap, s.justify_content.value_or(AlignContent::Stretch), col_starts);
    auto area_width = [&](const GridItem& it) {
        // Measured from edge to edge, so gaps and alignment spacing between the spanned columns
        // belong to the area.
        return col_starts[it.col_end - 1] + col_tracks[it.col_end - 1].base - col_starts[it.col_start];
    };

    // Row contributions: heights at the width the item gets in its columns.
    auto item_width = [&](const GridItem& it, float area) -> Size<OptF> {
        Rect<OptF> m = resolve_margins(it.margin, area);
        float mx = m.left.value_or(0) + m.right.value_or(0);
        const Style& cs = style(it.node);
        OptF w = cs.size.width.resolve(area);
        // The width stretches only when neither side margin is auto. Otherwise it stays unset
        // unless the aspect ratio supplies it, and the caller measures it.
        if (!w && m.left && m.right)
            w = area - mx;
        Size<OptF> k{maybe_clamp(w, cs.min_size.width.resolve(area), cs.max_size.width.resolve(area)),
                     it.size.height};
        return apply_aspect_ratio(k, it.ratio);
    };
    auto row_contribution = [&](const GridItem& it, int kind) -> float {
        const Style& cs = style(it.node);
        float area = area_width(it);
        Rect<OptF> m = resolve_margins(it.margin, area);
        float my = m.top.value_or(0) + m.bottom.value_or(0);
        // Vertical padding and border resolve against the area width, not its height, so they are
        // known before the rows are.
        float pby = vertical(resolve_edges(cs.padding, area) + resolve_edges(cs.border, area));
        if (kind == 0 && cs.size.height.kind == Dimension::Kind::Points)
            kind = 1;
        if (kind == 0) {
            if (it.min.height)
                return std::max(*it.min.height, pby) + my;
            bool auto_track = false, flex_track = false;
            for (int i = it.row_start; i < it.row_end; ++i) {
                auto_track |= row_tracks[i].min == TrackMin::Auto;
                flex_track |= row_tracks[i].flexible;
            }
            // Scrolling items and those outside Auto rows need only their edges. The others fall
            // through with kind 0 and are measured under the max-content constraint.
            if (it.scroll_y || !auto_track || (it.row_end - it.row_start > 1 && flex_track))
                return pby + my;
        }
        Size<OptF> k = item_width(it, area);
        // A height from the style or from the aspect ratio makes measuring unnecessary.
        if (k.height)
            return std::max(clamp_opt(*k.height, it.min.height, it.max.height), pby) + my;
        // An item that does not stretch fits its width to the area first.
        if (!k.width)
            k.width = measure_size(it.node, k, {area, std::nullopt},
                                   {AvailableSpace::definite(area), AvailableSpace::max_content()},
                                   SizingMode::InherentSize)
                          .width;
        AvailableSpace a = kind == 1 ? AvailableSpace::min_content() : AvailableSpace::max_content();
        // The width is passed as known, so the height reflects how the content wraps at that
        // width.
        float h = measure_size(it.node, k, {area, std::nullopt}, {AvailableSpace::definite(area), a},
                               SizingMode::InherentSize)
                      .height;
        return h + my;
    };
    // Without a definite height the rows take their content height.
    AvailableSpace row_space = inner.height ? AvailableSpace::definite(std::max(*inner.height, 0.0f))
                                            : AvailableSpace::max_content();
    // One pass is enough here, unlike for columns: an unknown height is sized as max-content with
    // no second run against the available height.
    float rows_used = size_tracks(row_tracks, false, row_space, row_gap, maybe_sub(min.height, inset_size.height),
                                  maybe_sub(max.height, inset_size.height), row_contribution);
    float inner_height = inner.height ? std::max(*inner.height, 0.0f)
                                      : std::max(clamp_opt(rows_used + inset_size.height, min.height, max.height),
                                                 pb_size.height)
            - inset_size.height;
    Size<float> outer{inner_width + inset_size.width, inner_height + inset_size.height};
    // A known size has the last word. With a known width of 10 and insets of 30 the inner width is
    // 0 and the sum would be 30, but the result must be 10.
    if (known.width)
        outer.width = *known.width;
    if (known.height)
        outer.height = *known.height;
    if (!perform)
        return margins_out(outer);

    // Left until now because a size query does not need row offsets. It must precede the item
    // loop, which reads the row starts and stretched bases.
    content_offsets(row_tracks, inner_height, row_gap, s.align_content.value_or(AlignContent::Stretch), row_starts);

    // 3. Items in their areas.
    for (const GridItem& it : items) {
        const Style& cs = style(it.node);
        float aw = area_width(it);
        float ah = row_starts[it.row_end - 1] + row_tracks[it.row_end - 1].base - row_starts[it.row_start];
        // Track starts count from the content box, so the insets move them into the container's
        // coordinates.
        Point<float> origin{inset.left + col_starts[it.col_start], inset.top + row_starts[it.row_start]};
        Rect<OptF> m = resolve_margins(it.margin, aw);
        Size<OptF> area_opt{aw, ah};
        // The area is now known on both axes, so percentages resolve here and can give a different
        // size than the one used for track sizing.
        Size<OptF> sz = apply_aspect_ratio(resolve(cs.size, area_opt), it.ratio);
        Size<OptF> mn = resolve(cs.min_size, area_opt);
        Size<OptF> mxs = resolve(cs.max_size, area_opt);
        float mx = m.left.value_or(0) + m.right.value_or(0);
        float my = m.top.value_or(0) + m.bottom.value_or(0);
        Size<OptF> k = sz;
        if (!k.width && m.left && m.right)
            k.width = aw - mx;
        // An item with an aspect ratio is not stretched vertically, so that its height can follow
        // from its width.
        bool stretch_y = it.align_self == AlignItems::Stretch && !it.ratio;
        if (!k.height && m.top && m.bottom && stretch_y)
            k.height = ah - my;
        k = apply_aspect_ratio(maybe_clamp(k, mn, mxs), it.ratio);
        // Clamped a second time because the ratio can derive a dimension outside its own bounds.
        k = maybe_clamp(k, mn, mxs);
        Size<AvailableSpace> a{AvailableSpace::definite(aw), AvailableSpace::definite(ah)};
        // A width that is not stretched fits the content first; the height
        // comes from the final layout. Only a stretched or styled height is
        // definite for the item's children.
        if (!k.width)
            k.width = measure_size(it.node, k, area_opt, a, SizingMode::InherentSize).width;
        Size<float> size =
            perform_layout(it.node, k, area_opt, a, SizingMode::InherentSize, {}, k.height.has_value()).size;

        auto place = [](float area, float size, OptF m0, OptF m1, AlignItems mode) {
            // Space left after the item and its fixed margins, negative when the item overflows
            // its area.
            float free = area - size - m0.value_or(0) - m1.value_or(0);
            // Auto margins take no negative space.
            if (!m0 && !m1)
                return std::max(free, 0.0f) / 2;
            if (!m0)
                return std::max(free, 0.0f);
            if (!m1)
                return 0.0f;
            // Negative space is allowed here: a centred item of 120 in an area of 100 without
            // margins starts at -10 and overflows equally on both sides.
            switch (mode) {
            case AlignItems::End:
            case AlignItems::FlexEnd: return *m0 + free;
            case AlignItems::Center: return *m0 + free / 2;
            default: return *m0;
            }
        };
        // Horizontally the mode is fixed to Start, so only auto margins or insets move an item
        // away from the start side; vertically its align_self applies.
        Point<float> loc{origin.x + place(aw, size.width, m.left, m.right, AlignItems::Start),
                         origin.y + place(ah, size.height, m.top, m.bottom, it.align_self)};
        OptF il = cs.inset.left.resolve(aw), ir = cs.inset.right.resolve(aw);
        OptF itp = cs.inset.top.resolve(ah), ib = cs.inset.bottom.resolve(ah);
        // Insets shift the item after alignment without affecting its size or its neighbours. Left
        // wins over right and top over bottom; a right inset of 5 alone moves the item 5 to the
        // left.
        loc.x += il ? *il : (ir ? -*ir : 0.0f);
        loc.y += itp ? *itp : (ib ? -*ib : 0.0f);
        set_layout(it.node, loc, size);
    }

    // 4. Absolutely positioned children against the padding box.
    Size<float> area{outer.width - horizontal(border) - gutter.width, outer.height - vertical(border) - gutter.height};
    // The callback ignores the size it is handed and returns the same top-left corner inside the
    // borders for each child, regardless of any grid area.
    for (std::uint32_t child : absolutes)
        layout_absolute(child, area, {border.left, border.top},
                        [&](Size<float>) { return Point<float>{border.left, border.top}; });
    return margins_out(outer);
}

} // namespace xlayout::detail
