#include "headless/components/text_input/text_input_element.hpp"

#include <algorithm>

#include <xlog/log.hpp>

#include <rizu/line/line_box_paint.hpp>
#include <rizu/line/scene_glyph_painter.hpp>
#include <rizu/window.hpp>

#include "text/text_cursor.hpp"
#include "text/text_selection.hpp"

namespace headless {

namespace element_impl {

constexpr const char* target = "headless::components::text_input::xelement";
constexpr const char* text_target = "headless::components::text_input::xrenderer::text";

rizu::TextAlign align_of(std::uint8_t align)
{
    return align == 1 ? rizu::TextAlign::Center : align == 2 ? rizu::TextAlign::Right : rizu::TextAlign::Left;
}

// A pair of paddings counts only when both sides are set in one absolute unit.
Pixels padding_sum(const std::optional<rizu::DefiniteLength>& a, const std::optional<rizu::DefiniteLength>& b,
                   Pixels rem)
{
    if (!a || !b || a->is_fraction() || b->is_fraction())
        return Pixels(0);
    if (a->absolute().is_pixels() != b->absolute().is_pixels())
        return Pixels(0);
    return a->absolute().to_pixels(rem) + b->absolute().to_pixels(rem);
}

class NoGlyphs final : public rizu::GlyphPainter {
public:
    xstd::Result<void> paint_glyph(Point<Pixels>, rizu::FontId, rizu::GlyphId, Pixels, rizu::Hsla) override
    {
        return {};
    }
    xstd::Result<void> paint_emoji(Point<Pixels>, rizu::FontId, rizu::GlyphId, Pixels) override { return {}; }
};

} // namespace element_impl

rizu::AnyElement TextInputElement::into_any_element() &&
{
    return rizu::AnyElement::from(std::move(*this));
}

std::pair<rizu::LayoutId, TextInputElement::RequestLayoutState>
TextInputElement::request_layout(const std::optional<rizu::UniqueElementId>&, rizu::Window& window, rizu::App& app)
{
    return app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx&) {
        // The caret comes first, the selection second; paint still draws the
        // selection below the text and the caret above it.
        RequestLayoutState children{rizu::AnyElement::from(text::TextCursor(r.cursor)),
                                    rizu::AnyElement::from(text::TextSelection(r.selection))};
        rizu::LayoutId ids[2] = {children.cursor.request_layout(window, app),
                                 children.selection.request_layout(window, app)};
        const Pixels line_height = r.line_height_px(window);
        // The scroll area's content was sized from `scroll_size` just before.
        r.laid_out_row_count = r.row_count;
        r.laid_out_scroll_size = r.scroll_size;
        rizu::Style style;
        style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
        if (r.props().is_multi_line) {
            style.size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            style.flex_grow = 1.0f;
            style.min_size.height = rizu::Length(Pixels(line_height.value * static_cast<float>(r.row_count)));
        } else {
            style.size.height = rizu::Length(line_height);
        }
        return std::pair(window.request_layout(style, ids), std::move(children));
    });
}

