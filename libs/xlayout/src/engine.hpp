#pragma once

// The engine's inner interface: the inputs and outputs of one node's layout,
// the per-node result cache, and the optional-length arithmetic the layout
// algorithms share.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>

#include "xlayout/layout_tree.hpp"

namespace xlayout::detail {

using OptF = OptionalFloat;
constexpr float infinity = std::numeric_limits<float>::infinity();

inline OptF maybe_add(OptF a, float b) { return a ? OptF(*a + b) : std::nullopt; }
inline OptF maybe_sub(OptF a, float b) { return a ? OptF(*a - b) : std::nullopt; }
inline OptF maybe_min(OptF a, OptF b) { return a && b ? OptF(std::min(*a, *b)) : a; }
inline OptF maybe_max(OptF a, OptF b) { return a && b ? OptF(std::max(*a, *b)) : a; }
inline float clamp_opt(float v, OptF min, OptF max)
{
    if (max)
        v = std::min(v, *max);
    if (min)
        v = std::max(v, *min);
    return v;
}
inline OptF maybe_clamp(OptF v, OptF min, OptF max)
{
    return v ? OptF(clamp_opt(*v, min, max)) : std::nullopt;
}
inline Size<OptF> maybe_clamp(Size<OptF> v, Size<OptF> min, Size<OptF> max)
{
    return {maybe_clamp(v.width, min.width, max.width), maybe_clamp(v.height, min.height, max.height)};
}
inline Size<OptF> either(Size<OptF> a, Size<OptF> b)
{
    return {a.width ? a.width : b.width, a.height ? a.height : b.height};
}
inline AvailableSpace space_minus(AvailableSpace s, float v)
{
    return s.is_definite() ? AvailableSpace::definite(s.value - v) : s;
}

inline Size<OptF> resolve(const Size<Dimension>& d, Size<OptF> basis)
{
    return {d.width.resolve(basis.width), d.height.resolve(basis.height)};
}
inline Size<OptF> apply_aspect_ratio(Size<OptF> s, std::optional<float> ratio)
{
    if (!ratio)
        return s;
    if (s.width && !s.height)
        return {s.width, *s.width / *ratio};
    if (!s.width && s.height)
        return {*s.height * *ratio, s.height};
    return s;
}
// Percent padding, border and margins resolve against the containing block's width.
inline Rect<float> resolve_edges(const Rect<LengthPercentage>& r, OptF width)
{
    return {r.left.resolve_or_zero(width), r.right.resolve_or_zero(width),
            r.top.resolve_or_zero(width), r.bottom.resolve_or_zero(width)};
}
inline Rect<OptF> resolve_margins(const Rect<Dimension>& r, OptF width)
{
    return {r.left.resolve(width), r.right.resolve(width), r.top.resolve(width),
            r.bottom.resolve(width)};
}
inline Rect<float> operator+(const Rect<float>& a, const Rect<float>& b)
{
    return {a.left + b.left, a.right + b.right, a.top + b.top, a.bottom + b.bottom};
}
inline float horizontal(const Rect<float>& r) { return r.left + r.right; }
inline float vertical(const Rect<float>& r) { return r.top + r.bottom; }
inline Size<float> sum_axes(const Rect<float>& r) { return {horizontal(r), vertical(r)}; }

inline bool is_scroll_container(Overflow o) { return o == Overflow::Hidden || o == Overflow::Scroll; }

// Room a Scroll overflow reserves: the vertical scrollbar takes width, the
// horizontal one height. Scrollbars sit on the right and bottom.
inline Size<float> scrollbar_gutter(const Style& s)
{
    return {s.overflow.y == Overflow::Scroll ? s.scrollbar_width : 0.0f,
            s.overflow.x == Overflow::Scroll ? s.scrollbar_width : 0.0f};
}

// Vertical margins that may still collapse: the largest positive and the
// most negative seen so far.
struct MarginSet {
    float positive = 0.0f;
    float negative = 0.0f;

    static MarginSet from(float m) { return MarginSet{}.with(m); }
    MarginSet with(float m) const
    {
        MarginSet r = *this;
        if (m >= 0)
            r.positive = std::max(r.positive, m);
        else
            r.negative = std::min(r.negative, m);
        return r;
    }
    MarginSet with(const MarginSet& o) const
    {
        return {std::max(positive, o.positive), std::min(negative, o.negative)};
    }
    float resolve() const { return positive + negative; }
    bool operator==(const MarginSet&) const = default;
};

enum class RunMode : unsigned char { PerformLayout, ComputeSize };
// ContentSize ignores the node's own size styles (the caller already applied them).
enum class SizingMode : unsigned char { ContentSize, InherentSize };

struct LayoutInput {
    RunMode run_mode = RunMode::ComputeSize;
    SizingMode sizing_mode = SizingMode::InherentSize;
    Size<OptF> known{};
    // The containing block's content size, for percentages.
    Size<OptF> parent_size{};
    Size<AvailableSpace> available{};
    // Whether the node's top and bottom margins may collapse with its children's.
    Line<bool> collapsible{};
    // Whether a known height is definite, so that the children's percentages
    // resolve against it; a height that comes from content is not.
    bool height_definite = true;

    bool operator==(const LayoutInput&) const = default;
};

struct LayoutOutput {
    Size<float> size{};
    MarginSet top_margin{};
    MarginSet bottom_margin{};
    bool can_collapse_through = false;
};

// Results of recent computations of one node, keyed by their whole input.
struct Cache {
    static constexpr std::size_t slots = 6;
    struct Entry {
        LayoutInput input;
        LayoutOutput output;
    };
    Entry final_layout;
    bool has_final = false;
    std::uint8_t count = 0;
    std::uint8_t next = 0;
    std::array<Entry, slots> sizes;

