/*
 * Sizes and places the children of a flex container, phrased in main and cross axis terms so that
 * rows and columns share one code path. compute_flexbox copies the in-flow children into item
 * records, groups them into lines and runs numbered steps; later steps read fields that earlier
 * ones stored, so their order matters. Main sizes are settled before cross sizes, because the
 * height of content can depend on its width. A run that asks just for a size stops once the
 * container's outer size is known. A layout run goes on to distribute free space, lay out the
 * items at their final sizes and place absolutely positioned children last.
 */
#include <absl/container/inlined_vector.h>

#include "engine.hpp"

namespace xlayout::detail {

namespace {

// Reads and writes sizes along the main or cross axis of a container.
struct Axes {
    // True when the main axis is horizontal. Reversal is not recorded here: the start and end
    // accessors below stay physical (left or top, right or bottom), and callers handle reversed
    // directions by walking items backwards.
    bool row;

    template <typename T>
    [[gnu::always_inline]] T main(const Size<T>& s) const { return row ? s.width : s.height; }
    template <typename T>
    [[gnu::always_inline]] T cross(const Size<T>& s) const { return row ? s.height : s.width; }
    // Inverse of main() and cross(): make(main(s), cross(s)) gives back s. For a column, make(30,
    // 80) is a size 80 wide and 30 high.
    template <typename T>
    [[gnu::always_inline]] Size<T> make(T main_v, T cross_v) const
    {
        return row ? Size<T>{main_v, cross_v} : Size<T>{cross_v, main_v};
    }
    template <typename T>
    T main_start(const Rect<T>& r) const { return row ? r.left : r.top; }
    template <typename T>
    T main_end(const Rect<T>& r) const { return row ? r.right : r.bottom; }
    template <typename T>
    T cross_start(const Rect<T>& r) const { return row ? r.top : r.left; }
    template <typename T>
    T cross_end(const Rect<T>& r) const { return row ? r.bottom : r.right; }
    float main_sum(const Rect<float>& r) const { return main_start(r) + main_end(r); }
    float cross_sum(const Rect<float>& r) const { return cross_start(r) + cross_end(r); }
};

// Working record of one in-flow child, living for a single compute_flexbox call. Step 1 fills the
// style-derived fields; the defaulted ones below are results that the later steps hand on to one
// another.
struct FlexItem {
    std::uint32_t node;
    // Border-box sizes resolved against the container's content size; unset where the style gives
    // nothing definite. The aspect ratio is applied to size, not to min or max.
    Size<OptF> size, min, max;
    Rect<OptF> inset;
    // Auto margins are held as 0 while sizes are computed, then overwritten with their share of
    // the free space in steps 10 and 11.
    Rect<float> margin;
    Rect<bool> margin_auto;
    // Padding plus border. Its sum along an axis is a floor for the item's border-box size there,
    // even when a max size is smaller.
    Rect<float> pb;
    AlignItems align_self;
    // Stretched in the cross axis: align-self stretch, an auto cross size
    // (a percentage of nothing still counts as set) and no auto cross margins.
    bool stretch;
    bool main_scroll;
    float grow, shrink;
    std::optional<float> ratio;

    // Border-box base size, deliberately not clamped by min and max: step 5 grows or shrinks from
    // this value and clamps afterwards.
    float flex_basis = 0;
    // The base size without padding and border; it weights the shrink factor, as padding and
    // border cannot shrink.
    float inner_flex_basis = 0;
    float min_main = 0; // resolved minimum main size
    // The automatic minimum is measured only when the item shrinks: a basis
    // taken from the max-content size is never below it.
    bool min_pending = false;
    // The known size used when the base size was measured, kept so that the delayed minimum is
    // measured with the same cross size.
    Size<OptF> child_known{};
    float hypo_main = 0; // hypothetical main size (border box)
    float hypo_outer_main = 0;
    float hypo_cross = 0;
    float hypo_outer_cross = 0;
    float target_main = 0;
    float outer_target_main = 0;
    // What clamping added to the flexed size: positive when a minimum raised it, negative when a
    // maximum lowered it.
    float violation = 0;
    bool frozen = false;
    float used_cross = 0;
    // Distance from the outer end of the item placed before it, or from the content box start for
    // the first one placed. It already includes the gap.
    float offset_main = 0;
    float offset_cross = 0;
};

// A run of consecutive items, as the half-open index range [begin, end). The lines together cover
// the items in document order, also for reversed containers.
struct FlexLine {
    std::size_t begin, end; // item range
    float cross = 0;
    // Distance from the line placed before it, counted in physical order, gap included.
    float offset_cross = 0;

