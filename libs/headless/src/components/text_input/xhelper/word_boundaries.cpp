// Word boundaries step over code points, not graphemes: a letter and its
// combining accent count as two word characters.

#include <xstd/text.hpp>

#include <rizu/text_system/utf8.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

namespace word_impl {

// The code point ending at `ix` and where it starts.
struct Previous {
    char32_t ch = 0;
    std::size_t start = 0;
};

// Needs ix > 0, since ix - 1 would wrap at zero. Steps back over continuation bytes to the lead
// byte, at most four bytes from ix, the longest UTF-8 form. For "é" with ix 2, start goes from 1
// to 0.
Previous previous_char(std::string_view text, std::size_t ix)
{
    std::size_t start = ix - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && ix - start < 4)
        --start;
    rizu::DecodedChar decoded = rizu::decode_utf8_at(text, start);
    // A decoded length that does not end at ix means broken bytes or an ix inside a character.
    // Giving back one byte as U+FFFD keeps backward walks moving: ix 1 inside "é" yields start 0.
    if (start + decoded.len != ix)
        return {0xFFFD, ix - 1};
    return {decoded.ch, start};
}

bool is_word(char32_t ch) { return xstd::is_word_char(ch); }

} // namespace word_impl

// Returns ix unchanged if a word character already starts there, and the text size if none
// follows.
std::size_t TextInputRenderer::skip_non_word_forward(std::size_t ix) const
{
    const std::string all = m_text->to_string();
    ix = std::min(ix, all.size());
    while (ix < all.size()) {
        rizu::DecodedChar c = rizu::decode_utf8_at(all, ix);
        if (word_impl::is_word(c.ch))
            break;
        ix += c.len;
    }
    return ix;
}

// Crosses any gap first, then stops where a word character is followed by a non-word one. In "ab
// cd", 0 gives 2 and 2 gives 5.
std::size_t TextInputRenderer::next_word_end(std::size_t ix) const
{
    const std::string all = m_text->to_string();
    ix = std::min(ix, all.size());
    while (ix < all.size()) {
        rizu::DecodedChar current = rizu::decode_utf8_at(all, ix);
        ix += current.len;
        if (ix >= all.size())
            break;
        rizu::DecodedChar next = rizu::decode_utf8_at(all, ix);
        if (word_impl::is_word(current.ch) && !word_impl::is_word(next.ch))
            break;
    }
    return ix;
}

std::size_t TextInputRenderer::skip_non_word_backward(std::size_t ix) const
{
    const std::string all = m_text->to_string();
    ix = std::min(ix, all.size());
    while (ix > 0) {
        word_impl::Previous p = word_impl::previous_char(all, ix);
        if (word_impl::is_word(p.ch))
            break;
        ix = p.start;
    }
    return ix;
}

// Mirror of next_word_end: in "ab cd", 5 gives 3 and 3 gives 0.
std::size_t TextInputRenderer::previous_word_start(std::size_t ix) const
{
    const std::string all = m_text->to_string();
    ix = std::min(ix, all.size());
    while (ix > 0) {
        word_impl::Previous current = word_impl::previous_char(all, ix);
        ix = current.start;
        // previous_char must not be called with zero.
        if (ix == 0)
            break;
        word_impl::Previous before = word_impl::previous_char(all, ix);
        if (word_impl::is_word(current.ch) && !word_impl::is_word(before.ch))
            break;
    }
    return ix;
}

} // namespace headless
