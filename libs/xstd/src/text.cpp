/*
 * Cuts, measures and repairs UTF-8 text without splitting characters or grapheme clusters. Offsets
 * are in bytes unless a name says otherwise. The simple helpers step by lead byte and don't
 * validate, while the repair and cluster functions decode with utf8proc and handle each malformed
 * byte by itself. Cluster boundaries are found either by walking from the start of the text, which
 * is exact, or by looking back from a position, which skips the places it can't decide.
 */
#include "xstd/text.hpp"

#include <algorithm>
#include <vector>

#include <utf8proc.h>

namespace xstd {

namespace {

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the character starting at `at`, from its lead byte; a stray
// continuation byte or a truncated sequence counts as what is left of it, at
// least one byte.
std::size_t char_len(std::string_view text, std::size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(len, text.size() - at);
}

} // namespace

// The limit is tested only when another character follows, so text of exactly `n` characters comes
// back unchanged: with n = 3, "abc" stays "abc" and "abcd" becomes "abc...". The dots come on top
// of `n`.
std::string truncate_chars(std::string_view text, std::size_t n)
{
    std::size_t chars = 0;
    for (std::size_t at = 0; at < text.size(); at += char_len(text, at)) {
        if (chars == n)
            return std::string(text.substr(0, at)) + "...";
        ++chars;
    }
    return std::string(text);
}

std::optional<std::string> truncate_option_chars(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return truncate_chars(*text, 96);
}

// Steps back from the middle of a character to its lead byte: in "aé", index 2 is the second byte
// of é and gives 1.
std::size_t floor_char_boundary(std::string_view text, std::size_t index)
{
    if (index >= text.size())
        return text.size();
    while (index > 0 && is_continuation(static_cast<unsigned char>(text[index])))
        --index;
    return index;
}

// Out-of-range or reversed bounds give a shorter or empty view rather than an error. Both ends
// round down, so a start inside a character takes in all of it: bytes 2 to 4 of "aéb" give "éb".
std::string_view slice_clamped(std::string_view text, std::size_t start, std::size_t end)
{
    std::size_t len = text.size();
    std::size_t s = std::min(start, len);
    if (end < s)
        return {};
    std::size_t e = std::min(end, len);
    if (start < len)
        s = floor_char_boundary(text, s);
    if (end < len)
        e = floor_char_boundary(text, e);
    return text.substr(s, e - s);
}

std::string from_utf8_lossy(std::string_view bytes)
{
    auto data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t len =
            utf8proc_iterate(data + at, static_cast<utf8proc_ssize_t>(bytes.size() - at), &cp);
        // One replacement per bad byte, then decoding resumes at the next: a three-byte character
        // cut to two bytes becomes two U+FFFD.
        if (len <= 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        out.append(bytes.substr(at, static_cast<std::size_t>(len)));
        at += static_cast<std::size_t>(len);
    }
    return out;
}

bool is_word_char(char32_t c)
{
    if ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
        return true;
    switch (c) {
    case U'#': case U'$': case U'%': case U'\'': case U',': case U'-': case U'.':
    case U':': case U'=': case U'@': case U'^': case U'_': case U'~': case U'\u22EF':
        return true;
    default:
        break;
    }
    return (c >= 0x00C0 && c <= 0x024F) || (c >= 0x0300 && c <= 0x036F)
        || (c >= 0x0400 && c <= 0x04FF) || (c >= 0x1E00 && c <= 0x1EFF);
}

// Counts both encodings until the target one reaches `m_offset`, and returns true once it has. The
// counts carry over between calls, so chunks must come in order and break between characters, as
// char_len stops at the chunk's end. An offset reached exactly at the end of a chunk is reported
// by the next non-empty one.
bool Utf16Walker::feed(std::string_view chunk)
{
    for (std::size_t at = 0; at < chunk.size();) {
        if ((m_target == Target::Utf8 ? m_utf8 : m_utf16) >= m_offset)
            return true;
        std::size_t len = char_len(chunk, at);
        m_utf8 += len;
        // Characters of four UTF-8 bytes lie above U+FFFF and take a surrogate pair. An offset
        // between the two halves lands after the character.
        m_utf16 += len == 4 ? 2 : 1;
        at += len;
    }
    return false;
}

namespace {

// Calls `visit(start)` for the start of every extended grapheme cluster, in
// order, until it returns false. Invalid bytes stand alone as clusters.
template <typename Visit>
void for_each_cluster_start(std::string_view text, Visit visit)
{
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t len = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
        bool valid = len > 0;
        if (!valid) {
            len = 1;
            cp = -1;
        }
        // The start of the text and both sides of an invalid byte are boundaries, with no question
        // to utf8proc, which is given valid code points only.
        bool boundary = previous < 0 || cp < 0 || utf8proc_grapheme_break_stateful(previous, cp, &state);
        if (boundary) {
            if (!visit(at))
                return;
            if (cp < 0)
                state = 0;
        }
        previous = cp;
        at += static_cast<std::size_t>(len);
    }
}

} // namespace

