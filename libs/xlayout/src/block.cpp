/*
 * Lays out one block container in a fixed order, since each step needs the one before: resolve
 * edges and limits, settle the width, stack the children, then derive the height. Child widths
 * depend on the container's width, while its height depends on the stacked children. A measuring
 * run takes the same path but stores no positions, and returns early when known sizes already
 * decide the answer. The result also carries margin sets, which the enclosing block's own stacking
 * loop merges with those of neighbouring boxes.
 */
#include <vector>

#include "engine.hpp"

namespace xlayout::detail {

namespace {

struct BlockItem {
    std::uint32_t node;
    Size<OptF> size, min, max;
    // Kept unresolved because percentages get a different basis in each pass: the available width
    // while shrinking to fit, the final inner width while stacking.
    Rect<Dimension> margin;
    Position position;
    // Set during stacking for absolute items only, and read once the outer size is known.
    Point<float> static_position{};
};

} // namespace

// Block formatting: children stacked top to bottom, each as wide as the
// container less its margins, with adjacent vertical margins collapsed (also
// through empty boxes and with the parent when nothing separates them).
LayoutOutput Engine::compute_block(std::uint32_t node, const LayoutInput& in)
{
    const Style& s = style(node);
    const ContainerBox box = ContainerBox::of(s, in);
    const Rect<float>& padding = box.padding;
    const Rect<float>& border = box.border;
    const Rect<float>& inset = box.inset;
    const Size<float>& pb_size = box.pb_size;
    const Size<float>& gutter = box.gutter;
    const Size<OptF>& min = box.min;
    const Size<OptF>& max = box.max;
    const Size<OptF>& known = box.known;
    bool scroll = is_scroll_container(s.overflow.x) || is_scroll_container(s.overflow.y);
    // The caller must allow collapsing too: the stacking loop below does, while measure_size
    // passes false for both ends. The bottom end also needs an auto height, because a fixed height
    // separates the last child's margin from this box's bottom edge.
    Line<bool> own_collapse{
        in.collapsible.start && !scroll && s.position == Position::Relative && padding.top == 0
            && border.top == 0,
        in.collapsible.end && !scroll && s.position == Position::Relative && padding.bottom == 0
            && border.bottom == 0 && s.size.height.is_auto() && !known.height};
    bool prevents_collapse_through = scroll || s.position == Position::Absolute || padding.top > 0
        || padding.bottom > 0 || border.top > 0 || border.bottom > 0
        || (known.height && *known.height > 0) || (min.height && *min.height > 0);
    // The size alone answers a measurement unless the children's margins may
    // pass through this box.
    bool sealed = !own_collapse.start && !own_collapse.end && prevents_collapse_through;
    // box.output reports only this box's own margins, so the shortcut would lose child margins if
    // the box were not sealed.
    if (in.run_mode == RunMode::ComputeSize && box.fully_known() && sealed)
        return box.output({*known.width, *known.height});

    // Children's percentages resolve against the content box; its height only when definite.
    Size<OptF> content_box = box.percent_basis();
    std::vector<BlockItem> items;
    items.reserve(children(node).size());
    for (NodeId c : children(node)) {
        const Style& cs = style(c.index());
        if (cs.display == Display::None) {
            hide(c.index());
            continue;
        }
        items.push_back({c.index(), apply_aspect_ratio(resolve(cs.size, content_box), cs.aspect_ratio),
                         resolve(cs.min_size, content_box),
                         resolve(cs.max_size, content_box),
                         cs.margin, cs.position});
    }

    float outer_width;
    if (known.width) {
        outer_width = *known.width;
    } else {
        // Shrink-to-fit: the widest child under the available width.
        // Room is offered for margin boxes: each box takes its own margins off.
        AvailableSpace aw = space_minus(in.available.width, horizontal(inset) + box.margin.left.value_or(0)
                                                                  + box.margin.right.value_or(0));
        float widest = 0;
        for (const BlockItem& it : items) {
            if (it.position == Position::Absolute)
                continue;
            // Under min-content or max-content room there is no basis, so percentage margins count
            // as zero here.
            Rect<OptF> m = resolve_margins(it.margin, aw.as_optional());
            float mx = m.left.value_or(0) + m.right.value_or(0);
            Size<OptF> k = maybe_clamp(it.size, it.min, it.max);
            float w = k.width ? *k.width
                              : measure_size(it.node, k, {}, {aw, AvailableSpace::min_content()},
                                             SizingMode::InherentSize)
                                    .width;
            widest = std::max(widest, w + mx);
        }
        // With a widest child of 80, insets of 20 and a maximum of 90, the width is 90. A minimum
        // beats the maximum, and padding plus border is the floor.
        outer_width = std::max(clamp_opt(widest + horizontal(inset), min.width, max.width), pb_size.width);
    }

    if (in.run_mode == RunMode::ComputeSize && known.height && sealed)
        return box.output({outer_width, *known.height});

    float inner_width = outer_width - horizontal(inset);
    Size<OptF> child_parent{inner_width, content_box.height};
    Size<AvailableSpace> child_avail{AvailableSpace::definite(inner_width), AvailableSpace::min_content()};
    bool perform = in.run_mode == RunMode::PerformLayout;

    // Bottom edge of the last child that did not collapse through. Margins after it wait in
    // `active` until the next solid child or the container's end settles them.
    float committed_y = inset.top;
    float y_for_absolute = inset.top;
    // Margins that join this box's own top margin when own_collapse.start holds.
    MarginSet first_set{};
    MarginSet active{};
    bool collapsing_with_first = true;
    bool all_collapse_through = true;
    for (BlockItem& it : items) {
        if (it.position == Position::Absolute) {
            it.static_position = {inset.left, y_for_absolute};
            continue;
        }
        const Style& cs = style(it.node);
        Rect<OptF> m = resolve_margins(it.margin, inner_width);
        float mx = m.left.value_or(0) + m.right.value_or(0);
        Size<OptF> k = it.size;
        // An auto width fills the line: 300 inside with margins of 20 and 30 gives 250.
        if (!k.width)
            k.width = inner_width - mx;
        k = maybe_clamp(k, it.min, it.max);
        // The ratio is applied after clamping the width, so a height derived here follows the
        // limited width; the second clamp then applies the height limits.
        k = apply_aspect_ratio(Size<OptF>{k.width, it.size.height ? it.size.height : std::nullopt},
                               cs.aspect_ratio);
        k = maybe_clamp(k, it.min, it.max);
        LayoutOutput out = compute(it.node, {perform ? RunMode::PerformLayout : RunMode::ComputeSize,
                                             SizingMode::InherentSize, k, child_parent,
                                             child_avail,
                                             {true, true}});
        // Merging a margin the child already reported changes nothing, since a set keeps only its
        // extremes.
        MarginSet top_set = out.top_margin.with(m.top.value_or(0));
        MarginSet bottom_set = out.bottom_margin.with(m.bottom.value_or(0));

        // Only auto margins are still empty here. With 200 free, two of them get 100 each and a
        // single one gets 200; an overflowing child gets 0.
        float free_x = std::max(0.0f, inner_width - out.size.width - mx);
        int autos = (m.left ? 0 : 1) + (m.right ? 0 : 1);
        float auto_x = autos ? free_x / static_cast<float>(autos) : 0.0f;
        float margin_left = m.left.value_or(auto_x);

        // A pending 20 and a top margin of 30 give 30, not 50; a further -10 makes it 20. The gap
        // is zero while the margin moves out through the parent's top.
        float y_margin = (collapsing_with_first && own_collapse.start) ? 0.0f
                                                                        : active.with(top_set).resolve();
        if (perform) {
            OptF il = cs.inset.left.resolve(inner_width), ir = cs.inset.right.resolve(inner_width);
            OptF it_ = cs.inset.top.resolve(content_box.height), ib = cs.inset.bottom.resolve(content_box.height);
            // Insets shift only the stored position; committed_y ignores them, so later siblings
            // stay put. Left wins over right, and top over bottom.
            float dx = il ? *il : (ir ? -*ir : 0.0f);
            float dy = it_ ? *it_ : (ib ? -*ib : 0.0f);
            set_layout(it.node, {inset.left + margin_left + dx, committed_y + y_margin + dy}, out.size);
        }

        if (collapsing_with_first) {
            // The run continues past empty boxes, whose bottom margins join as well, and ends at
            // the first solid child.
            first_set = first_set.with(top_set);
            if (out.can_collapse_through)
                first_set = first_set.with(bottom_set);
            else
                collapsing_with_first = false;
        }
        if (out.can_collapse_through) {
            active = active.with(top_set).with(bottom_set);
            y_for_absolute = committed_y + out.size.height + y_margin;
        } else {
            all_collapse_through = false;
            committed_y += out.size.height + y_margin;
            active = bottom_set;
            y_for_absolute = committed_y + active.resolve();
        }
    }
    // A trailing margin of 15 either leaves through the bottom edge or adds 15 to the content
    // height, never both.
    float bottom_margin_offset = own_collapse.end ? 0.0f : active.resolve();
    float content_height = std::max(0.0f, committed_y + inset.bottom + bottom_margin_offset);
    float outer_height = known.height
        ? *known.height
        : std::max(clamp_opt(content_height, min.height, max.height), pb_size.height);
    Size<float> outer{outer_width, outer_height};

    if (perform) {
        Rect<float> abs_inset = border;
        // The padding box less scrollbars. This has to wait for the outer height, which bottom
        // insets and percentage heights need.
        Size<float> area{outer.width - horizontal(border) - gutter.width,
                         outer.height - vertical(border) - gutter.height};
        for (const BlockItem& it : items) {
            if (it.position != Position::Absolute)
                continue;
            Point<float> sp = it.static_position;
            layout_absolute(it.node, area, {abs_inset.left, abs_inset.top},
                            [sp](Size<float>) { return sp; });
        }
    }

    LayoutOutput result{outer, {}, {}, false};
    float margin_top = box.margin.top.value_or(0), margin_bottom = box.margin.bottom.value_or(0);
    result.top_margin = own_collapse.start ? first_set.with(margin_top) : MarginSet::from(margin_top);
    result.bottom_margin = own_collapse.end ? active.with(margin_bottom) : MarginSet::from(margin_bottom);
    // An empty box with a nonzero height still keeps the margins above and below it apart.
    result.can_collapse_through = !prevents_collapse_through && all_collapse_through && outer_height == 0;
    return result;
}

} // namespace xlayout::detail
