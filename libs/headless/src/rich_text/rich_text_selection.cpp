/*
 * Handles mouse selection, link clicks, autoscroll and copying for a rendered rich text. A press
 * sets the selection or remembers a link, moves extend the selection and request a scroll, and the
 * release ends the drag or opens the link. Two offset spaces run through the code: selections hold
 * offsets into the displayed text, while copied markdown is cut by source offsets, with the layout
 * and the records translating between them. The copy functions read the selection that the mouse
 * handlers leave in the renderer.
 */
#include <algorithm>

#include <xlog/log.hpp>

#include <rizu/window.hpp>

#include "rich_text/rich_text_element.hpp"

namespace headless::rich_text {

namespace selection_impl {

constexpr const char* target = "headless::rich_text::rich_text_selection";

// Builds a selection end from a displayed-text offset. The offset is stored even when the layout
// has no position for it; position and height then keep their default values.
text::TextSelectionIx place(const RichTextLayout& layout, std::size_t ix)
{
    text::TextSelectionIx out;
    out.utf8_ix = ix;
    if (auto found = layout.position_for_utf8_ix(ix)) {
        out.position = found->position;
        out.height = found->height;
    }
    return out;
}

// A line feed ends both words and lines, a space ends words only. Tabs and punctuation do not
// separate, so a word keeps its trailing comma.
bool is_separator(char c, bool lines_only) { return c == '\n' || (!lines_only && c == ' '); }

// The rich-text range of the word (or markdown line) around `c`.
std::pair<std::size_t, std::size_t> around(const RichTextLayout& layout, std::string_view text, std::size_t c,
                                           bool lines_only)
{
    // The scan runs over the markdown, so the displayed offset is first turned into a source
    // offset. The limit to text.size() keeps the indexing below in range.
    const std::size_t s = std::min(layout.utf8_ix_for_rich_text_ix(c, false), text.size());
    std::size_t start = 0;
    // Walks back until the byte before p is a separator, which makes p the first byte of the word.
    // In "one two" with s = 5 the walk stops at p = 4. Without a separator the start stays 0, the
    // beginning of the text.
    for (std::size_t p = s; p > 0; --p) {
        if (is_separator(text[p - 1], lines_only)) {
            start = layout.rich_text_ix_for_utf8_ix(p, false);
            break;
        }
    }
    XLOG_DEBUG(target, "previous_utf8_ix={}", start);
    std::size_t end_utf8 = text.size();
    // Begins at s itself, so a click on a separator ends the range right there and picks the word
    // before it: in "one two" with s = 3 the source range is 0..3.
    for (std::size_t p = s; p < text.size(); ++p) {
        if (is_separator(text[p], lines_only)) {
            end_utf8 = p;
            break;
        }
    }
    XLOG_DEBUG(target, "next_utf8_ix={}", end_utf8);
    const std::size_t end = layout.rich_text_ix_for_utf8_ix(end_utf8, true);
    XLOG_DEBUG(target, "{}={}..{}", lines_only ? "line_range" : "word_range", start, end);
    // The two edges are mapped back separately, so the maximum guards against an end that lands
    // before the start.
    return {start, std::max(start, end)};
}

// Finds the table cell whose displayed range holds c and returns that range in displayed offsets.
// The range is half-open, so an offset at a cell's end does not match that cell and an empty cell
// never matches.
std::optional<std::pair<std::size_t, std::size_t>> table_cell_at(const RichTextMarkups& markups, std::size_t c)
{
    for (const RichTextMarkup& markup : markups) {
        const auto* tag = std::get_if<RichTextTag>(&markup);
        const auto* cell = tag ? std::get_if<TableCellTag>(tag) : nullptr;
        if (cell && cell->rich_text_range.start.rich <= c && c < cell->rich_text_range.end.rich) {
            XLOG_DEBUG(target, "table_cell_utf8_range={}, row_ix={}, column_ix={}", debug_form(cell->rich_text_range),
                       cell->row_ix, cell->column_ix);
            return std::pair<std::size_t, std::size_t>(cell->rich_text_range.start.rich, cell->rich_text_range.end.rich);
        }
    }
    return std::nullopt;
}

// The range a record carries for the rich copy, if any.
std::optional<RichTextRange> covered_range(const RichTextMarkup& markup)
{
    if (const auto* text = std::get_if<Text>(&markup))
        return text->rich_text_range;
    // The span alternatives share the rich_text_range member, so one generic lambda serves them
    // all. It returns by value, which copies the range out.
    if (const auto* span = std::get_if<RichTextSpan>(&markup))
        return std::visit([](const auto& s) { return unboxed(s).rich_text_range; }, *span);
    // Only these block tags widen a rich copy. Other tags, among them table cells and list items,
    // yield nothing even if they have a range of their own.
    if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
        if (const auto* t = std::get_if<HeadingTag>(tag))
            return t->rich_text_range;
        if (const auto* t = std::get_if<ParagraphTag>(tag))
            return t->rich_text_range;
        if (const auto* t = std::get_if<BlockquoteTag>(tag))
            return t->rich_text_range;
        if (const auto* t = std::get_if<ListTag>(tag))
            return t->rich_text_range;
        // A code block reports the range of its code rather than of the whole block; fenced_copy
        // puts the fences back.
        if (const auto* t = kind_if<CodeBlockTag>(tag))
            return t->text_rich_text_range;
    }
    return std::nullopt;
}

// Cuts [from, to) out of the markdown. Both ends are limited to the text and a reversed range
// gives an empty view, so callers can pass offsets unchecked. The view is valid only as long as
// the text behind it.
std::string_view source_slice(std::string_view text, std::size_t from, std::size_t to)
{
    from = std::min(from, text.size());
    to = std::min(to, text.size());
    if (to < from)
        return {};
    return text.substr(from, to - from);
}

// The closing fence of a fenced code block whose code ends at `code_end`: the
// fence line after it, or the opening fence's marker when the block is not
// closed.
std::string closing_fence(std::string_view text, std::size_t block_start, std::size_t code_end)
{
    // Skips indentation and blockquote markers that may precede the closing fence on its line.
    std::size_t p = std::min(code_end, text.size());
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '>'))
        ++p;
    std::size_t q = p;
    while (q < text.size() && (text[q] == '`' || text[q] == '~'))
        ++q;
    // An empty run means that no fence follows the code. For a block "~~~" with the code "x" and
    // nothing after it, p and q both end at the text size and the opening fence is read instead.
    if (q > p)
        return std::string(text.substr(p, q - p));
    p = std::min(block_start, text.size());
    // Stops at the line feed so that only the block's first line is searched. If that line has no
    // fence either, the result is empty and fenced_copy adds nothing.
    while (p < text.size() && text[p] != '`' && text[p] != '~' && text[p] != '\n')
        ++p;
    q = p;
    // Takes only the marker run, so a language name after the opening fence is left out of the
    // closing one.
    while (q < text.size() && (text[q] == '`' || text[q] == '~'))
        ++q;
    return std::string(text.substr(p, q - p));
}