std::monostate TextInputElement::prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels> bounds,
                                          RequestLayoutState& children, rizu::Window& window, rizu::App& app)
{
    using namespace element_impl;
    app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
        const auto& props = r.props();
        r.wrap_width = props.is_multi_line ? std::optional(bounds.size.width) : std::nullopt;
        r.layout_text(window, cx.app);
        const Pixels line_height = r.line_height_px(window);
        const rizu::StyleRefinement style = r.text_style_refinement();
        const Pixels rem = window.rem_size();
        const Pixels horizontal = padding_sum(style.padding.left, style.padding.right, rem);
        const Pixels vertical = padding_sum(style.padding.top, style.padding.bottom, rem);
        XLOG_DEBUG(target, "row_count={}", r.row_count);
        XLOG_DEBUG(target, "line_height={}", line_height);
        XLOG_DEBUG(target, "size.height={}", r.size.height);
        XLOG_DEBUG(target, "scroll_size.height={}", r.scroll_size.height);

        const Pixels allowance = props.text_align == 2 ? Pixels(0) : Pixels(2);
        r.scroll_size.width = bounds.size.width - allowance + horizontal;
        r.scroll_size.height = Pixels(line_height.value * static_cast<float>(r.visual_line_count)) + vertical;
        r.size.width = r.size.width - (horizontal + allowance);
        r.size.height = r.size.height - vertical;

        const Pixels align_width = r.wrap_width.value_or(bounds.size.width);
        {
            const std::size_t caret = r.caret_index();
            const text::Bias bias = r.cursor.borrow()->bias;
            if (auto found = r.position_for_index(caret, align_width, bias)) {
                auto c = r.cursor.borrow_mut();
                c->position = found->point;
                c->height = found->height;
                if (!c->keep_goal_x)
                    c->goal_x = found->point.x;
                c->text_align = props.text_align;
            }
        }

        const bool revealed = r.cursor.borrow()->is_parent_scroll_offset_updated;
        XLOG_DEBUG(text_target, "is_parent_scroll_offset_updated={}", revealed);
        Point<Pixels> o = r.scroll_handle.offset();
        if (!revealed) {
            const Point<Pixels> scroll_offset = o;
            Point<Pixels> cp;
            Pixels ch;
            {
                auto c = r.cursor.borrow();
                cp = c->position;
                ch = c->height;
            }
            const rizu::Size<Pixels> s = r.size;
            if (o.x + cp.x > s.width)
                o.x = s.width - cp.x;
            if (cp.x + o.x < Pixels(0))
                o.x = -cp.x;
            if (o.y + cp.y + ch > s.height)
                o.y = s.height - cp.y - ch;
            if (cp.y + o.y < Pixels(0))
                o.y = -cp.y;
            XLOG_DEBUG(text_target, "scroll_offset.y={}", scroll_offset.y);
            XLOG_DEBUG(text_target, "text_cursor_position.y={}", cp.y);
            XLOG_DEBUG(text_target, "text_cursor_height={}", ch);
            XLOG_DEBUG(text_target, "size.height={}", s.height);
            XLOG_DEBUG(text_target, "new_scroll_offset.y={}", o.y);
            XLOG_DEBUG(text_target, "scroll_offset={}", scroll_offset);
            XLOG_DEBUG(text_target, "new_scroll_offset={}", o);
            r.cursor.borrow_mut()->is_parent_scroll_offset_updated = true;
            r.scroll_handle.set_offset(o);
        }

        // Visible rows: those overlapping [-o.y, size.height - o.y).
        const Pixels top = -o.y;
        const Pixels bottom = r.size.height - o.y;
        std::optional<std::uint64_t> start;
        std::optional<std::uint64_t> end;
        Pixels row_top;
        std::uint64_t row_ix = 0;
        for (const rizu::LineBox& line : r.lines) {
            for (const rizu::Segment& segment : line.state->segments()) {
                const Pixels row_bottom = row_top + segment.height;
                if (!start && row_bottom >= top)
                    start = row_ix;
                if (!end && row_top >= bottom)
                    end = row_ix;
                row_top = row_bottom;
                ++row_ix;
            }
        }
        r.visible_range = {start.value_or(0), end.value_or(r.visual_line_count)};
        XLOG_DEBUG(target, "visible_range={}..{}", r.visible_range.start, r.visible_range.end);
    });
    children.cursor.prepaint(window, app);
    children.selection.prepaint(window, app);
    return {};
}

