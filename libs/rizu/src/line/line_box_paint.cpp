/*
 * Paints one laid-out paragraph into the scene, limited to the segments that meet the content mask
 * and the requested range. Those segments are picked by their heights, their glyphs are gathered
 * in line order with a start index per segment, and then one segment at a time is walked. Glyphs
 * go out through the GlyphPainter as they are met, while a style's background, underline and
 * strikethrough wait in Pending until their right end is known.
 */
#include "rizu/line/line_box_paint.hpp"

#include <algorithm>
#include <cmath>

namespace rizu {

// Splits a pen position into a whole device pixel and a quarter-pixel step to the right of it,
// while y is rounded to a whole pixel. With x 10.3 and scale 2, x4 is 82, whole is 20 and the
// variant is 2.
GlyphPlacement place_glyph(Point<Pixels> origin, float scale_factor)
{
    const float x4 = std::round(origin.x.value * scale_factor * 4.0f);
    // Rounding to quarters comes before the floor, so a position just short of the next pixel
    // carries over: 20.9 device pixels give 84 quarters, thus pixel 21 and variant 0. Left of zero
    // the floor keeps the variant positive: -1 quarter gives pixel -1 and variant 3.
    const float whole = std::floor(x4 / 4.0f);
    GlyphPlacement placement;
    placement.origin = {DevicePixels(static_cast<std::int32_t>(whole)),
                        DevicePixels(static_cast<std::int32_t>(std::round(origin.y.value * scale_factor)))};
    placement.subpixel_variant_x = static_cast<std::uint8_t>(static_cast<int>(x4 - whole * 4.0f) & 3);
    return placement;
}

namespace {

// The decorations of one style run, pending until the style run or the
// segment ends.
struct Pending {
    Pixels start_x;
    Hsla color;
    std::optional<Hsla> background;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
};

struct RunGeometry {
    Pixels baseline;
    Pixels underline_y;
    Pixels strikethrough_y;
    Pixels line_height;
};

// Results are offsets from the segment's top. Space beyond ascent and descent is split evenly
// above and below: ascent 12, descent 4 and line height 20 put the baseline at 14, the underline
// at about 16.5 and the strikethrough at 10.
RunGeometry geometry_of(const LineGlyphRun& run)
{
    const Pixels baseline = run.ascent + (run.line_height - run.ascent - run.descent) * 0.5f;
    return {baseline, baseline + run.descent * 0.618f, (run.ascent * 0.5f + baseline) * 0.5f, run.line_height};
}

Hsla with_opacity(Hsla color, const PaintContext& cx)
{
    color.a *= std::clamp(cx.opacity(), 0.0f, 1.0f);
    return color;
}

void paint_underline(PaintContext& cx, Pixels x0, Pixels x1, Pixels y, Pixels thickness, Hsla color, bool wavy)
{
    if (!(x1 > x0))
        return;
    Underline underline;
    underline.bounds = cx.scale(Bounds<Pixels>{{x0, y}, {x1 - x0, thickness}});
    underline.content_mask = cx.scaled_content_mask();
    underline.color = with_opacity(color, cx);
    underline.thickness = cx.scale(thickness).value;
    underline.wavy = wavy ? 1 : 0;
    cx.insert_primitive(underline);
}

// Called once the right end is known: the x of the first glyph in the next style, or the end of
// the segment. The text colour stands in where a decoration line has no colour of its own.
void finish(PaintContext& cx, const Pending& pending, Pixels end_x, Pixels top, const RunGeometry& g)
{
    if (pending.background && end_x > pending.start_x) {
        cx.paint_quad(fill_quad({{pending.start_x, top}, {end_x - pending.start_x, g.line_height}},
                                Fill::solid(*pending.background)));
    }
    if (pending.underline) {
        const UnderlineStyle& u = *pending.underline;
        const Pixels thickness = u.wavy ? u.thickness * 3.0f : u.thickness;
        paint_underline(cx, pending.start_x, end_x, top + g.underline_y, thickness, u.color.value_or(pending.color),
                        u.wavy);
    }
    if (pending.strikethrough) {
        const StrikethroughStyle& s = *pending.strikethrough;
        paint_underline(cx, pending.start_x, end_x, top + g.strikethrough_y, s.thickness,
                        s.color.value_or(pending.color), false);
    }
}

// Flattened glyphs of one segment with their run.
struct SegmentGlyph {
    const LineGlyphRun* run;
    const Glyph* glyph;
};

} // namespace

xstd::Result<void> paint_line_box(const LineBox& line_box, const LineBoxPaintParams& params,
                                  WindowTextSystem& text_system, PaintContext& cx, GlyphPainter& glyphs)
{
    const LineBoxState& state = *line_box.state;
    const auto segments = state.segments();
    if (segments.empty())
        return {};
    const Bounds<Pixels> box_bounds{params.origin, state.size()};
    const Bounds<Pixels> mask = cx.content_mask().bounds;
    const Bounds<Pixels> visible = box_bounds.intersect(mask);
    if (visible.is_empty())
        return {};
    cx.scene().push_layer(cx.scale(visible));
    // Pops the layer on every way out, including the early returns for glyph errors, so that
    // pushes and pops stay balanced.
    struct LayerGuard {
        PaintContext& cx;
        ~LayerGuard() { cx.scene().pop_layer(); }
    } layer_guard{cx};

    // Only the segments that meet the mask are painted, and only their
    // glyphs are gathered: a paragraph may be megabytes long.
    const Line& line = state.line();
    const std::size_t range_start = params.segment_range ? params.segment_range->start : 0;
    const std::size_t range_end = params.segment_range ? params.segment_range->end : segments.size();
    std::size_t first = 0;
    Pixels first_top = params.origin.y;
    // Skipped segments still add their height, so later ones keep their place. With segments 20
    // high from y 0 and a mask from 50 to 80, segments 0 and 1 end above 50, leaving first at 2
    // and first_top at 40; the next loop takes 2 and 3 and stops at y 80.
    while (first < segments.size() && (first < range_start || first_top + segments[first].height <= mask.origin.y)) {
        first_top += segments[first].height;
        ++first;
    }
    std::size_t last = first;
    for (Pixels y = first_top; last < std::min(range_end, segments.size()) && y < mask.origin.y + mask.size.height;
         ++last)
        y += segments[last].height;
    if (first >= last)
        return {};

    // Glyphs in line order from the first painted segment's first glyph to
    // the first glyph after the last painted segment.
    std::vector<SegmentGlyph> all;
    // Holds last - first + 1 indices into all: one start per painted segment and a final end, so
    // segment k owns the glyphs from entry k - first up to the next entry.
    std::vector<std::size_t> segment_begin;
    {
        const auto items = line.items();
        const SegmentLineIx from = segments[first].segment_line_ix;
        auto begins_segment = [&](std::size_t k, const Glyph& g) {
            return g.utf8_ix >= segments[k].utf8_ix && g.x >= segments[k].position_x_in_line;
        };
        std::size_t k = first;
        for (std::size_t item_ix = from.line_item_ix; item_ix < items.size() && k <= last; ++item_ix) {
            const auto* run = std::get_if<LineGlyphRun>(&items[item_ix]);
            if (!run)
                continue;
            std::size_t glyph_ix = item_ix == from.line_item_ix ? std::min(from.glyph_ix, run->glyphs.size()) : 0;
            for (; glyph_ix < run->glyphs.size(); ++glyph_ix) {
                const Glyph& g = run->glyphs[glyph_ix];
                // A loop rather than a test, because one glyph may lie past the start of several
                // segments; those without glyphs then get equal bounds. When last equals
                // segments.size() there is no such segment to read, hence the size check.
                while (k <= last && k < segments.size() && begins_segment(k, g)) {
                    segment_begin.push_back(all.size());
                    ++k;
                }
                if (k > last)
                    break;
                if (k > first)
                    all.push_back({run, &g});
            }
        }
        while (segment_begin.size() < last - first + 1)
            segment_begin.push_back(all.size());
    }

    Pixels top = first_top;
    for (std::size_t k = first; k < last; ++k) {
        const Segment& segment = segments[k];
        const Pixels segment_top = top;
        // Advanced before the check for glyphs below, so a blank segment still takes up its
        // height.
        top += segment.height;
        const std::size_t begin = segment_begin[k - first];
        const std::size_t end = std::max(begin, segment_begin[k - first + 1]);
        if (begin == end)
            continue;

        const Pixels offset = alignment_offset(params.align, params.available_width, segment.width);
        // Glyph positions count from the start of the unwrapped line: with origin 10, no offset
        // and a segment starting at 300 in the line, x_base is -290 and a glyph at 312 lands at
        // 22.
        const Pixels x_base = params.origin.x + offset - segment.position_x_in_line;

        // The ellipsis: shaped in the first run's font, and placed where the
        // segment no longer fits.
        std::optional<std::size_t> cut;
        std::shared_ptr<const LineBoxState> ellipsis;
        if (params.ellipsis && segment.width > params.available_width && !params.ellipsis->ellipsis.empty()) {
            const LineGlyphRun& first_run = *all[begin].run;
            const LineLayoutRun ellipsis_run{params.ellipsis->ellipsis.size(), first_run.font_id,
                                             first_run.font_size.value, first_run.line_height.value};
            ellipsis = text_system.line_box_cache().line_box_state(text_system.platform(), params.ellipsis->ellipsis,
                                                                   std::span(&ellipsis_run, 1), {}, std::nullopt,
                                                                   std::nullopt, std::nullopt);
            const Pixels ellipsis_width = ellipsis->size().width;
            // Finds the first glyph whose right edge leaves no room for the ellipsis. With 100
            // available, an ellipsis of 12 and glyphs 10 wide, glyph 8 ends at 90 and 102 is too
            // much, so glyphs 0 to 7 are painted and the ellipsis starts at 80.
            for (std::size_t i = begin; i < end; ++i) {
                const Pixels next_x = i + 1 < end ? all[i + 1].glyph->x
                                                  : segment.position_x_in_line + segment.width;
                if (next_x - segment.position_x_in_line + ellipsis_width > params.available_width) {
                    cut = i;
                    break;
                }
            }
        }

        // Style runs are walked by byte index alongside the glyphs.
        std::size_t style_ix = 0;
        std::size_t style_end = line_box.style_runs.empty() ? SIZE_MAX : line_box.style_runs[0].len;
        // Moves forward only, so it counts on byte indices that do not fall along the segment. Run
        // lengths 5 and 3 give style 0 up to byte 4, style 1 for bytes 5 to 7 and null from 8 on.
        auto style_for = [&](std::size_t utf8_ix) -> const LineRun* {
            while (style_ix < line_box.style_runs.size() && utf8_ix >= style_end) {
                ++style_ix;
                if (style_ix < line_box.style_runs.size())
                    style_end += line_box.style_runs[style_ix].len;
            }
            return style_ix < line_box.style_runs.size() ? &line_box.style_of(line_box.style_runs[style_ix]) : nullptr;
        };

        std::optional<Pending> pending;
        std::size_t pending_style = SIZE_MAX;
        RunGeometry geometry = geometry_of(*all[begin].run);
        Pixels last_x = x_base + all[begin].glyph->x;
        const std::size_t stop = cut.value_or(end);
        for (std::size_t i = begin; i < stop; ++i) {
            const Glyph& glyph = *all[i].glyph;
            const LineGlyphRun& run = *all[i].run;
            const Pixels x = x_base + glyph.x;
            const LineRun* style = style_for(glyph.utf8_ix);
            if (style_ix != pending_style) {
                if (pending)
                    finish(cx, *pending, x, segment_top, geometry);
                pending.reset();
                if (style)
                    pending = Pending{x, style->color, style->background_color, style->underline, style->strikethrough};
                pending_style = style_ix;
            }
            // Set after the style change above, so a finished style is drawn with the metrics of
            // its own last glyph and not those of the new run.
            geometry = geometry_of(run);
            last_x = x + glyph.advance;

            const Pixels y_offset = run.y_offsets.empty() ? Pixels(0) : run.y_of(&glyph - run.glyphs.data());
            const Point<Pixels> pen{x, segment_top + geometry.baseline + y_offset};
            const Bounds<Pixels> glyph_bounds{{x, segment_top}, {glyph.advance, geometry.line_height}};
            // A glyph with no advance has a box without width, so the box can't rule it out.
            // Skipping comes after the style step, so glyphs outside the mask still count for the
            // decorations.
            if (!glyph_bounds.intersects(mask) && glyph.advance > Pixels(0))
                continue;
            const Hsla color = style ? style->color : Hsla::black();
            auto painted = glyph.is_emoji() ? glyphs.paint_emoji(pen, run.font_id, glyph.id(), run.font_size)
                                            : glyphs.paint_glyph(pen, run.font_id, glyph.id(), run.font_size, color);
            if (!painted)
                return painted;
        }
        if (cut && ellipsis) {
            const Pixels ellipsis_x = x_base + all[*cut].glyph->x;
            // The ellipsis takes the colour of the style reached just before the cut; when the
            // first glyph is already cut, nothing is pending and it is black.
            const Hsla color = pending ? pending->color : Hsla::black();
            for (const LineItem& item : ellipsis->line().items()) {
                const auto* run = std::get_if<LineGlyphRun>(&item);
                if (!run)
                    continue;
                const RunGeometry g = geometry_of(*run);
                for (const Glyph& glyph : run->glyphs) {
                    if (glyph.is_emoji())
                        continue;
                    auto painted = glyphs.paint_glyph({ellipsis_x + glyph.x, segment_top + g.baseline},
                                                      run->font_id, glyph.id(), run->font_size, color);
                    if (!painted)
                        return painted;
                }
            }
            last_x = ellipsis_x;
        } else if (!cut) {
            last_x = x_base + segment.position_x_in_line + segment.width;
        }
        if (pending)
            finish(cx, *pending, last_x, segment_top, geometry);
    }
    return {};
}

} // namespace rizu