// The markdown from `from` to `to`; an end inside a fenced code block's text
// takes that block's fence along, so the copy stays a code block.
std::string fenced_copy(const RichTextMarkups& list, std::string_view text, std::size_t from, std::size_t to)
{
    std::string_view body = source_slice(text, from, to);
    // Returning early keeps fences from being wrapped around nothing, and it ensures that
    // out.back() below has a byte to read.
    if (body.empty())
        return {};
    std::string open;
    std::string close;
    for (const RichTextMarkup& markup : list) {
        const auto* tag = std::get_if<RichTextTag>(&markup);
        const auto* code = tag ? kind_if<CodeBlockTag>(tag) : nullptr;
        // Blocks without a syntax_name are copied as they stand, with no fence added.
        if (!code || !code->syntax_name)
            continue;
        const std::size_t cs = code->text_rich_text_range.start.source;
        const std::size_t ce = code->text_rich_text_range.end.source;
        if (ce <= cs)
            continue;
        // A start inside the code has lost the opening fence line, so everything from the block's
        // start to its code is put in front, language name included. With "```rs", the code "ab"
        // and a closing fence, copying only the "b" gives the fence line, "b" and the closing
        // fence.
        if (cs <= from && from < ce)
            open = std::string(source_slice(text, code->rich_text_ix.source, cs));
        // The extra 1 applies when the code runs to the very end of the markdown: with ce and the
        // size both 5, an end of 5 passes as 5 < 6 and the unclosed block still gets a fence.
        if (cs < to && to < ce + (ce < text.size() ? 0 : 1))
            close = closing_fence(text, code->rich_text_ix.source, ce);
    }
    std::string out = open;
    out += body;
    if (!close.empty()) {
        // The closing fence must start on its own line; a body cut in the middle of a line has no
        // line feed yet.
        if (out.back() != '\n')
            out += '\n';
        out += close;
    }
    return out;
}

} // namespace selection_impl

