#include "engine.hpp"

namespace xlayout::detail {

// Sizes and places an absolutely positioned box after CSS 2.1 §10.3.7 and
// §10.6.4, against the parent's padding box.
void Engine::layout_absolute(std::uint32_t child, Size<float> area, Point<float> offset,
                             const std::function<Point<float>(Size<float>)>& static_position)
{
    const Style& s = style(child);
    if (s.display == Display::None) {
        hide(child);
        return;
    }
    Size<OptF> area_opt{area.width, area.height};
    Rect<OptF> margin = resolve_margins(s.margin, area.width);
    Rect<float> pb = resolve_edges(s.padding, area.width) + resolve_edges(s.border, area.width);
    Size<float> pb_size = sum_axes(pb);
    OptF left = s.inset.left.resolve(area.width);
    OptF right = s.inset.right.resolve(area.width);
    OptF top = s.inset.top.resolve(area.height);
    OptF bottom = s.inset.bottom.resolve(area.height);

    Size<OptF> style_size = apply_aspect_ratio(resolve(s.size, area_opt), s.aspect_ratio);
    Size<OptF> min = resolve(s.min_size, area_opt);
    Size<OptF> max = resolve(s.max_size, area_opt);
    min = {maybe_max(min.width, pb_size.width).value_or(pb_size.width),
           maybe_max(min.height, pb_size.height).value_or(pb_size.height)};
    Size<OptF> known = maybe_clamp(style_size, min, max);

    if (!known.width && left && right) {
        float w = area.width - margin.left.value_or(0) - margin.right.value_or(0) - *left - *right;
        known.width = std::max(w, 0.0f);
        known = maybe_clamp(apply_aspect_ratio(known, s.aspect_ratio), min, max);
    }
    // An explicit alignment other than stretch keeps the content height and
    // aligns the box between its vertical insets.
    bool stretch_y = !s.align_self || *s.align_self == AlignItems::Stretch;
    if (!known.height && top && bottom && stretch_y) {
        float h = area.height - margin.top.value_or(0) - margin.bottom.value_or(0) - *top - *bottom;
        known.height = std::max(h, 0.0f);
        known = maybe_clamp(apply_aspect_ratio(known, s.aspect_ratio), min, max);
    }

    // Shrink-to-fit: the room left by the insets that are set, for the margin
    // box (the box takes its own margins off), with the size limits applied.
    auto room = [](float extent, OptF a, OptF b, OptF ma, OptF mb, OptF mn, OptF mx) {
        float margins = ma.value_or(0) + mb.value_or(0);
        float border_box = std::max(0.0f, extent - a.value_or(0) - b.value_or(0) - margins);
        return AvailableSpace::definite(clamp_opt(border_box, mn, mx) + margins);
    };
    Size<AvailableSpace> avail{room(area.width, left, right, margin.left, margin.right, min.width, max.width),
                               room(area.height, top, bottom, margin.top, margin.bottom, min.height, max.height)};
    // The width shrinks to fit; the height then follows from the final layout
    // at that width, and is laid out again only when a limit clamps it.
    if (!known.width)
        known.width = clamp_opt(measure_size(child, known, area_opt, avail, SizingMode::InherentSize).width,
                                min.width, max.width);
    bool height_definite = known.height.has_value();
    Size<float> size = perform_layout(child, known, area_opt, avail, SizingMode::InherentSize, {}, height_definite).size;
    float clamped = clamp_opt(size.height, min.height, max.height);
    if (clamped != size.height) {
        size.height = clamped;
        perform_layout(child, {size.width, size.height}, area_opt, avail, SizingMode::InherentSize, {},
                       height_definite);
    }

    // Auto margins share the leftover only when both insets and the size are fixed.
    // Horizontally, centring never pushes the box past the left inset;
    // vertically the two margins stay equal even when negative.
    auto resolve_axis = [](float extent, float sz, OptF start, OptF end, OptF m_start, OptF m_end,
                           bool vertical, float& out_start, float& out_end) {
        out_start = m_start.value_or(0);
        out_end = m_end.value_or(0);
        if (!start || !end)
            return;
        float free = extent - *start - *end - sz - out_start - out_end;
        if (!m_start && !m_end) {
            if (free >= 0 || vertical) {
                out_start = out_end = free / 2;
            } else {
                out_start = 0;
                out_end = free;
            }
        } else if (!m_start) {
            out_start = free;
        } else if (!m_end) {
            out_end = free;
        }
    };
    float ml, mr, mt, mb;
    resolve_axis(area.width, size.width, left, right, margin.left, margin.right, false, ml, mr);
    resolve_axis(area.height, size.height, top, bottom, margin.top, margin.bottom, true, mt, mb);
    if (!stretch_y && top && bottom && margin.top && margin.bottom) {
        float free = area.height - *top - *bottom - *margin.top - *margin.bottom - size.height;
        switch (*s.align_self) {
        case AlignItems::End:
        case AlignItems::FlexEnd: mt += free; break;
        case AlignItems::Center: mt += free / 2; break;
        default: break;
        }
    }

    Point<float> stat{};
    if ((!left && !right) || (!top && !bottom))
        stat = static_position(size);
    Point<float> location;
    if (left)
        location.x = offset.x + *left + ml;
    else if (right)
        location.x = offset.x + area.width - *right - mr - size.width;
    else
        location.x = stat.x + ml;
    if (top)
        location.y = offset.y + *top + mt;
    else if (bottom)
        location.y = offset.y + area.height - *bottom - mb - size.height;
    else
        location.y = stat.y + mt;
    set_layout(child, location, size);
}

} // namespace xlayout::detail