void TextInputElement::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels> bounds,
                             RequestLayoutState& children, std::monostate&, rizu::Window& window, rizu::App& app)
{
    using namespace element_impl;
    const bool focused = app.read(m_renderer).is_focused(window);
    if (focused) {
        window.handle_input(std::make_unique<TextInputHandler>(m_renderer, window.handle(), app.weak_from_this(),
                                                               bounds));
        // While a composition runs its candidate window follows the caret.
        const TextInputRenderer& r = app.read(m_renderer);
        if (r.marked_range_utf16()) {
            if (auto selected = r.selected_range_utf16()) {
                if (auto caret = r.caret_bounds_for_range(*selected, bounds.size.width))
                    window.update_ime_position(*caret);
            }
        }
    }

    // Selection: the rows of the visible range that the selection covers.
    app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx&) {
        const auto align = align_of(r.props().text_align);
        const Point<Pixels> origin = r.text_origin + r.scroll_handle.offset();
        auto sel = r.selection.borrow_mut();
        sel->text_align = r.props().text_align;
        sel->selected_rows.clear();
        if (!sel->is_active)
            return;
        auto place = [&](text::TextSelectionIx& end, text::Bias bias) {
            if (auto found = r.position_for_index(end.utf8_ix, bounds.size.width, bias)) {
                end.position = origin + found->point;
                end.height = found->height;
            }
        };
        place(sel->start, text::Bias::Right);
        place(sel->end, text::Bias::Left);
        const Pixels start_y = sel->start.position.y;
        const Pixels end_y = sel->end.position.y;
        const Pixels end_bottom = end_y + sel->end.height;
        const Pixels min_x = std::min(sel->start.position.x, sel->end.position.x);
        const Pixels max_x = std::max(sel->start.position.x, sel->end.position.x);
        Pixels row_y = origin.y;
        std::uint64_t row_ix = 0;
        for (const rizu::LineBox& line : r.lines) {
            for (const rizu::Segment& segment : line.state->segments()) {
                const Pixels row_top = row_y;
                row_y += segment.height;
                const std::uint64_t ix = row_ix++;
                if (ix < r.visible_range.start || ix >= r.visible_range.end)
                    continue;
                const Pixels row_x = origin.x + rizu::alignment_offset(align, bounds.size.width, segment.width);
                const bool vertical = row_y > start_y && row_top < end_bottom;
                const bool horizontal = row_x <= max_x && row_x + segment.width >= min_x;
                const bool between = row_top > start_y && row_top < end_y;
                if (vertical && (horizontal || between))
                    sel->selected_rows.push_back({{row_x, row_top}, segment.width, segment.height});
            }
        }
    });
    children.selection.paint(window, app);

    // Text: the visible segments of each line box.
    app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx&) {
        const auto align = align_of(r.props().text_align);
        const Point<Pixels> origin = r.text_origin + r.scroll_handle.offset();
        rizu::WindowTextSystem& text_system = window.text_system();
        std::optional<rizu::SceneGlyphPainter> scene_glyphs;
        NoGlyphs no_glyphs;
        if (auto atlas = window.glyph_atlas())
            scene_glyphs.emplace(text_system.text_system(), window.paint_context(), std::move(*atlas),
                                 rizu::GlyphSpriteOptions{window.subpixel_text(), std::nullopt});
        rizu::GlyphPainter& glyphs = scene_glyphs ? static_cast<rizu::GlyphPainter&>(*scene_glyphs) : no_glyphs;
        std::uint64_t rows_before = 0;
        Pixels height_before;
        for (const rizu::LineBox& line : r.lines) {
            const std::uint64_t rows = line.state->segments().size();
            const std::uint64_t first = r.visible_range.start > rows_before ? r.visible_range.start - rows_before : 0;
            const std::uint64_t last = r.visible_range.end > rows_before ? r.visible_range.end - rows_before : 0;
            if (first < last && first < rows) {
                rizu::LineBoxPaintParams params;
                params.origin = {origin.x, origin.y + height_before};
                params.available_width = bounds.size.width;
                params.align = align;
                params.segment_range = rizu::SegmentRange{first, last};
                if (auto painted = rizu::paint_line_box(line, params, text_system, window.paint_context(), glyphs);
                    !painted)
                    XLOG_ERROR(target, "{}", painted.error().to_string());
            }
            rows_before += rows;
            height_before += line.state->size().height;
        }
    });

    // Caret.
    app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
        {
            auto c = r.cursor.borrow_mut();
            c->is_parent_focused = focused;
            c->is_parent_disabled = r.props().is_read_only;
            c->parent_position = r.text_origin + r.scroll_handle.offset();
            XLOG_DEBUG(target, "scroll_offset={}", r.scroll_handle.offset());
            XLOG_DEBUG(target, "position={}", c->position);
        }
        if (focused && !r.was_focused) {
            XLOG_DEBUG(target, "is_focused");
            text::restart_caret_blink(r.cursor, cx.entity().entity_id(), cx.app);
        }
        r.was_focused = focused;
    });
    children.cursor.paint(window, app);

    // Bookkeeping for the next frame and the pointer handlers.
    app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
        r.text_origin = bounds.origin;
        r.text_width = bounds.size.width;
        r.text_height = bounds.size.height;
        r.is_layout_valid = false;
        // Another frame only where this one's layout read what the text's
        // layout has moved since (a text area's rows and scroll extent): an
        // ordinary edit shows whole in this frame.
        r.are_lines_changed = false;
        if (r.props().is_multi_line &&
            (r.row_count != r.laid_out_row_count || r.scroll_size != r.laid_out_scroll_size))
            window.request_animation_frame();
        if (!r.is_mounted) {
            r.is_mounted = true;
            if (r.props().on_input) {
                auto callbacks = *r.props().on_input;
                for (const InputCallback& callback : callbacks)
                    (*callback)(r, cx.app);
            }
            window.request_animation_frame();
        }
    });
    window.on_mouse_event([renderer = m_renderer](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase,
                                                  rizu::Window& w, rizu::App& a) {
        if (phase != rizu::DispatchPhase::Bubble)
            return;
        if (const auto* moved = event.as<rizu::MouseMoveEvent>())
            on_drag_move(renderer, *moved, w, a);
    });
}

} // namespace headless