// Runs once per dispatch phase. Capture clears the selection after a press outside, or claims a
// press inside; the other phase then places the selection or remembers the link under the pointer.
void on_mouse_down(const RichTextFrame& frame, const rizu::MouseDownEvent& event, rizu::DispatchPhase phase,
                   rizu::Window& window, rizu::App& app)
{
    using namespace selection_impl;
    const bool hovered = frame.hitbox.is_hovered(window);
    XLOG_DEBUG(target, "on_mouse_down, hitbox.is_hovered={}", hovered);
    if (!hovered) {
        // Limited to one phase so that a press outside clears the selection and the remembered
        // link once rather than twice.
        if (phase == rizu::DispatchPhase::Capture) {
            app.update(frame.renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx& cx) {
                text::clear_selection(r.text_selection());
                r.pending_span_link.reset();
                cx.notify();
            });
        }
        return;
    }
    if (phase == rizu::DispatchPhase::Capture) {
        window.prevent_default();
        app.notify(frame.renderer.entity_id());
        return;
    }
    const RichTextLayout& layout = *frame.layout;
    bool take_focus = false;
    app.update(frame.renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx&) {
        // A link takes precedence over selecting. The press only remembers it; on_mouse_up opens
        // it if the release hits the same link. This comes before the is_selectable test, so links
        // also work in text that cannot be selected.
        if (auto link = layout.span_link_at(event.position)) {
            r.pending_span_link = std::move(link);
            take_focus = true;
            return;
        }
        if (!r.is_selectable())
            return;
        const std::size_t c = layout.rich_text_ix_for_position(event.position);
        XLOG_DEBUG(target, "mouse_down_event.position={}, mouse_down_event.click_count={}, utf8_ix={}", event.position,
                   event.click_count, c);
        // A single click gives the empty range c..c, the anchor for a drag. Two clicks take the
        // word, three take the table cell or else the markdown line, and four or more fall back to
        // the empty range.
        std::pair<std::size_t, std::size_t> range{c, c};
        if (event.click_count == 2) {
            range = around(layout, r.text().view(), c, false);
        } else if (event.click_count == 3) {
            XLOG_DEBUG(target, "table_cell_range_from_rich_text_utf8_ix");
            if (auto cell = table_cell_at(*r.rich_text_markups(), c))
                range = *cell;
            else
                range = around(layout, r.text().view(), c, true);
        }
        XLOG_DEBUG(target, "utf8_range={}..{}", range.first, range.second);
        auto sel = r.text_selection().borrow_mut();
        sel->is_active = true;
        sel->start = place(layout, range.first);
        sel->end = place(layout, range.second);
        // Each way of choosing the range gives first <= second, so a new selection always starts
        // out unreversed. Later moves go through text::extend_selection.
        sel->is_reversed = false;
        sel->is_dragging = true;
        take_focus = true;
    });
    // Set for a link press and for a new selection. A press on plain text that is not selectable
    // leaves the focus where it was.
    if (take_focus) {
        window.focus(app.read(frame.renderer).focus_handle().id(), app);
        window.prevent_default();
        app.notify(frame.renderer.entity_id());
    }
}

