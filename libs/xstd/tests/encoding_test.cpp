/*
 * Checks the text encodings and the UUID maker through their public functions. Base64 and percent
 * coding are tested both by round trips and against fixed strings, with malformed input listed
 * beside the good. The UTF-8 cases pin down how broken bytes are read, which loops over decoded
 * characters rely on to advance.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "xstd/encoding.hpp"
#include "xstd/utf8.hpp"
#include "xstd/uuid.hpp"

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, RoundTripsAndAcceptsOnlyTheCanonicalForm)
{
    // The last string is built with an explicit length, because its first byte is NUL and would
    // otherwise end it.
    for (std::string s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                          std::string("abcd"), std::string("\0\xff\x10", 3)})
        EXPECT_EQ(xstd::base64_decode(xstd::base64_encode(bytes_of(s))).value(), bytes_of(s));
    EXPECT_EQ(xstd::base64_encode(bytes_of("Ma")), "TWE=");
    EXPECT_EQ(*xstd::base64_decode("/+8="), (std::vector<std::uint8_t>{0xff, 0xef}));

    // Only one spelling per byte string is accepted. "aGk=" passes, but in "aGl=" the last letter
    // is 37, binary 100101, whose two spare low bits aren't zero.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},       {"aGk=", true},  {"aGVsbG8h", true}, {"aGk", false},  {"aG=k", false},
        {"aGl=", false} /* bits after the last byte */, {"aGk-", false}, {"a===", false}, {"=TWE", false},
        {"TW==x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xstd::base64_decode(c.text).has_value(), c.ok) << c.text;
}

TEST(PercentCoding, EncodesAllButUnreservedAndKeptBytesAndLeavesBadEscapes)
{
    EXPECT_EQ(xstd::percent_encode("a-b._~Z9 +&/ü"), "a-b._~Z9%20%2B%26%2F%C3%BC");
    EXPECT_EQ(xstd::percent_encode("/tmp/a b:c#d", "/:"), "/tmp/a%20b:c%23d");
    // A plus sign stays a plus, not a space, and both the non-hex "%zz" and the cut "%4" come
    // through untouched; the checked variant below refuses such input as a whole.
    EXPECT_EQ(xstd::percent_decode("%41%2f%2F+%zz%4"), "A//+%zz%4");
    EXPECT_EQ(xstd::percent_decode(xstd::percent_encode("ü &%")), "ü &%");
    EXPECT_EQ(xstd::percent_decode_checked("/a%20b%2f"), "/a b/");
    for (const char* bad : {"%zz", "a%4", "%", "%4g"})
        EXPECT_EQ(xstd::percent_decode_checked(bad), std::nullopt) << bad;
}

TEST(Utf8, BlankTextIsOnlyWhiteSpaceAndMalformedBytesAreNot)
{
    struct Case {
        std::string text;
        bool blank;
    } cases[] = {
        {"", true},
        {" \t\r\n", true},
        {"\u00a0\u3000\u2028", true},
        {" x ", false},
        {"\xc2", false},  // cut sequence
        {"\x85", false},  // a lone continuation byte is not NEL
        {"\xa0", false},  // nor no-break space
        {" \xff ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xstd::is_blank(c.text), c.blank) << testing::PrintToString(c.text);
}

TEST(Utf8, DecodesCharactersAndReadsMalformedOnesAsReplacement)
{
    const std::string text = "a\u00e9\u20ac\U0001F600";
    std::vector<std::pair<char32_t, std::size_t>> got;
    for (std::size_t i = 0; i < text.size();) {
        auto c = xstd::decode_utf8_at(text, i);
        got.emplace_back(c.ch, c.len);
        i += c.len;
    }
    EXPECT_EQ(got, (std::vector<std::pair<char32_t, std::size_t>>{{U'a', 1}, {0xe9, 2}, {0x20ac, 3}, {0x1F600, 4}}));
    EXPECT_EQ(xstd::decode_utf8_at("\xe2\x82", 0).ch, 0xFFFDu);
    // Length 1 for a malformed byte keeps a decoding loop moving; length 0 is for the end of the
    // text.
    EXPECT_EQ(xstd::decode_utf8_at("\xe2\x82", 0).len, 1u);
    EXPECT_EQ(xstd::decode_utf8_at("ab", 2).len, 0u);
}

TEST(Uuid, VersionFourInLowerCaseGroupsAndNeverRepeats)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = xstd::random_uuid_v4();
        ASSERT_EQ(id.size(), 36u);
        for (std::size_t k : {8u, 13u, 18u, 23u})
            EXPECT_EQ(id[k], '-');
        EXPECT_EQ(id[14], '4');
        // The top two bits of this digit are fixed at binary 10, which leaves 8, 9, a and b.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

} // namespace