    void clear()
    {
        has_final = false;
        count = 0;
        next = 0;
    }
    bool empty() const { return !has_final && count == 0; }
};

// A container's edges, size limits and the sizes already fixed by the caller
// or its own style, resolved against the containing block.
struct ContainerBox {
    Rect<float> padding, border;
    Rect<float> inset; // padding, border and scrollbar gutter
    Size<float> pb_size, gutter, inset_size;
    Size<OptF> min, max, known;
    Rect<OptF> margin;
    // Whether the known height is definite (from a definite style or caller).
    bool height_definite = false;

    static ContainerBox of(const Style& s, const LayoutInput& in)
    {
        ContainerBox b;
        Size<OptF> parent = in.parent_size;
        b.padding = resolve_edges(s.padding, parent.width);
        b.border = resolve_edges(s.border, parent.width);
        b.pb_size = sum_axes(b.padding + b.border);
        b.gutter = scrollbar_gutter(s);
        b.inset = b.padding + b.border;
        b.inset.right += b.gutter.width;
        b.inset.bottom += b.gutter.height;
        b.inset_size = sum_axes(b.inset);
        b.margin = resolve_margins(s.margin, parent.width);
        b.known = in.known;
        b.height_definite = in.known.height && in.height_definite;
        if (in.sizing_mode == SizingMode::InherentSize) {
            b.min = resolve(s.min_size, parent);
            b.max = resolve(s.max_size, parent);
            Size<OptF> own = maybe_clamp(apply_aspect_ratio(resolve(s.size, parent), s.aspect_ratio), b.min, b.max);
            b.height_definite = b.height_definite || (!in.known.height && own.height);
            b.known = either(b.known, own);
        }
        if (b.known.width)
            b.known.width = std::max(*b.known.width, b.pb_size.width);
        if (b.known.height)
            b.known.height = std::max(*b.known.height, b.pb_size.height);
        return b;
    }

    bool fully_known() const { return known.width && known.height; }
    // The basis of the children's percentages: the content box, its height
    // only when definite.
    Size<OptF> percent_basis() const
    {
        return {maybe_sub(known.width, inset_size.width).transform([](float v) { return std::max(v, 0.0f); }),
                height_definite ? maybe_sub(known.height, inset_size.height).transform([](float v) {
                    return std::max(v, 0.0f);
                })
                                : std::nullopt};
    }
    // The result for a container of `size`; its own margins may still collapse
    // with its block siblings.
    LayoutOutput output(Size<float> size) const
    {
        return {size, MarginSet::from(margin.top.value_or(0)), MarginSet::from(margin.bottom.value_or(0)), false};
    }
};

class Engine {
public:
    Engine(LayoutTree& tree, const NodeMeasureFunction* measure)
        : m_tree(tree), m_measure(measure) {}

    void compute_root(std::uint32_t node, Size<AvailableSpace> available);

    // One node's layout, from the cache when the same input was seen.
    LayoutOutput compute(std::uint32_t node, const LayoutInput& input);
    Size<float> measure_size(std::uint32_t node, Size<OptF> known, Size<OptF> parent_size,
                             Size<AvailableSpace> available, SizingMode mode, bool height_definite = true)
    {
        return compute(node, {RunMode::ComputeSize, mode, known, parent_size, available, {}, height_definite})
            .size;
    }
    LayoutOutput perform_layout(std::uint32_t node, Size<OptF> known, Size<OptF> parent_size,
                                Size<AvailableSpace> available, SizingMode mode, Line<bool> collapsible = {},
                                bool height_definite = true)
    {
        return compute(node, {RunMode::PerformLayout, mode, known, parent_size, available, collapsible,
                              height_definite});
    }

    const Style& style(std::uint32_t node) const;
    std::span<const NodeId> children(std::uint32_t node) const;
    // Calls `in_flow(index, style)` for each child in the container's flow,
    // gathers the absolutely positioned ones and hides display:none ones.
    template <typename Absolutes, typename F>
    void for_each_in_flow(std::uint32_t node, Absolutes& absolutes, F&& in_flow)
    {
        for (NodeId c : children(node)) {
            const Style& cs = style(c.index());
            if (cs.display == Display::None)
                hide(c.index());
            else if (cs.position == Position::Absolute)
                absolutes.push_back(c.index());
            else
                in_flow(c.index(), cs);
        }
    }
    void set_layout(std::uint32_t node, Point<float> location, Size<float> size);
    // Zero layouts for a display:none subtree.
    void hide(std::uint32_t node);

    // Lays out an absolutely positioned child in the area (the parent's
    // padding box, at `offset` from its border box). `static_position` gives the
    // border-box position, relative to the parent, used for auto insets.
    void layout_absolute(std::uint32_t child, Size<float> area, Point<float> offset,
                         const std::function<Point<float>(Size<float>)>& static_position);

private:
    LayoutOutput compute_here(std::uint32_t node, const LayoutInput& input);
    LayoutOutput dispatch(std::uint32_t node, const LayoutInput& input);
    LayoutOutput compute_leaf(std::uint32_t node, const LayoutInput& input);
    LayoutOutput compute_block(std::uint32_t node, const LayoutInput& input);
    LayoutOutput compute_flexbox(std::uint32_t node, const LayoutInput& input);
    LayoutOutput compute_grid(std::uint32_t node, const LayoutInput& input);

    LayoutTree& m_tree;
    const NodeMeasureFunction* m_measure;
};

} // namespace xlayout::detail