// Extends a running drag, or otherwise asks for a redraw when the pointer enters or leaves a link.
// link_was_hovered is the earlier hover state supplied by the caller.
void on_mouse_move(const RichTextFrame& frame, bool link_was_hovered, const rizu::MouseMoveEvent& event,
                   rizu::DispatchPhase phase, rizu::Window& window, rizu::App& app)
{
    using namespace selection_impl;
    if (phase != rizu::DispatchPhase::Bubble)
        return;
    const RichTextLayout& layout = *frame.layout;
    app.update(frame.renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx& cx) {
        // Copies the flag out so that the borrow ends with this statement, before extend_selection
        // works on the same selection.
        const bool pending = r.text_selection().borrow()->is_dragging;
        XLOG_DEBUG(target, "on_mouse_move, is_link_hovered={}, is_pending={}", link_was_hovered, pending);
        // There is no hover test in this branch, so a drag goes on when the pointer leaves the
        // text.
        if (pending) {
            if (!r.is_selectable())
                return;
            const std::size_t c = layout.rich_text_ix_for_position(event.position);
            const text::TextSelectionIx head = place(layout, c);
            XLOG_DEBUG(target, "utf8_ix={}", c);
            text::extend_selection(r.text_selection(), head);
            // Leaves a scroll request for autoscroll(), which takes it and resets it.
            r.autoscroll_utf8_ix = c;
            cx.notify();
            return;
        }
        if (frame.hitbox.is_hovered(window)) {
            // Notifies only when the hover state differs from the earlier one, so moving within a
            // link or within plain text causes no redraw.
            if (layout.span_link_at(event.position).has_value() != link_was_hovered)
                cx.notify();
        } else if (link_was_hovered) {
            cx.notify();
        }
    });
}

// Without a handler of the text's own, a link opens only as a web address:
// a file address could start a program on the user's machine.
static bool is_web_link(std::string_view url)
{
    // Looks at the first colon only and needs "://" right after it, so a mail address link is
    // refused. The npos test comes first because substr would throw on that position.
    auto colon = url.find(':');
    if (colon == std::string_view::npos || !url.substr(colon).starts_with("://"))
        return false;
    std::string scheme(url.substr(0, colon));
    // Schemes are case-insensitive, so HTTPS must match too. The cast to unsigned char is needed
    // because std::tolower has undefined behaviour for negative char values.
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

// Ends a drag in the capture phase and opens a remembered link in the other. The first part has no
// hover test, so a release outside the text also ends the drag.
void on_mouse_up(const RichTextFrame& frame, const rizu::MouseUpEvent& event, rizu::DispatchPhase phase,
                 rizu::Window& window, rizu::App& app)
{
    if (phase == rizu::DispatchPhase::Capture) {
        app.update(frame.renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx& cx) {
            if (r.text_selection().borrow()->is_dragging && r.is_selectable()) {
                text::set_dragging(r.text_selection(), false);
                cx.notify();
            }
        });
        return;
    }
    // Works on a copy, so the comparison below does not depend on the renderer's field staying
    // unchanged.
    std::optional<SpanLink> pending = app.read(frame.renderer).pending_span_link;
    if (!pending)
        return;
    auto hit = frame.layout->span_link_at(event.position);
    // Both the address and the range must match. Releasing on a second link with the same address
    // does nothing, because its range differs.
    if (!hit || hit->url.view() != pending->url.view() || hit->utf8_range != pending->utf8_range)
        return;
    // The local shared_ptr keeps the properties, and with them the handler, alive during the call,
    // even if the handler makes the renderer replace them.
    std::shared_ptr<const RichText> props = RichTextAccess::props(app.read(frame.renderer));
    // A handler receives links of any scheme. Without one only http and https addresses go to the
    // platform, and other links are silently ignored.
    if (props && props->link_handler())
        (**props->link_handler())(hit->url, window, app);
    else if (is_web_link(hit->url.view()))
        app.platform().open_url(hit->url.view());
}

