#pragma once

#include <cstddef>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>

// Small text functions shared by the text components, line layout, diagnostic
// output and the UI kits. Offsets are byte offsets into UTF-8 unless a name says
// UTF-16. None of these functions fails: offsets out of range are clamped, and
// bytes that are not valid UTF-8 count as one character each.
namespace xstd {

// truncation and slicing
// The text itself when it has at most n characters (Unicode scalar values),
// else its first n characters followed by "...".
std::string truncate_chars(std::string_view text, std::size_t n);
// truncate_chars with n = 96; absence stays absence.
std::optional<std::string> truncate_option_chars(const std::optional<std::string>& text);

// The largest character boundary at or below `index`; the length for an index
// at or past the end.
std::size_t floor_char_boundary(std::string_view text, std::size_t index);
// text[start, end) with both ends clamped to the text and moved down to
// character boundaries; empty when end is before the clamped start.
std::string_view slice_clamped(std::string_view text, std::size_t start, std::size_t end);

// The text with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);

// The characters that words are made of, for word-wise cursor movement and
// line breaking.
bool is_word_char(char32_t c);

// offsets over a rope
// The least a rope gives these functions: its UTF-8 chunks, in order, each
// ending on a character boundary. A plain string is a rope of one chunk.
template <typename R>
concept TextChunks = requires(const R& rope) {
    { rope.chunks() } -> std::ranges::input_range;
} && std::convertible_to<std::ranges::range_reference_t<decltype(std::declval<const R&>().chunks())>,
                         std::string_view>;

struct OffsetRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const OffsetRange&) const = default;
};

// Walks characters in step, counting UTF-8 bytes and UTF-16 units, and stops
// at the first character whose start reaches the target on one side.
class Utf16Walker {
public:
    enum class Target { Utf8, Utf16 };
    Utf16Walker(Target target, std::size_t offset) : m_target(target), m_offset(offset) {}

    // Feeds the next chunk; true once the answer is known.
    bool feed(std::string_view chunk);
    // The offset on the other side: UTF-16 units for a UTF-8 target, bytes for a
    // UTF-16 target.
    std::size_t result() const { return m_target == Target::Utf8 ? m_utf16 : m_utf8; }

private:
    Target m_target;
    std::size_t m_offset;
    std::size_t m_utf8 = 0;
    std::size_t m_utf16 = 0;
};

namespace detail {
template <TextChunks R>
std::size_t walk(const R& rope, Utf16Walker::Target target, std::size_t offset)
{
    Utf16Walker walker(target, offset);
    for (std::string_view chunk : rope.chunks())
        if (walker.feed(chunk))
            break;
    return walker.result();
}

struct SingleChunk {
    std::string_view text;
    auto chunks() const { return std::ranges::single_view<std::string_view>(text); }
};

template <TextChunks R>
std::string collect(const R& rope)
{
    std::string all;
    for (std::string_view chunk : rope.chunks())
        all.append(chunk);
    return all;
}
} // namespace detail

// UTF-16 units before the first character at or after `utf8_offset`: an offset
// inside a character moves forward past it; past the end gives the total.
template <TextChunks R>
std::size_t utf8_to_utf16_offset(const R& rope, std::size_t utf8_offset)
{
    return detail::walk(rope, Utf16Walker::Target::Utf8, utf8_offset);
}
// Bytes before the first character at or after `utf16_offset`: an offset inside
// a surrogate pair moves forward past the character.
template <TextChunks R>
std::size_t utf16_to_utf8_offset(const R& rope, std::size_t utf16_offset)
{
    return detail::walk(rope, Utf16Walker::Target::Utf16, utf16_offset);
}
template <TextChunks R>
OffsetRange utf8_to_utf16_range(const R& rope, OffsetRange range)
{
    return {utf8_to_utf16_offset(rope, range.start), utf8_to_utf16_offset(rope, range.end)};
}
template <TextChunks R>
OffsetRange utf16_to_utf8_range(const R& rope, OffsetRange range)
{
    return {utf16_to_utf8_offset(rope, range.start), utf16_to_utf8_offset(rope, range.end)};
}

inline std::size_t utf8_to_utf16_offset(std::string_view text, std::size_t offset)
{
    return utf8_to_utf16_offset(detail::SingleChunk{text}, offset);
}
inline std::size_t utf16_to_utf8_offset(std::string_view text, std::size_t offset)
{
    return utf16_to_utf8_offset(detail::SingleChunk{text}, offset);
}
inline OffsetRange utf8_to_utf16_range(std::string_view text, OffsetRange range)
{
    return utf8_to_utf16_range(detail::SingleChunk{text}, range);
}
inline OffsetRange utf16_to_utf8_range(std::string_view text, OffsetRange range)
{
    return utf16_to_utf8_range(detail::SingleChunk{text}, range);
}

// grapheme clusters (extended, as segmented by utf8proc)
// The start of the first cluster beginning after `offset`; the length when
// there is none.
std::size_t next_grapheme_boundary(std::string_view text, std::size_t offset);
// The start of the last cluster beginning before `offset`; 0 when there is none.
std::size_t previous_grapheme_boundary(std::string_view text, std::size_t offset);

// The last cluster start in (from, to] that the text between `from` and it
// settles, without segmenting from the text's start: `from` must be a cluster
// start (or 0). None when there is none (one long cluster, or invalid bytes
// next to every place), so that cutting the text there keeps every cluster
// whole. Looks at no byte past `to`.
std::optional<std::size_t> grapheme_boundary_before(std::string_view text, std::size_t from, std::size_t to);

// The rope is copied into one string first: called once per cursor movement.
template <TextChunks R>
std::size_t next_grapheme_boundary(const R& rope, std::size_t offset)
{
    return next_grapheme_boundary(std::string_view(detail::collect(rope)), offset);
}
template <TextChunks R>
std::size_t previous_grapheme_boundary(const R& rope, std::size_t offset)
{
    return previous_grapheme_boundary(std::string_view(detail::collect(rope)), offset);
}

} // namespace xstd
