// Recording edits and re-applying them through the edit primitive.

#include <xstd/text.hpp>

#include <rizu/window.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

// The range is in bytes of the text before the edit, so this must run before m_text is replaced.
void TextInputRenderer::push_history(ByteRange range, std::string_view new_text, rizu::App& app)
{
    // Undo and redo pause the history so that their own replacements are not recorded as new
    // edits.
    if (history.is_paused())
        return;
    history.push(m_text->slice(range.start, range.end), std::string(new_text), range,
                 app.background_executor().now());
}

namespace history_impl {

Utf16Range to_utf16(const text::Rope& text, ByteRange range)
{
    auto r = xstd::utf8_to_utf16_range(text, {range.start, range.end});
    return {r.start, r.end};
}

} // namespace history_impl

void TextInputRenderer::undo(rizu::Window& window, Cx& cx)
{
    history.set_paused(true);
    // new_range is where the inserted text now sits. Each range is converted inside the loop
    // because its UTF-16 offsets depend on the text left by the entry before it.
    for (const xstd_history::HistoryEntry& entry : history.take_undo_group())
        replace_text_in_range(history_impl::to_utf16(*m_text, entry.new_range), entry.old_text, window, cx);
    history.set_paused(false);
}

void TextInputRenderer::redo(rizu::Window& window, Cx& cx)
{
    history.set_paused(true);
    // The reverse of undo: new_text goes back over old_range.
    for (const xstd_history::HistoryEntry& entry : history.take_redo_group())
        replace_text_in_range(history_impl::to_utf16(*m_text, entry.old_range), entry.new_text, window, cx);
    history.set_paused(false);
}

} // namespace headless