// Turns the request left by on_mouse_move into a scroll that keeps some context visible around the
// drag position.
void autoscroll(const rizu::Entity<RichTextRenderer>& renderer, const RichTextLayout& layout, rizu::Window& window,
                rizu::App& app)
{
    using namespace selection_impl;
    std::optional<std::size_t> ix = app.update(renderer, [](RichTextRenderer& r, RichTextRenderer::Cx&) {
        // Reads and clears the request in one step, so each request is handled once. It is used up
        // even when the layout has no position for the offset.
        return std::exchange(r.autoscroll_utf8_ix, std::nullopt);
    });
    XLOG_DEBUG(target, "autoscroll_utf8_ix={}", ix ? fmt::format("Some({})", *ix) : "None");
    if (!ix)
        return;
    auto found = layout.position_for_utf8_ix(*ix);
    if (!found)
        return;
    const rizu::Pixels h = found->height;
    // Asks for three line heights on either side of position.y and one pixel on either side of
    // position.x. With y = 100 and h = 20 the area runs from 40 to 160.
    const rizu::Bounds<rizu::Pixels> bounds{{found->position.x - rizu::Pixels(1), found->position.y - h * 3.0f},
                                            {rizu::Pixels(2), h * 6.0f}};
    XLOG_DEBUG(target, "bounds={}", bounds);
    window.request_autoscroll(bounds);
}

// Collects the selected displayed text by walking the records in order, clipping each piece to the
// selection and placing separators between blocks and cells. It returns nothing when there is no
// selection or when the selection covers no text.
std::optional<std::string> plain_copy_text(const RichTextRenderer& renderer, const RichTextLayout& layout)
{
    using namespace selection_impl;
    (void)layout;
    auto range = text::selection_range(renderer.text_selection());
    if (!range)
        return std::nullopt;
    // The ends are sorted because a drag towards the beginning can leave them reversed. From here
    // on a..b is half-open.
    const std::size_t a = std::min(range->first, range->second);
    const std::size_t b = std::max(range->first, range->second);
    XLOG_DEBUG(target, "rich_text_utf8_range={}..{}", a, b);
    const std::string_view text = renderer.text().view();
    // The text as shown: pieces of one block as they stand, a line feed
    // between blocks and a tab between table cells, added only between two
    // selected pieces.
    std::string out;
    std::string_view pending;
    // Appends the part of a piece that lies in a..b, where start is its displayed offset. With a =
    // 3, b = 8 and "world" at 5, lo is 5 and hi is 8, so "wor" is added. The waiting separator is
    // written first, and only if the piece contributes something, so none is left at the end.
    auto take = [&](std::string_view shown, std::uint64_t start) {
        const std::size_t lo = std::max<std::size_t>(a, start);
        const std::size_t hi = std::min<std::size_t>(b, start + shown.size());
        if (lo >= hi)
            return;
        if (!out.empty())
            out += pending;
        pending = {};
        out += shown.substr(lo - start, hi - lo);
    };
    // Remembers a separator instead of writing it. A line feed replaces a waiting tab but not the
    // reverse: after the end of a row, the tab from the next row's first cell is ignored. Repeated
    // requests, such as a cell's end and the next cell's start, collapse into one.
    auto separate = [&](std::string_view separator) {
        if (!out.empty() && pending != "\n")
            pending = separator;
    };
    for (const RichTextMarkup& markup : *renderer.rich_text_markups()) {
        if (const auto* piece = std::get_if<Text>(&markup)) {
            // The walk relies on records being ordered by displayed offset, so nothing after this
            // piece can be selected.
            if (piece->rich_text_range.start.rich >= b)
                break;
            take(shown_text(text, *piece), piece->rich_text_range.start.rich);
        } else if (const auto* soft = std::get_if<SoftBreak>(&markup)) {
            // A soft break takes one byte of displayed text, like the hard break below, so it goes
            // through take() and is copied only when that byte is selected.
            take(" ", soft->rich_text_ix.rich);
        } else if (const auto* hard = std::get_if<HardBreak>(&markup)) {
            take("\n", hard->rich_text_ix.rich);
        } else if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
            if (std::holds_alternative<TableCellTag>(*tag))
                separate("\t");
            else if (!(kind_if<ImageTag>(tag) != nullptr) && !(kind_if<EmbedTag>(tag) != nullptr)
                     && !std::holds_alternative<AudioTag>(*tag) && !(kind_if<DivTag>(tag) != nullptr))
                separate("\n");
            // A picture copies as its alt text, where the selection holds
            // its place.
            if (const auto* image = kind_if<ImageTag>(tag)) {
                // An image has a single offset instead of a range, so take() cannot clip it and
                // the test is written out here.
                const std::uint64_t at = image->rich_text_ix.rich;
                if (image->alt_text && a <= at && at < b && !image->alt_text->empty()) {
                    if (!out.empty())
                        out += pending;
                    pending = {};
                    out += image->alt_text->view();
                }
                continue;
            }
            const auto* code = kind_if<CodeBlockTag>(tag);
            if (!code)
                continue;
            // The closing line feed is not shown.
            const RichTextRange& r = code->text_rich_text_range;
            std::string_view shown = source_slice(text, r.start.source, r.end.source);
            if (!shown.empty() && shown.back() == '\n')
                shown.remove_suffix(1);
            take(shown, r.start.rich);
        } else if (const auto* end = std::get_if<RichTextTagEnd>(&markup)) {
            if (std::holds_alternative<TableCellTagEnd>(*end))
                separate("\t");
            else if (!std::holds_alternative<ImageTagEnd>(*end) && !std::holds_alternative<EmbedTagEnd>(*end)
                     && !std::holds_alternative<AudioTagEnd>(*end) && !std::holds_alternative<DivTagEnd>(*end))
                separate("\n");
        }
    }
    XLOG_DEBUG(target, "rich_text={:?}", out);
    // Nothing selected leaves the clipboard as it was.
    if (out.empty())
        return std::nullopt;
    return out;
}