    // Gaps between the line's items; a line may be empty when there are none.
    float gaps(float gap) const { return end > begin ? gap * static_cast<float>(end - begin - 1) : 0.0f; }
};

// Offset of an item (or line) from the previous one for justify-content and
// align-content; coordinates run from the physical start of the axis.
float alignment_offset(float free, std::size_t count, float gap, AlignContent mode, bool reversed,
                       bool first)
{
    // The first entry takes the whole leading offset and no gap. "First" means first from the
    // physical start, so in a reversed axis it is the last in document order, which is why
    // flex-start and flex-end swap there.
    if (first) {
        switch (mode) {
        case AlignContent::Start: return 0;
        case AlignContent::FlexStart: return reversed ? free : 0;
        case AlignContent::End: return free;
        case AlignContent::FlexEnd: return reversed ? 0 : free;
        case AlignContent::Center: return free / 2;
        case AlignContent::Stretch: return reversed ? free : 0;
        // A lone item or an overflow falls back to flex-start.
        case AlignContent::SpaceBetween: return free >= 0 && count > 1 ? 0 : (reversed ? free : 0);
        // Space around and evenly fall back to safe centring: overflowing
        // items start at the start edge.
        case AlignContent::SpaceAround:
            // Half a share goes before the first entry: with 60 free and 3 entries that is 10, and
            // the later ones are 20 plus the gap apart.
            return free >= 0 ? free / static_cast<float>(count) / 2 : 0;
        case AlignContent::SpaceEvenly:
            // One share more than there are entries: 60 free and 3 entries give 15 before, between
            // and after them.
            return free >= 0 ? free / static_cast<float>(count + 1) : 0;
        }
        return 0;
    }
    // An overflow must not pull entries closer together than the gap, so negative free space
    // counts only in the first offset.
    free = std::max(free, 0.0f);
    switch (mode) {
    // Reached just for entries after the first, so count is at least 2 and the divisor is not
    // zero. With 60 free, 3 entries and a gap of 10 the step is 40.
    case AlignContent::SpaceBetween: return gap + free / static_cast<float>(count - 1);
    case AlignContent::SpaceAround: return gap + free / static_cast<float>(count);
    case AlignContent::SpaceEvenly: return gap + free / static_cast<float>(count + 1);
    default: return gap;
    }
}

} // namespace

// Returns the container's border-box size, and in a PerformLayout run also lays out and positions
// its children. Step 3 leaves at least one line even without items, and steps 7 to 11 rely on
// that.
LayoutOutput Engine::compute_flexbox(std::uint32_t node, const LayoutInput& in)
{
    const Style& s = style(node);
    const Axes ax{s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse};
    const bool reversed = s.flex_direction == FlexDirection::RowReverse
        || s.flex_direction == FlexDirection::ColumnReverse;
    const bool wrap = s.flex_wrap != FlexWrap::NoWrap;
    const bool wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse;
    const bool perform = in.run_mode == RunMode::PerformLayout;
    const ContainerBox box = ContainerBox::of(s, in);
    // These names are references into box, so box has to stay alive and unchanged for the whole
    // function.
    const Rect<float>& border = box.border;
    const Rect<float>& inset = box.inset;
    const Size<float>& pb_size = box.pb_size;
    const Size<float>& gutter = box.gutter;
    const Size<float>& inset_size = box.inset_size;
    const Size<OptF>& min = box.min;
    const Size<OptF>& max = box.max;
    const Size<OptF>& known = box.known;
    // With both dimensions known and just a size wanted, no child needs to be visited.
    if (in.run_mode == RunMode::ComputeSize && box.fully_known())
        return box.output({*known.width, *known.height});

    // known is a border-box size, so the insets come off to get the content box. The floor keeps
    // it from going negative: 10 wide with 16 of insets gives 0. An unknown axis stays unset, and
    // later steps test for that.
    Size<OptF> inner{maybe_sub(known.width, inset_size.width), maybe_sub(known.height, inset_size.height)};
    if (inner.width)
        inner.width = std::max(*inner.width, 0.0f);
    if (inner.height)
        inner.height = std::max(*inner.height, 0.0f);
    const Size<OptF> pct = box.percent_basis();
    const Rect<OptF>& own_margin = box.margin;

    // Room for the content box in each axis.
    auto avail_axis = [&](OptF inner_v, AvailableSpace a, float margins, float ins, OptF mx) {
        // A known content size wins over whatever space the parent offers.
        if (inner_v)
            return AvailableSpace::definite(*inner_v);
        AvailableSpace r = space_minus(a, margins);
        // The max size applies to the border box, so it is compared before the insets come off.
        // With 300 offered, 20 of margins, a max of 200 and 16 of insets: 280, then 200, then 184.
        // Min-content and max-content space skip this.
        if (r.is_definite())
            r.value = std::max(clamp_opt(r.value, std::nullopt, mx) - ins, 0.0f);
        return r;
    };
    Size<AvailableSpace> avail{
        avail_axis(inner.width, in.available.width,
                   own_margin.left.value_or(0) + own_margin.right.value_or(0), inset_size.width, max.width),
        avail_axis(inner.height, in.available.height,
                   own_margin.top.value_or(0) + own_margin.bottom.value_or(0), inset_size.height, max.height)};

    // The main gap separates items within a line, the cross gap separates lines. For a row that is
    // the width and the height of the gap style; for a column they swap.
    float main_gap = ax.main(Size<LengthPercentage>{s.gap.width, s.gap.height})
                         .resolve_or_zero(ax.main(pct));
    float cross_gap = ax.cross(Size<LengthPercentage>{s.gap.width, s.gap.height})
                          .resolve_or_zero(ax.cross(pct));
    AlignItems align_items = s.align_items.value_or(AlignItems::Stretch);
    AlignContent align_content = s.align_content.value_or(AlignContent::Stretch);
    AlignContent justify = s.justify_content.value_or(AlignContent::FlexStart);

    // 1. Items.
    absl::InlinedVector<FlexItem, 8> items;
    // Children taken out of the flow; they have no part in sizing and are handled in step 13.
    absl::InlinedVector<std::uint32_t, 4> absolutes;
    items.reserve(children(node).size());
    for_each_in_flow(node, absolutes, [&](std::uint32_t child, const Style& cs) {
        FlexItem it{};
        it.node = child;
        it.ratio = cs.aspect_ratio;
        // Given one side, the aspect ratio can supply the other, so a cross size may be set here
        // although the style says auto.
        it.size = apply_aspect_ratio(resolve(cs.size, pct), cs.aspect_ratio);
        it.min = resolve(cs.min_size, pct);
        it.max = resolve(cs.max_size, pct);
        it.inset = {cs.inset.left.resolve(pct.width), cs.inset.right.resolve(pct.width),
                    cs.inset.top.resolve(pct.height), cs.inset.bottom.resolve(pct.height)};
        // Percentages of margins, padding and borders resolve against the width on all four sides,
        // the vertical ones included.
        Rect<OptF> m = resolve_margins(cs.margin, pct.width);
        it.margin = {m.left.value_or(0), m.right.value_or(0), m.top.value_or(0), m.bottom.value_or(0)};
        it.margin_auto = {cs.margin.left.is_auto(), cs.margin.right.is_auto(), cs.margin.top.is_auto(),
                          cs.margin.bottom.is_auto()};
        it.pb = resolve_edges(cs.padding, pct.width) + resolve_edges(cs.border, pct.width);
        it.align_self = cs.align_self.value_or(align_items);
        // Looks at the style rather than at it.size, because the aspect ratio may have filled in a
        // cross size there and such an item still stretches.
        it.stretch = it.align_self == AlignItems::Stretch && (ax.row ? cs.size.height : cs.size.width).is_auto()
            && !ax.cross_start(it.margin_auto) && !ax.cross_end(it.margin_auto);
        it.main_scroll = ax.row ? cs.overflow.x != Overflow::Visible : cs.overflow.y != Overflow::Visible;
        it.grow = cs.flex_grow;
        it.shrink = cs.flex_shrink;
        items.push_back(it);
    });

    // 2. Flex base sizes and hypothetical main sizes.
    AvailableSpace cross_avail = ax.cross(avail);
    // The cross size is worked out first, since both the aspect ratio and a content measurement of
    // the main size build on it.
    for (FlexItem& it : items) {
        const Style& cs = style(it.node);
        float main_pb = ax.main_sum(it.pb);
        OptF cross_known = ax.cross(it.size);
        // A single line is as large as the container across, so a stretched item's cross size is
        // known up front: 100 inside with margins of 5 and 5 gives 90. With wrapping, the line
        // sizes are not known before step 7.
        if (!cross_known && it.stretch && !wrap && ax.cross(inner))
            cross_known = *ax.cross(inner) - ax.cross_sum(it.margin);
        // A column item's width is known before its height: its fit-content
        // width in the container, within its own limits.
        if (!cross_known && !ax.row && cross_avail.is_definite())
            cross_known = measure_size(it.node, {}, pct,
                                       {cross_avail, AvailableSpace::max_content()},
                                       SizingMode::InherentSize)
                              .width;
        cross_known = maybe_clamp(cross_known, ax.cross(it.min), ax.cross(it.max));
        Size<OptF> child_known = ax.make<OptF>(std::nullopt, cross_known);

        OptF basis = cs.flex_basis.resolve(ax.main(pct));
        // Only `auto` falls back to the main size; a percentage of an
        // indefinite container means the content size.
        if (!basis && cs.flex_basis.is_auto())
            basis = ax.main(it.size);
        // The ratio is width over height. With a ratio of 2 and a known cross size of 50, a row
        // item gets a width of 100 and a column item a height of 25.
        if (!basis && it.ratio && cross_known)
            basis = ax.row ? *cross_known * *it.ratio : *cross_known / *it.ratio;
        OptF content_height; // a column item's content height, the same under min- and max-content
        bool basis_from_content = false;
        // Nothing definite was found, so the content decides. It is measured at max-content unless
        // the container itself is being sized at min-content.
        if (!basis) {
            AvailableSpace main_a = ax.main(avail).kind == AvailableSpace::Kind::MinContent
                ? AvailableSpace::min_content()
                : AvailableSpace::max_content();
            basis = ax.main(measure_size(it.node, child_known, pct, ax.make(main_a, cross_avail),
                                         SizingMode::ContentSize));
            if (!ax.row && cross_known)
                content_height = basis;
            // A max-content measurement is what later allows the automatic minimum to be put off;
            // a min-content one gives no such guarantee.
            basis_from_content = main_a.kind == AvailableSpace::Kind::MaxContent;
        }
        it.flex_basis = std::max(*basis, main_pb);
        it.inner_flex_basis = it.flex_basis - main_pb;

        // Automatic minimum size: the content size, capped by a definite
        // main size and the max size; none for scroll containers.
        OptF style_min = ax.main(it.min);
        // The cases run from cheapest to dearest: a minimum from the style, none for a scroll
        // container, a postponed one, and last a measurement made right here.
        if (style_min) {
            it.min_main = *style_min;
        } else if (it.main_scroll) {
            it.min_main = 0;
        } else if (basis_from_content && !content_height && !it.ratio) {
            // min_main stays at 0 for now, which cannot change the hypothetical size because the
            // basis is at least the real minimum. resolve_min must run before such an item is
            // clamped while shrinking.
            it.min_pending = true;
            it.child_known = child_known;
        } else {
            float content = content_height ? *content_height
                                           : ax.main(measure_size(it.node, child_known, pct,
                                                                  ax.make(AvailableSpace::min_content(), cross_avail),
                                                                  SizingMode::ContentSize));
            // With a ratio and a known cross size, the size transferred through the ratio replaces
            // the measured content.
            if (it.ratio && cross_known)
                content = ax.row ? *cross_known * *it.ratio : *cross_known / *it.ratio;
            // An explicit size or max lowers the automatic minimum: content of 120, a size of 80
            // and a max of 100 give 80.
            content = maybe_min(maybe_min(content, ax.main(it.size)), ax.main(it.max)).value();
            it.min_main = content;
        }
        it.min_main = std::max(it.min_main, main_pb);
        // The size the item would have without flexing. Line breaking and the choice between
        // growing and shrinking use it, while the unclamped basis is kept for the distribution.
        it.hypo_main = std::max(clamp_opt(it.flex_basis, it.min_main, ax.main(it.max)), main_pb);
        it.hypo_outer_main = it.hypo_main + ax.main_sum(it.margin);
    }

    // Fills in a minimum postponed in step 2 and does nothing for other items. The flag is cleared
    // at once, so further passes of the flex loop do not measure the same item again.
    auto resolve_min = [&](FlexItem& it) {
        if (!it.min_pending)
            return;
        it.min_pending = false;
        float content = ax.main(measure_size(it.node, it.child_known, pct,
                                             ax.make(AvailableSpace::min_content(), cross_avail),
                                             SizingMode::ContentSize));
        content = maybe_min(maybe_min(content, ax.main(it.size)), ax.main(it.max)).value();
        it.min_main = std::max(content, ax.main_sum(it.pb));
    };

    // 3. Lines.
    absl::InlinedVector<FlexLine, 4> lines;
    {
        // The longest a line may get; while unset, no line breaks and all items share one.
        OptF limit;
        AvailableSpace ma = ax.main(avail);
        if (ma.is_definite())
            limit = ma.value;
        // For a column without a known height, the offered height is replaced by the max height
        // less the insets, or by no limit if there is no max: a max of 200 with 20 of insets
        // breaks at 180.
        if (!ax.row && !ax.main(inner))
            limit = maybe_sub(ax.main(max), ax.main(inset_size)); // columns wrap only at a max height
        std::size_t begin = 0;
        // Without items this still adds one empty line, so lines[0] exists and lines.size() - 1
        // cannot wrap around in step 7.
        if (!wrap || items.empty()) {
            lines.push_back({0, items.size()});
        } else if (ma.kind == AvailableSpace::Kind::MinContent && ax.row) {
            for (std::size_t i = 0; i < items.size(); ++i)
                lines.push_back({i, i + 1});
        } else {
            // Greedy filling. With a limit of 100, a gap of 10 and outer sizes 40, 40 and 30, the
            // length runs 40, 90, 130, so the third item starts the next line. The test i != begin
            // lets an oversized item have a line to itself; without it begin would never advance
            // and the loop would not end.
            while (begin < items.size()) {
                float length = 0;
                std::size_t i = begin;
                for (; i < items.size(); ++i) {
                    length += items[i].hypo_outer_main + (i == begin ? 0 : main_gap);
                    if (limit && length > *limit && i != begin)
                        break;
                }
                lines.push_back({begin, i});
                begin = i;
            }
        }
    }

    // 4. The container's main size.
    float inner_main;
    // The intrinsic main size of a row: each item's min- or max-content
    // contribution, a definite size taking the place of content, summed per
    // line (with wrapping under min-content every item is its own line).
    auto intrinsic_row = [&](AvailableSpace::Kind kind) {
        float longest = 0, sum = 0;
        // Under max-content, or without wrapping, all items count as standing side by side.
        bool own_lines = kind == AvailableSpace::Kind::MinContent && wrap;
        for (std::size_t i = 0; i < items.size(); ++i) {
            FlexItem& it = items[i];
            float contribution;
            if (OptF pref = ax.main(it.size)) {
                contribution = *pref;
            } else {
                AvailableSpace a = kind == AvailableSpace::Kind::MinContent ? AvailableSpace::min_content()
                                                                            : AvailableSpace::max_content();
                contribution = ax.main(measure_size(
                    it.node,
                    ax.make<OptF>(std::nullopt, maybe_clamp(ax.cross(it.size), ax.cross(it.min), ax.cross(it.max))),
                    pct, ax.make(a, cross_avail), SizingMode::ContentSize));
            }
            // A definite basis bounds the contribution when the item cannot flex that way.
            OptF basis = style(it.node).flex_basis.resolve(std::nullopt);
            // An item that cannot grow will not exceed its basis, so content of 150 with a basis
            // of 100 contributes 100. One that cannot shrink will not go below it, so content of
            // 60 with that basis contributes 100 as well.
            if (basis && it.grow == 0)
                contribution = std::min(contribution, std::max(*basis, ax.main_sum(it.pb)));
            if (basis && it.shrink == 0)
                contribution = std::max(contribution, *basis);
            contribution = std::max(clamp_opt(contribution, it.min_main, ax.main(it.max)), ax.main_sum(it.pb))
                + ax.main_sum(it.margin);
            if (own_lines) {
                longest = std::max(longest, contribution);
            } else {
                // Keeping the largest running sum, starting from 0, means a negative margin on a
                // later item does not reduce the result, and no items give 0.
                sum += contribution + (i > 0 ? main_gap : 0.0f);
                longest = std::max(longest, sum);
            }
        }
        return longest;
    };
    if (ax.main(inner)) {
        inner_main = *ax.main(inner);
    } else {
        AvailableSpace ma = ax.main(avail);
        float content;
        if (ax.row && ma.is_definite()) {
            // Fit-content: the room, but no wider than the max-content size
            // and no narrower than the min-content size.
            float max_content = intrinsic_row(AvailableSpace::Kind::MaxContent);
            // The min-content pass measures the items again, so it runs just when max-content does
            // not fit. In a room of 200: a max-content size of 150 gives 150, one of 300 gives
            // 200, and 300 with a min-content size of 240 gives 240.
            content = max_content > ma.value
                ? std::max(ma.value, intrinsic_row(AvailableSpace::Kind::MinContent))
                : max_content;
        } else if (ax.row) {
            content = intrinsic_row(ma.kind);
        } else {
            // An auto-height column is as long as its longest line, using the hypothetical sizes
            // from step 2.
            content = 0;
            for (const FlexLine& line : lines) {
                float sum = line.gaps(main_gap);
                for (std::size_t i = line.begin; i < line.end; ++i)
                    sum += items[i].hypo_outer_main;
                content = std::max(content, sum);
            }
        }
        // Limits apply to the border box, so the insets are added, the clamp is made and the
        // insets come off again. Content of 50 with 20 of insets and a min of 100 ends as 80
        // inside, and the items can then grow into the extra 30.
        float outer = content + ax.main(inset_size);
        outer = std::max(clamp_opt(outer, ax.main(min), ax.main(max)), ax.main(pb_size));
        inner_main = std::max(outer - ax.main(inset_size), 0.0f);
    }

    // 5. Resolve flexible lengths, per line.
    for (const FlexLine& line : lines) {
        float gaps = line.gaps(main_gap);
        float hypo_sum = gaps;
        for (std::size_t i = line.begin; i < line.end; ++i)
            hypo_sum += items[i].hypo_outer_main;
        // Decided once per line from the hypothetical sizes and kept through all passes below. An
        // exact fit counts as shrinking.
        bool growing = hypo_sum < inner_main;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items[i];
            it.frozen = false;
            float factor = growing ? it.grow : it.shrink;
            // These items cannot move in the chosen direction: their factor is zero, or clamping
            // already pushed the basis the opposite way. They keep their hypothetical size from
            // the start.
            if (factor == 0 || (growing && it.flex_basis > it.hypo_main)
                || (!growing && it.flex_basis < it.hypo_main)) {
                it.frozen = true;
                it.target_main = it.hypo_main;
                it.outer_target_main = it.hypo_outer_main;
            }
        }
        // Free space before any flexing, needed below when the factors add up to less than 1.
        float initial_free = inner_main - gaps;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const FlexItem& it = items[i];
            initial_free -= it.frozen ? it.outer_target_main : it.flex_basis + ax.main_sum(it.margin);
        }
        // Shares out free space, clamps, freezes the offenders and repeats with the rest. Three
        // items with basis 0 and grow 1 in 300 get 100 each; if one has a max of 50 it is frozen
        // there, and the next pass gives the other two 125. Each pass freezes at least one item,
        // so the loop ends.
        for (;;) {
            float used = gaps;
            float sum_grow = 0, sum_shrink = 0, sum_scaled = 0;
            bool any = false;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const FlexItem& it = items[i];
                if (it.frozen) {
                    used += it.outer_target_main;
                } else {
                    any = true;
                    used += it.flex_basis + ax.main_sum(it.margin);
                    sum_grow += it.grow;
                    sum_shrink += it.shrink;
                    sum_scaled += it.inner_flex_basis * it.shrink;
                }
            }
            if (!any)
                break;
            float free = inner_main - used;
            float sum_factors = growing ? sum_grow : sum_shrink;
            // Factors adding up to less than 1 take just that fraction of the space: a lone item
            // with grow 0.5 and 100 free gains 50, not 100.
            if (sum_factors < 1) {
                float scaled = initial_free * sum_factors;
                if (std::abs(scaled) < std::abs(free))
                    free = scaled;
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                FlexItem& it = items[i];
                if (it.frozen)
                    continue;
                // Starts again from the basis, because the share from the previous pass was
                // computed before other items were frozen.
                it.target_main = it.flex_basis;
                if (free != 0) {
                    // Growing follows the factor alone; shrinking is weighted by the inner base
                    // size as well. With 100 too much, inner bases of 300 and 100 and equal shrink
                    // factors lose 75 and 25. The tests for positive sums also avoid dividing by
                    // zero.
                    if (growing && sum_grow > 0)
                        it.target_main += free * (it.grow / sum_grow);
                    else if (!growing && sum_scaled > 0)
                        it.target_main += free * (it.inner_flex_basis * it.shrink / sum_scaled);
                }
            }
            float total_violation = 0;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                FlexItem& it = items[i];
                if (it.frozen)
                    continue;
                // The postponed minimum has to be in place before the clamp below reads min_main.
                // Growing items skip the measurement.
                if (!growing)
                    resolve_min(it);
                float clamped = std::max(clamp_opt(it.target_main, it.min_main, ax.main(it.max)),
                                         ax.main_sum(it.pb));
                it.violation = clamped - it.target_main;
                it.target_main = clamped;
                it.outer_target_main = clamped + ax.main_sum(it.margin);
                total_violation += it.violation;
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                FlexItem& it = items[i];
                if (it.frozen)
                    continue;
                // The sign of the sum tells which limits weigh more. If minimums took more than
                // maximums gave back, just the items raised to a minimum are frozen: the rest get
                // less next time and may no longer reach their maximum. A sum of zero means all
                // sizes fit, and the line is done.
                if (total_violation > 0)
                    it.frozen = it.violation > 0;
                else if (total_violation < 0)
                    it.frozen = it.violation < 0;
                else
                    it.frozen = true;
            }
        }
    }

    // 6. Hypothetical cross sizes.
    for (FlexItem& it : items) {
        // A definite cross size wins, then the stretched width of a column item, then the aspect
        // ratio, and last a measurement of the content.
        OptF cross = maybe_clamp(ax.cross(it.size), ax.cross(it.min), ax.cross(it.max));
        // A column item stretched to a definite width keeps it.
        if (!cross && !ax.row && it.stretch && !wrap && ax.cross(inner))
            cross = maybe_clamp(*ax.cross(inner) - ax.cross_sum(it.margin), ax.cross(it.min), ax.cross(it.max));
        float c;
        if (cross) {
            c = *cross;
        } else if (it.ratio) {
            // The ratio applies to the flexed main size: at a ratio of 2, a row item 100 wide
            // becomes 50 high, and a column item 100 high becomes 200 wide.
            c = ax.row ? it.target_main / *it.ratio : it.target_main * *it.ratio;
        } else {
            // Measured with the flexed main size held fixed, which is why step 5 has to be
            // finished first: text wraps to the final width.
            c = ax.cross(measure_size(it.node, ax.make<OptF>(it.target_main, std::nullopt), pct,
                                      ax.make(AvailableSpace::definite(inner_main), cross_avail),
                                      SizingMode::ContentSize, ax.row || pct.height || it.size.height));
        }
        it.hypo_cross = std::max(clamp_opt(c, ax.cross(it.min), ax.cross(it.max)), ax.cross_sum(it.pb));
        it.hypo_outer_cross = it.hypo_cross + ax.cross_sum(it.margin);
    }

    // 7. Line cross sizes.
    OptF inner_cross = ax.cross(inner);
    // A single line in a container of known cross size takes that size, whether its items are
    // smaller or larger.
    if (!wrap && inner_cross) {
        lines[0].cross = *inner_cross;
    } else {
        for (FlexLine& line : lines) {
            float m = 0;
            for (std::size_t i = line.begin; i < line.end; ++i)
                m = std::max(m, items[i].hypo_outer_cross);
            line.cross = m;
        }
        if (!wrap) {
            // The container's limits are border-box sizes, so the insets come off before they
            // bound the line. With wrapping the lines are not clamped here; the limits act on the
            // container in step 9.
            OptF mn = maybe_sub(ax.cross(min), ax.cross(inset_size));
            OptF mx = maybe_sub(ax.cross(max), ax.cross(inset_size));
            lines[0].cross = std::max(clamp_opt(lines[0].cross, mn, mx), 0.0f);
        }
    }
    float cross_gaps = cross_gap * static_cast<float>(lines.size() - 1);
    // Spare space is split evenly among the lines. In 200 with lines of 50 and 70 and a gap of 10,
    // 70 is left, so each line gains 35. Lines that overflow keep their size.
    if (wrap && inner_cross && align_content == AlignContent::Stretch) {
        float total = cross_gaps;
        for (const FlexLine& line : lines)
            total += line.cross;
        if (total < *inner_cross) {
            float extra = (*inner_cross - total) / static_cast<float>(lines.size());
            for (FlexLine& line : lines)
                line.cross += extra;
        }
    }

    // 8. Used cross sizes (stretch).
    for (const FlexLine& line : lines) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items[i];
            // Uses the line size after the extra from step 7, so it cannot run earlier. The item's
            // own limits still apply, so a stretched item may end up smaller or larger than its
            // line.
            if (it.stretch) {
                float c = line.cross - ax.cross_sum(it.margin);
                it.used_cross = std::max(clamp_opt(c, ax.cross(it.min), ax.cross(it.max)), ax.cross_sum(it.pb));
            } else {
                it.used_cross = it.hypo_cross;
            }
        }
    }

    // 9. Container cross size.
    float total_lines_cross = cross_gaps;
    for (const FlexLine& line : lines)
        total_lines_cross += line.cross;
    float outer_cross;
    if (ax.cross(known)) {
        outer_cross = *ax.cross(known);
    } else {
        // As in browsers, a wrapping column without a height of its own is as
        // wide as its widest item, not as its lines together: its lines are
        // not known when its width is; further lines overflow.
        float content_cross = total_lines_cross;
        // Asks the style rather than known, so a height that was merely imposed on the container
        // does not count as its own.
        bool own_height = s.size.height.resolve(in.parent_size.height).has_value();
        if (!ax.row && wrap && !own_height) {
            content_cross = 0;
            for (const FlexItem& it : items)
                content_cross = std::max(content_cross, it.hypo_outer_cross);
        }
        outer_cross = std::max(clamp_opt(content_cross + ax.cross(inset_size), ax.cross(min), ax.cross(max)),
                               ax.cross(pb_size));
    }
    // Can differ from total_lines_cross, for example after a min or max size applied; step 11
    // distributes the difference among the lines.
    float inner_cross_final = std::max(outer_cross - ax.cross(inset_size), 0.0f);
    Size<float> outer = ax.make(inner_main + ax.main(inset_size), outer_cross);
    // Adding the insets back would be wrong where the content box was floored at 0: known 10 with
    // 16 of insets would come out as 16. The known size is therefore used as it is.
    if (ax.main(known))
        outer = ax.make(*ax.main(known), outer_cross);

    // Everything below assigns positions and lays out children, which a pure sizing run must not
    // do.
    if (!perform)
        return box.output(outer);

    // 10. Main-axis placement: auto margins, then justify-content.
    for (const FlexLine& line : lines) {
        std::size_t count = line.end - line.begin;
        float used = line.gaps(main_gap);
        int autos = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            used += items[i].outer_target_main;
            autos += ax.main_start(items[i].margin_auto) + ax.main_end(items[i].margin_auto);
        }
        float free = inner_main - used;
        // Auto margins take positive free space before justify-content sees it: 60 free and three
        // auto margins in the line give 20 each. On overflow they stay 0 and justify-content
        // handles the negative space.
        if (free > 0 && autos > 0) {
            float each = free / static_cast<float>(autos);
            for (std::size_t i = line.begin; i < line.end; ++i) {
                FlexItem& it = items[i];
                float& ms = ax.row ? it.margin.left : it.margin.top;
                float& me = ax.row ? it.margin.right : it.margin.bottom;
                if (ax.main_start(it.margin_auto))
                    ms = each;
                if (ax.main_end(it.margin_auto))
                    me = each;
                // Step 12 advances by the outer size, so it has to include the margins just set.
                it.outer_target_main = it.target_main + ms + me;
            }
            free = 0;
        }
        // k counts from the physical start, i is the item standing there; in a reversed line of
        // three, k = 0 is the third item. Step 12 walks in the same order, which the relative
        // offsets depend on.
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = reversed ? line.end - 1 - k : line.begin + k;
            items[i].offset_main = alignment_offset(free, count, main_gap, justify, reversed, k == 0);
        }
    }

    // 11. Cross-axis placement within lines, then align-content.
    for (FlexLine& line : lines) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items[i];
            // Negative when the item is larger than its line, for instance with a fixed size in a
            // smaller container.
            float free = line.cross - it.used_cross - ax.cross_sum(it.margin);
            bool auto_start = ax.cross_start(it.margin_auto), auto_end = ax.cross_end(it.margin_auto);
            if (auto_start || auto_end) {
                float& cs_ = ax.row ? it.margin.top : it.margin.left;
                float& ce_ = ax.row ? it.margin.bottom : it.margin.right;
                // An item too large for its line gets auto margins of 0 and sticks out at the end
                // side.
                float f = std::max(free, 0.0f);
                if (auto_start && auto_end) {
                    cs_ = f / 2;
                    ce_ = f / 2;
                } else if (auto_start) {
                    cs_ = f;
                } else {
                    ce_ = f;
                }
                // The margin alone moves the item; adding an alignment offset would shift it
                // twice.
                it.offset_cross = 0;
                continue;
            }
            // Start and end stay at the physical edges, while flex-start and flex-end trade places
            // under wrap-reverse. Baseline is placed like flex-start. With a line of 100 and an
            // item of 60, end gives 40 and center 20.
            switch (it.align_self) {
            case AlignItems::Start: it.offset_cross = 0; break;
            case AlignItems::End: it.offset_cross = free; break;
            case AlignItems::FlexStart:
            case AlignItems::Baseline:
            case AlignItems::Stretch: it.offset_cross = wrap_reverse ? free : 0; break;
            case AlignItems::FlexEnd: it.offset_cross = wrap_reverse ? 0 : free; break;
            case AlignItems::Center: it.offset_cross = free / 2; break;
            }
        }
    }
    {
        float free = inner_cross_final - total_lines_cross;
        AlignContent mode = align_content;
        if (!wrap)
            mode = AlignContent::Start; // a single line fills the container
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // Under wrap-reverse the last line stands at the physical start, so it receives the
            // leading offset.
            std::size_t li = wrap_reverse ? lines.size() - 1 - k : k;
            lines[li].offset_cross = alignment_offset(free, lines.size(), cross_gap, mode, wrap_reverse, k == 0);
        }
    }

    // 12. Final layout of every item.
    float cross_cursor = ax.cross_start(inset);
    // Lines are visited in the physical order used for their offsets, since each offset counts
    // from the end of the line before.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        FlexLine& line = lines[wrap_reverse ? lines.size() - 1 - k : k];
        cross_cursor += line.offset_cross;
        float main_cursor = ax.main_start(inset);
        std::size_t count = line.end - line.begin;
        for (std::size_t j = 0; j < count; ++j) {
            std::size_t i = reversed ? line.end - 1 - j : line.begin + j;
            FlexItem& it = items[i];
            main_cursor += it.offset_main;
            // Both sides are final here: the main size from step 5 and the cross size from step 8.
            Size<float> sz = ax.make(it.target_main, it.used_cross);
            // A stretched height, or a flexed one in a container of definite
            // height, is definite; a content height is not.
            // Like Chromium, a definite flex basis also makes a flexed height definite.
            bool height_definite = it.size.height
                || (ax.row ? it.stretch : pct.height || style(it.node).flex_basis.resolve(pct.height));
            perform_layout(it.node, {sz.width, sz.height}, pct,
                           {AvailableSpace::definite(ax.row ? inner_main : inner_cross_final),
                            AvailableSpace::definite(ax.row ? inner_cross_final : inner_main)},
                           SizingMode::InherentSize, {}, height_definite);
            float main_pos = main_cursor + ax.main_start(it.margin);
            float cross_pos = cross_cursor + it.offset_cross + ax.cross_start(it.margin);
            Point<float> loc = ax.row ? Point<float>{main_pos, cross_pos} : Point<float>{cross_pos, main_pos};
            // Relative insets: left wins over right and top over bottom, and an inset from the far
            // side moves the opposite way, so right 10 alone gives -10. Only loc changes, not the
            // cursors, so the siblings stay where they are.
            loc.x += it.inset.left ? *it.inset.left : (it.inset.right ? -*it.inset.right : 0.0f);
            loc.y += it.inset.top ? *it.inset.top : (it.inset.bottom ? -*it.inset.bottom : 0.0f);
            set_layout(it.node, loc, sz);
            // The outer size holds the margins but no gap; the gap comes with the next item's
            // offset_main.
            main_cursor += it.outer_target_main;
        }
        cross_cursor += line.cross;
    }

    // 13. Absolutely positioned children: their static position is that of a
    // sole item aligned in the content box.
    Size<float> area{outer.width - horizontal(border) - gutter.width, outer.height - vertical(border) - gutter.height};
    for (std::uint32_t child : absolutes) {
        const Style& cs = style(child);
        AlignItems self = cs.align_self.value_or(align_items);
        // Takes the child's size as an argument because centring and end alignment depend on it.
        // The point is relative to the container's border box, like the positions of the in-flow
        // items.
        auto static_position = [&](Size<float> sz) {
            float free_main = inner_main - ax.main(sz);
            float free_cross = inner_cross_final - ax.cross(sz);
            // With a count of 1 and no gap, space-between acts as flex-start, while space-around
            // and space-evenly centre the child if it fits.
            float om = alignment_offset(free_main, 1, 0, justify, reversed, true);
            float oc = 0;
            switch (self) {
            case AlignItems::End: oc = free_cross; break;
            case AlignItems::FlexEnd: oc = wrap_reverse ? 0 : free_cross; break;
            case AlignItems::Center: oc = free_cross / 2; break;
            case AlignItems::Start: break;
            // Flex-start, stretch and baseline all land here and move to the far edge under
            // wrap-reverse.
            default: oc = wrap_reverse ? free_cross : 0; break;
            }
            float main_pos = ax.main_start(inset) + om;
            float cross_pos = ax.cross_start(inset) + oc;
            return ax.row ? Point<float>{main_pos, cross_pos} : Point<float>{cross_pos, main_pos};
        };
        // The area begins inside the border, so the border's left and top widths are passed along
        // as its origin.
        layout_absolute(child, area, {border.left, border.top}, static_position);
    }

    return box.output(outer);
}

} // namespace xlayout::detail
