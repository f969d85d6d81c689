// Selecting by pointer and by keys: moving the head, words and lines.

#include <xlog/log.hpp>
#include <xstd/text.hpp>

#include <rizu/text_system/utf8.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

namespace selection_impl {
constexpr const char* target = "headless::components::text_input::xrenderer::text_selection";
}

// Moves the head of the selection to an index. An active selection keeps its anchor and only the
// head is extended; otherwise the caret's current index becomes the anchor. The caret follows the
// head either way.
void TextInputRenderer::select_to(std::size_t utf8_ix)
{
    XLOG_DEBUG(selection_impl::target, "select_to");
    if (selection.borrow()->is_active) {
        const Pixels align_width = wrap_width.value_or(text_width);
        auto found = position_for_index(utf8_ix, align_width, text::Bias::Left);
        // The head carries its position as well as its index. If the index has no place in the
        // layout, zero point and height stand in.
        text::TextSelectionIx head{utf8_ix, found ? found->point : Point<Pixels>{},
                                   found ? found->height : Pixels(0)};
        text::extend_selection(selection, head);
    } else {
        const std::size_t anchor = caret_index();
        // The range is stored in ascending order, so is_reversed has to record that the head is at
        // the start: from caret 5 to index 2 it is 2..5, reversed.
        if (utf8_ix < anchor) {
            text::set_selection(selection, utf8_ix, anchor);
            selection.borrow_mut()->is_reversed = true;
        } else {
            text::set_selection(selection, anchor, utf8_ix);
        }
    }
    text::set_caret_index(cursor, utf8_ix);
}

// Takes the whole line, including all its soft-wrapped rows but not the line break. If no line
// holds the index, the present selection stays.
void TextInputRenderer::select_line(std::size_t utf8_ix)
{
    XLOG_DEBUG(selection_impl::target, "select_line");
    auto line = line_for_index(utf8_ix);
    if (!line)
        return;
    XLOG_DEBUG(selection_impl::target, "line_start={}", line->start);
    XLOG_DEBUG(selection_impl::target, "line_end={}", line->end);
    text::clear_selection(selection);
    text::set_selection(selection, line->start, line->end);
    text::set_caret_index(cursor, line->end);
}

// Selects the word touching i, or the gap if neither neighbor is a word character. In "ab cd", 1
// and 2 give 0..2 and 3 gives 3..5; in "a  b", 2 gives the gap 1..3.
void TextInputRenderer::select_word(std::size_t i)
{
    XLOG_DEBUG(selection_impl::target, "select_word");
    const std::string all = m_text->to_string();
    const std::size_t len = all.size();
    i = std::min(i, len);
    // The slice runs from the grapheme before i to the one after it. Its first two code points, q
    // and r, decide which way to extend.
    const std::size_t b = xstd::previous_grapheme_boundary(std::string_view(all), i);
    const std::size_t n = xstd::next_grapheme_boundary(std::string_view(all), i);
    const std::string_view s = std::string_view(all).substr(b, n - b);
    std::optional<char32_t> q;
    std::optional<char32_t> r;
    if (!s.empty()) {
        rizu::DecodedChar first = rizu::decode_utf8_at(s, 0);
        q = first.ch;
        if (first.len < s.size())
            r = rizu::decode_utf8_at(s, first.len).ch;
    }
    std::size_t d = i;
    std::size_t e = i;
    // Nothing precedes the start, so q is here the character after i and the range can only grow
    // forward.
    if (i == 0 && !s.empty()) {
        d = 0;
        e = xstd::is_word_char(*q) ? next_word_end(0) : skip_non_word_forward(0);
    } else if (i == len) {
        // At the end q is the character before i, so the range grows backward. Empty text also
        // ends up here, without a q, and gives 0..0.
        e = i;
        d = q && xstd::is_word_char(*q) ? previous_word_start(i) : skip_non_word_backward(i);
    } else if (q && r) {
        const bool qw = xstd::is_word_char(*q);
        const bool rw = xstd::is_word_char(*r);
        if (qw && rw) {
            d = previous_word_start(i);
            e = next_word_end(i);
        } else if (qw) {
            // Only the left side is a word, so e stays at i; calling next_word_end here would run
            // on into the following word.
            d = previous_word_start(i);
        } else if (rw) {
            e = next_word_end(i);
        } else {
            d = skip_non_word_backward(i);
            e = skip_non_word_forward(i);
        }
    }
    XLOG_DEBUG(selection_impl::target, "range_ix={}..{}", d, e);
    text::clear_selection(selection);
    text::set_selection(selection, d, e);
    text::set_caret_index(cursor, e);
}

} // namespace headless
