// The edit primitive and the renderer's side of the input-method interface.

#include <xlog/log.hpp>
#include <xstd/text.hpp>

#include <rizu/window.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

namespace input_handler_impl {

constexpr const char* target = "headless::components::text_input::xrenderer::input_handler";

xstd::OffsetRange to_offsets(Utf16Range r) { return {r.start, r.end}; }
Utf16Range to_utf16(xstd::OffsetRange r) { return {r.start, r.end}; }

std::string debug_range(const std::optional<Utf16Range>& r)
{
    return r ? fmt::format("Some({}..{})", r->start, r->end) : std::string("None");
}

} // namespace input_handler_impl

// Picks the bytes an edit replaces, in order of priority: the explicit range, the marked text, the
// selection, then an empty range at the caret. Both replace methods rely on this when they get no
// range.
ByteRange TextInputRenderer::resolve_edit_range(std::optional<Utf16Range> range_utf16) const
{
    if (range_utf16) {
        auto bytes = xstd::utf16_to_utf8_range(*m_text, input_handler_impl::to_offsets(*range_utf16));
        // A reversed range from the platform edits nothing rather than
        // everything between.
        return {bytes.start, std::max(bytes.start, bytes.end)};
    }
    if (marked_range)
        return *marked_range;
    if (auto selected = text::selection_range(selection))
        return {selected->first, selected->second};
    // Clamping keeps a caret index beyond the end from producing a range outside the text.
    const std::size_t caret = std::min(caret_index(), m_text->len());
    return {caret, caret};
}

// Applies the edit to a copy so that the validator can judge the whole resulting text. On nullopt
// the callers return with text, history and selection untouched.
std::optional<text::Rope> TextInputRenderer::try_edit(ByteRange range, std::string_view new_text) const
{
    text::Rope candidate = *m_text;
    candidate.replace(range.start, range.end, new_text);
    if (m_props->validate && !(*m_props->validate)(candidate.to_string()))
        return std::nullopt;
    return candidate;
}

// The common path for typed text, undo and redo. Read-only and validation checks come before any
// change of state. The range is resolved first because clearing the mark and the selection below
// would lose what it is derived from.
void TextInputRenderer::replace_text_in_range(std::optional<Utf16Range> range_utf16, std::string_view new_text,
                                              rizu::Window& window, Cx& cx)
{
    XLOG_DEBUG(input_handler_impl::target, "replace_text_in_range");
    XLOG_DEBUG(input_handler_impl::target, "range_utf16={}", input_handler_impl::debug_range(range_utf16));
    XLOG_DEBUG(input_handler_impl::target, "new_subtext={}", new_text);
    if (m_props->is_read_only)
        return;
    const ByteRange range = resolve_edit_range(range_utf16);
    std::optional<text::Rope> edited = try_edit(range, new_text);
    if (!edited)
        return;
    // Slices the replaced text out of m_text, so it has to come before the set below.
    push_history(range, new_text, cx.app);
    m_text.set(std::move(*edited));
    marked_range.reset();
    text::clear_selection(selection);
    // The caret lands after the inserted bytes: replacing 2..4 with "xyz" puts it at 5.
    text::set_caret_index(cursor, range.start + new_text.size());
    finish_edit(window, cx);
}

// Like replace_text_in_range, but the new text stays marked as a composition in progress. The next
// call without a range then replaces that marked text instead of inserting beside it.
void TextInputRenderer::replace_and_mark_text_in_range(std::optional<Utf16Range> range_utf16,
                                                       std::string_view new_text,
                                                       std::optional<Utf16Range> new_selected_range_utf16,
                                                       rizu::Window& window, Cx& cx)
{
    XLOG_INFO(input_handler_impl::target, "replace_and_mark_text_in_range");
    if (m_props->is_read_only)
        return;
    const ByteRange range = resolve_edit_range(range_utf16);
    std::optional<text::Rope> edited = try_edit(range, new_text);
    if (!edited)
        return;
    push_history(range, new_text, cx.app);
    m_text.set(std::move(*edited));
    marked_range = ByteRange{range.start, range.start + new_text.size()};
    if (new_text.empty()) {
        text::clear_selection(selection);
    } else {
        // Without a range from the caller the selection is empty and sits at the end of the marked
        // text.
        ByteRange selected{marked_range->end, marked_range->end};
        if (new_selected_range_utf16) {
            // The requested selection counts UTF-16 units from the start of new_text, not of the
            // whole text. With range.start 4 and new_text "éa", 1..2 becomes bytes 2..3 and then
            // 6..7.
            selected.start = range.start + xstd::utf16_to_utf8_offset(new_text, new_selected_range_utf16->start);
            selected.end = range.start + xstd::utf16_to_utf8_offset(new_text, new_selected_range_utf16->end);
            // A reversed selection collapses to its start.
            selected.end = std::max(selected.start, selected.end);
        }
        XLOG_DEBUG(input_handler_impl::target, "utf8_range={}..{}", selected.start, selected.end);
        text::set_selection(selection, selected.start, selected.end);
    }
    finish_edit(window, cx);
}

// Shared tail of both replace methods; m_text, the mark and the caret or selection must already be
// updated.
void TextInputRenderer::finish_edit(rizu::Window& window, Cx& cx)
{
    // Every edit invalidates the layout first, so that a second edit in the
    // same update (an undo group) lays out its own text.
    is_layout_valid = false;
    // Layout runs before the callbacks, so those that ask for positions or line counts get answers
    // for the new text.
    layout_text(window, cx.app);
    if (m_props->on_input) {
        XLOG_DEBUG(input_handler_impl::target, "input_callback");
        // A copy: a callback may not replace the props, but the list must
        // outlive the calls whatever it does.
        auto callbacks = *m_props->on_input;
        for (const InputCallback& callback : callbacks)
            (*callback)(*this, cx.app);
    }
    text::restart_caret_blink(cursor, cx.entity().entity_id(), cx.app);
    cx.notify();
}

// The range is in UTF-16 units, the slice in bytes.
std::string TextInputRenderer::text_in_range_utf16(Utf16Range range, Utf16Range* adjusted) const
{
    auto bytes = xstd::utf16_to_utf8_range(*m_text, input_handler_impl::to_offsets(range));
    // Converting the bytes back tells the caller which range the returned text really covers. A
    // null adjusted means the caller does not need it.
    if (adjusted)
        *adjusted = input_handler_impl::to_utf16(xstd::utf8_to_utf16_range(*m_text, bytes));
    return m_text->slice(bytes.start, bytes.end);
}

// Gives nullopt when nothing is selected; the caret position is not reported in its place.
std::optional<Utf16Range> TextInputRenderer::selected_range_utf16() const
{
    auto selected = text::selection_range(selection);
    if (!selected)
        return std::nullopt;
    return input_handler_impl::to_utf16(xstd::utf8_to_utf16_range(*m_text, {selected->first, selected->second}));
}

std::optional<Utf16Range> TextInputRenderer::marked_range_utf16() const
{
    if (!marked_range)
        return std::nullopt;
    return input_handler_impl::to_utf16(xstd::utf8_to_utf16_range(*m_text, {marked_range->start, marked_range->end}));
}

} // namespace headless
