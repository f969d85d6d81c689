#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xstd/text.hpp"
#include "xstd/utf8.hpp"

namespace {

// U+1F600, four bytes, two UTF-16 units.
constexpr std::string_view grin = "\xF0\x9F\x98\x80";
// Regional indicators G and B: one flag, eight bytes.
constexpr std::string_view flag_gb = "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7";

std::string repeat(std::string_view piece, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}

TEST(TruncateChars, CountsCharactersNotBytes)
{
    struct Case {
        std::string text;
        std::size_t n;
        std::string expected;
    };
    const Case cases[] = {
        {repeat("a", 96), 96, repeat("a", 96)},
        {repeat("a", 97), 96, repeat("a", 96) + "..."},
        {"\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5", 5, "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4..."},
        {"sk-abcdef", 5, "sk-ab..."},
        {"sk-ab", 5, "sk-ab"},
        {std::string(grin) + "xy", 1, std::string(grin) + "..."},
        {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xstd::truncate_chars(c.text, c.n), c.expected) << c.text;
    EXPECT_EQ(xstd::truncate_option_chars(std::nullopt), std::nullopt);
    EXPECT_EQ(xstd::truncate_option_chars(repeat("b", 100)), repeat("b", 96) + "...");
}

TEST(SliceClamped, ClampsAndFloorsToCharacterBoundaries)
{
    std::string twenty = repeat("x", 20);
    std::string ten = "0123456789";
    EXPECT_EQ(xstd::slice_clamped(twenty, 10, 5), "");
    EXPECT_EQ(xstd::slice_clamped(ten, 2, 100), "23456789");
    EXPECT_EQ(xstd::slice_clamped(ten, 100, 200), "");
    // "a" then U+4E2D (3 bytes) then "b": a start inside the CJK character moves
    // to its first byte, an end inside it moves down as well.
    std::string mixed = "a\xE4\xB8\xAD" "b";
    EXPECT_EQ(xstd::slice_clamped(mixed, 2, 5), "\xE4\xB8\xAD" "b");
    EXPECT_EQ(xstd::slice_clamped(mixed, 0, 3), "a");
    EXPECT_EQ(xstd::floor_char_boundary(mixed, 3), 1u);
    EXPECT_EQ(xstd::floor_char_boundary(mixed, 4), 4u);
    EXPECT_EQ(xstd::floor_char_boundary(mixed, 99), 5u);
    // Nothing but continuation bytes: no boundary above 0.
    EXPECT_EQ(xstd::floor_char_boundary("\x80\x80\x80", 2), 0u);
}

// A rope of several chunks, split at character boundaries.
struct TestRope {
    std::vector<std::string> parts;
    const std::vector<std::string>& chunks() const { return parts; }
};

TEST(Utf16Offsets, MoveForwardInsideCharacters)
{
    std::string text = std::string(grin) + "a\xC3\xA9" + std::string(grin);
    TestRope rope{{std::string(grin), "a", "\xC3\xA9" + std::string(grin)}};
    struct Case {
        std::size_t utf8;
        std::size_t utf16;
    };
    // bytes: grin 0..4, a 4, e-acute 5..7, grin 7..11; units: 2, 1, 1, 2
    const Case to_utf16[] = {{0, 0}, {1, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {7, 4}, {8, 6}, {11, 6}, {50, 6}};
    for (const Case& c : to_utf16) {
        EXPECT_EQ(xstd::utf8_to_utf16_offset(text, c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(xstd::utf8_to_utf16_offset(rope, c.utf8), c.utf16) << c.utf8;
    }
    const Case to_utf8[] = {{0, 0}, {4, 1}, {4, 2}, {5, 3}, {7, 4}, {11, 5}, {11, 6}, {11, 60}};
    for (const Case& c : to_utf8) {
        EXPECT_EQ(xstd::utf16_to_utf8_offset(text, c.utf16), c.utf8) << c.utf16;
        EXPECT_EQ(xstd::utf16_to_utf8_offset(rope, c.utf16), c.utf8) << c.utf16;
    }
    EXPECT_EQ(xstd::utf8_to_utf16_range(rope, {4, 7}), (xstd::OffsetRange{2, 4}));
    EXPECT_EQ(xstd::utf16_to_utf8_range(text, {1, 3}), (xstd::OffsetRange{4, 5}));
}

TEST(GraphemeBoundaries, ClustersOfFlagsEmojiAndCombiningMarks)
{
    // "e" + combining acute (2 bytes), a flag (8), a family emoji joined with
    // ZWJ (man ZWJ woman: 4 + 3 + 4), then "x".
    std::string e_acute = "e\xCC\x81";
    std::string family = std::string("\xF0\x9F\x91\xA8") + "\xE2\x80\x8D" + "\xF0\x9F\x91\xA9";
    std::string text = e_acute + std::string(flag_gb) + family + "x";
    // cluster starts: 0, 3, 11, 22; length 23
    struct Case {
        std::size_t offset;
        std::size_t next;
        std::size_t previous;
    };
    const Case cases[] = {
        {0, 3, 0},
        {1, 3, 0},
        {3, 11, 0},
        {4, 11, 3}, // inside the flag, between its two indicators
        {11, 22, 3},
        {22, 23, 11},
        {23, 23, 22},
        {40, 23, 22},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xstd::next_grapheme_boundary(text, c.offset), c.next) << c.offset;
        EXPECT_EQ(xstd::previous_grapheme_boundary(text, c.offset), c.previous) << c.offset;
    }
    // Two flags in a row pair their indicators two by two.
    std::string flags = std::string(flag_gb) + std::string(flag_gb);
    EXPECT_EQ(xstd::next_grapheme_boundary(flags, 0), 8u);
    EXPECT_EQ(xstd::next_grapheme_boundary(flags, 8), 16u);
    EXPECT_EQ(xstd::previous_grapheme_boundary(flags, 16), 8u);
    EXPECT_EQ(xstd::previous_grapheme_boundary("", 0), 0u);
    EXPECT_EQ(xstd::next_grapheme_boundary("", 0), 0u);
    // Over a rope the chunks are joined first.
    TestRope rope{{e_acute, std::string(flag_gb)}};
    EXPECT_EQ(xstd::next_grapheme_boundary(rope, 0), 3u);
    EXPECT_EQ(xstd::previous_grapheme_boundary(rope, 11), 3u);
}

// A cut found near a place, without segmenting from the start, is always one
// that segmenting from the start makes, and one is found where the text
// around the place settles it.
TEST(GraphemeBoundaries, ACutFoundNearAPlaceIsAClusterStart)
{
    const std::string zwj_family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string thumbs = "\U0001F44D\U0001F3FD";
    const std::string flag = "\U0001F1EC\U0001F1E7";
    struct Case {
        std::string unit;
        bool found_within_a_unit;
    };
    const Case cases[] = {
        {"a", true},
        {"\u4E2D", true},
        {"e\u0301\u0302", true},
        {" \u0301", true},
        {zwj_family, true},
        {thumbs, true},
        {flag, true},
        {"\U0001F1EC", true}, // odd runs of indicators still pair from the start
        {"\u1100\u1161\u11A8", true},
        {"a\xFF", false}, // invalid bytes next to every place
        {"\xE4\xB8", false}, // truncated characters only
    };
    for (const Case& c : cases) {
        std::string text;
        while (text.size() < 200)
            text += c.unit;
        std::vector<bool> starts(text.size() + 1, false);
        for (std::size_t at = 0; at < text.size(); at = xstd::next_grapheme_boundary(text, at))
            starts[at] = true;
        for (std::size_t from : {std::size_t(0), xstd::next_grapheme_boundary(text, 40)}) {
            for (std::size_t to = from + 1; to <= text.size(); ++to) {
                const auto cut = xstd::grapheme_boundary_before(text, from, to);
                if (cut) {
                    EXPECT_TRUE(*cut > from && *cut <= to && starts[*cut]) << c.unit << " to " << to;
                } else if (c.found_within_a_unit && to >= from + 2 * c.unit.size()) {
                    ADD_FAILURE() << "no cut in " << c.unit << " from " << from << " to " << to;
                }
            }
        }
    }
}

TEST(GraphemeBoundaries, InvalidBytesStandAlone)
{
    std::string text = "a\xFF" "b";
    EXPECT_EQ(xstd::next_grapheme_boundary(text, 0), 1u);
    EXPECT_EQ(xstd::next_grapheme_boundary(text, 1), 2u);
    EXPECT_EQ(xstd::previous_grapheme_boundary(text, 3), 2u);
}

TEST(IsWordChar, Table)
{
    for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u0436', U'_', U'-', U'~', U'#', U'$', U'%', U'\'',
                       U',', U'.', U':', U'=', U'@', U'^', U'\u00C0', U'\u024F', U'\u0301', U'\u1E00',
                       U'\u22EF'})
        EXPECT_TRUE(xstd::is_word_char(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U' ', U'!', U'/', U'\u4E2D', U'\u00BF', U'\u0250', U'\u22EE', U'\U0001F600', U'"',
                       U'\t'})
        EXPECT_FALSE(xstd::is_word_char(c)) << static_cast<unsigned>(c);
}

TEST(FromUtf8Lossy, ReplacesInvalidBytes)
{
    EXPECT_EQ(xstd::from_utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(xstd::from_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

} // namespace

namespace {

TEST(IsUtf8, RefusesOverlongFormsSurrogatesAndTruncations)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii, longer than eight bytes", true},
        {"\xC2\x80", true},                   // U+0080, the first two-byte character
        {"\xE0\xA0\x80", true},               // U+0800
        {"\xF0\x90\x80\x80", true},           // U+10000
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
        {"\xC0\xAF", false},                  // "/" in two bytes
        {"\xC1\xBF", false},
        {"\xE0\x80\xAF", false},              // overlong three-byte forms
        {"\xE0\x9F\xBF", false},
        {"\xF0\x80\x80\xAF", false},          // overlong four-byte forms
        {"\xF0\x8F\xBF\xBF", false},
        {"\xED\xA0\x80", false},              // a surrogate
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                      // a lone continuation byte
        {"abcdefgh\xC3", false},              // cut after the fast ASCII run
        {"\xE2\x82", false},
        {"\xE2\x28\xA1", false},
    };
    // The same verdict for the bytes in pieces, cut anywhere, and one by one.
    auto in_pieces = [](std::string_view bytes, std::size_t cut) {
        xstd::Utf8Check check;
        check.feed(bytes.substr(0, cut));
        check.feed(bytes.substr(cut));
        return check.finish();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(xstd::is_utf8(c.bytes), c.valid);
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(in_pieces(c.bytes, cut), c.valid) << "cut at " << cut;
        xstd::Utf8Check check;
        for (char byte : c.bytes)
            check.feed(std::string_view(&byte, 1));
        EXPECT_EQ(check.finish(), c.valid) << "byte by byte";
    }
}

} // namespace