// Walks from the start, as cluster rules depend on earlier text. For "e", U+0301, "x" and offset 0
// the answer is 3; with no later cluster it is the text's size.
std::size_t next_grapheme_boundary(std::string_view text, std::size_t offset)
{
    std::size_t found = text.size();
    for_each_cluster_start(text, [&](std::size_t start) {
        if (start > offset) {
            found = start;
            return false;
        }
        return true;
    });
    return found;
}

namespace {

// The valid character that ends at `end`, or -1.
utf8proc_int32_t char_ending_at(std::string_view text, std::size_t end)
{
    std::size_t start = end;
    while (start > 0 && end - start < 4) {
        --start;
        if (!is_continuation(static_cast<unsigned char>(text[start])))
            break;
    }
    utf8proc_int32_t cp = -1;
    const auto len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + start),
                                      static_cast<utf8proc_ssize_t>(end - start), &cp);
    // The decoded character must end exactly at `end`; a stray continuation byte after a complete
    // character gives -1.
    return len > 0 && start + static_cast<std::size_t>(len) == end ? cp : -1;
}

bool is_regional_indicator(utf8proc_int32_t cp)
{
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

} // namespace

// Returns the last boundary after `from` and not past `to` that nearby characters can settle, or
// nothing. The end of the text is never returned, as no character follows it to compare, and
// places next to malformed bytes are passed over.
std::optional<std::size_t> grapheme_boundary_before(std::string_view text, std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (std::size_t at = to; at > from; --at) {
        if (at == text.size() || is_continuation(static_cast<unsigned char>(text[at])))
            continue;
        // Only the character at `at` is read: nothing past `to` decides.
        utf8proc_int32_t cp = -1;
        const auto len = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(char_len(text, at)), &cp);
        const utf8proc_int32_t before = char_ending_at(text, at);
        if (len <= 0 || before < 0)
            continue;
        if (is_regional_indicator(before) && is_regional_indicator(cp)) {
            // Flags pair regional indicators from the start of their run,
            // which must lie after `from` or at it.
            std::size_t run = 0;
            std::size_t back = at;
            while (back > from && is_regional_indicator(char_ending_at(text, back))) {
                ++run;
                back -= 4;
            }
            // An even count means whole flags stand before `at`. With four indicators from byte 0,
            // 12 has three before it and is passed over, while 8 has two and is a boundary.
            if (run % 2 == 0)
                return at;
            continue;
        }
        // Whether a zero width joiner joins depends on what stands before it:
        // never cut after one.
        if (before == 0x200D)
            continue;
        if (utf8proc_grapheme_break(before, cp))
            return at;
    }
    return std::nullopt;
}

// Gives the last cluster start strictly before `offset`, so an offset inside a cluster goes to
// that cluster's own start, and 0 stays 0.
std::size_t previous_grapheme_boundary(std::string_view text, std::size_t offset)
{
    std::size_t found = 0;
    for_each_cluster_start(text, [&](std::size_t start) {
        if (start >= offset)
            return false;
        found = start;
        return true;
    });
    return found;
}

} // namespace xstd