// Copies the selection as markdown. Where an end falls exactly on the edge of a Text record, the
// cut is widened to the surrounding markup so that markers such as ** come along; otherwise the
// displayed offsets are mapped straight to source offsets.
std::optional<std::string> rich_copy_text(const RichTextRenderer& renderer, const RichTextLayout& layout)
{
    using namespace selection_impl;
    auto range = text::selection_range(renderer.text_selection());
    if (!range)
        return std::nullopt;
    const std::size_t a = std::min(range->first, range->second);
    const std::size_t b = std::max(range->first, range->second);
    XLOG_DEBUG(target, "start_rich_text_utf8_ix={}, end_rich_text_utf8_ix={}", a, b);
    const std::string_view text = renderer.text().view();
    const RichTextMarkups& list = *renderer.rich_text_markups();
    auto text_at = [&](std::size_t i) { return std::get_if<Text>(&list[i]); };
    std::optional<std::size_t> w, v;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Text* t = text_at(i);
        if (!t)
            continue;
        // w is the first Text that starts exactly at a, and v the first that ends exactly at b.
        // Either stays unset when the selection cuts through a Text at that end.
        if (!w && t->rich_text_range.start.rich == a)
            w = i;
        if (!v && t->rich_text_range.end.rich == b)
            v = i;
    }
    XLOG_DEBUG(target, "start_text_markup_ix={}, end_text_markup_ix={}", w ? fmt::format("Some({})", *w) : "None",
               v ? fmt::format("Some({})", *v) : "None");
    // Finds the nearest Text before an index, so that the searches below also see the markup
    // opened between it and the selection. With none before it, the search starts at the head of
    // the list.
    auto previous_text = [&](std::size_t from) -> std::size_t {
        for (std::size_t i = from; i > 0; --i)
            if (text_at(i - 1))
                return i - 1;
        return 0;
    };
    auto result = [&](std::size_t from, std::size_t to) {
        std::string out = fenced_copy(list, text, from, to);
        XLOG_DEBUG(target, "text={:?}", out);
        return out;
    };
    if (w && v) {
        const std::size_t p = previous_text(*w);
        std::size_t n = list.size() - 1;
        for (std::size_t i = *v + 1; i < list.size(); ++i) {
            if (text_at(i)) {
                n = i;
                break;
            }
        }
        // g and f are the source ends of the selected text itself, without markup around it.
        const std::size_t g = text_at(*w)->rich_text_range.start.source;
        const std::size_t f = text_at(*v)->rich_text_range.end.source;
        const std::size_t q = text_at(n) ? text_at(n)->rich_text_range.start.source : text.size();
        XLOG_DEBUG(target, "previous_text_markup_ix={}, next_text_markup_ix={}, end_text_utf8_ix={}, "
                           "next_text_utf8_ix={}",
                   p, n, f, q);
        for (std::size_t i = p; i < *v; ++i) {
            auto covered = covered_range(list[i]);
            if (!covered)
                continue;
            const std::size_t end = covered->end.source;
            // The upper limit q rejects records that reach beyond the next text, so a bold word
            // does not pull in its whole paragraph. If a span covers source 0..8, its text is 2..6
            // and q is 8, the copy becomes 0..8, markers included. The first match wins, so among
            // nested records the one opened earliest is taken.
            if (g <= end && end <= q) {
                XLOG_DEBUG(target, "returning, utf8_range={}..{}", std::min<std::size_t>(g, covered->start.source),
                           std::max<std::size_t>(end, f));
                return result(std::min<std::size_t>(g, covered->start.source), std::max<std::size_t>(end, f));
            }
        }
        XLOG_DEBUG(target, "no covering markup");
    } else if (w) {
        const std::size_t p = previous_text(*w);
        const std::size_t h = text_at(*w)->rich_text_range.end.source;
        const std::size_t e = layout.lookup_utf8_ix(b);
        // The start is on a text edge but the end is not. A record that closes between the first
        // text's end and e lies wholly in the copy and so brings its opening marker. For "**ab**
        // cd" selected up to the c, h is 4, the span is 0..6 and e is 8, which gives "**ab** c".
        for (std::size_t i = p; i < *w; ++i) {
            auto covered = covered_range(list[i]);
            if (covered && h <= covered->end.source && covered->end.source <= e)
                return result(std::min<std::size_t>(h, covered->start.source), e);
        }
    } else if (v) {
        const std::size_t p = previous_text(*v);
        const std::size_t s = layout.lookup_utf8_ix(a);
        const std::size_t m = text_at(*v)->rich_text_range.start.source;
        const std::size_t l = text_at(*v)->rich_text_range.end.source;
        // The selection starts inside the last text itself, so no markup opens within it and the
        // plain cut is enough.
        if (m < s)
            return result(s, l);
        // The mirror case: a record that opens after s has its closing marker added. For "ab
        // **cd**" selected from the b, s is 1, the span is 3..9 and l is 7, so the copy runs to 9
        // and yields "b **cd**".
        for (std::size_t i = p; i < *v; ++i) {
            auto covered = covered_range(list[i]);
            if (covered && s <= covered->start.source && covered->start.source <= l)
                return result(s, std::max<std::size_t>(covered->end.source, l));
        }
    } else {
        XLOG_DEBUG(target, "not boundary-aligned");
    }
    // Reached when neither end is aligned or no record qualified above. The source between the
    // mapped ends is copied as it stands, and fenced_copy still repairs code blocks that were cut.
    const std::size_t from = layout.lookup_utf8_ix(a);
    const std::size_t to = layout.lookup_utf8_ix(b);
    XLOG_DEBUG(target, "rich_text_utf8_range={}..{}, utf8_range={}..{}", a, b, from, to);
    return result(from, to);
}

} // namespace headless::rich_text
