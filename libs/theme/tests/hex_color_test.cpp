/*
 * Checks how single JSON values become a colour or a theme mode, apart from any pack. Each test
 * feeds a small JSON text to from_str and compares the value or the exact error text. Expected
 * colours mostly go through the rizu parser and conversion by way of hex(), while one table spells
 * out the HSLA numbers so that the conversion itself is checked as well.
 */
#include <gtest/gtest.h>

#include "theme/theme_json.hpp"

namespace {

// The text must be a valid colour, since the parse result is dereferenced without a check.
rizu::Hsla hex(std::string_view text) { return rizu::rgba_to_hsla(*rizu::Rgba::parse_hex(text)); }

TEST(ParseHexColor, ReadsEveryFormTheSameWay)
{
    struct Case {
        const char* json;
        const char* same_as;
    };
    // Short forms double each digit, so "#abc" becomes aa, bb, cc, and a missing alpha reads as
    // ff. The last case has spaces and a JSON-escaped tab around the colour, which are dropped.
    const Case cases[] = {
        {R"("#0060de")", "#0060deff"},
        {R"("#abc")", "#aabbccff"},
        {R"("#abcd")", "#aabbccdd"},
        {R"("#AbCdEf")", "#abcdefff"},
        {R"("  #0060de4d\t ")", "#0060de4d"},
    };
    for (const auto& c : cases) {
        auto color = xstd::json::from_str<rizu::Hsla>(c.json);
        ASSERT_TRUE(color) << c.json << ": " << color.error().message();
        EXPECT_EQ(*color, hex(c.same_as)) << c.json;
    }
    // Alpha is the byte divided by 255: 4d is 77, so about 0.302.
    EXPECT_FLOAT_EQ(xstd::json::from_str<rizu::Hsla>(R"("#0060de4d")")->a, 77.0f / 255);
}

TEST(ParseHexColor, HoldsColoursAsHsla)
{
    struct Case {
        const char* json;
        rizu::Hsla expected;
    };
    // Hue is a fraction of the full turn, so green at 120 degrees is 1/3. Greys have hue and
    // saturation 0 and differ in lightness alone.
    const Case cases[] = {
        {R"("#ff0000")", {0, 1, 0.5f, 1}},
        {R"("#00ff00")", {1.0f / 3, 1, 0.5f, 1}},
        {R"("#ffffff")", {0, 0, 1, 1}},
        {R"("#000000")", {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        auto color = xstd::json::from_str<rizu::Hsla>(c.json);
        ASSERT_TRUE(color);
        EXPECT_FLOAT_EQ(color->h, c.expected.h) << c.json;
        EXPECT_FLOAT_EQ(color->s, c.expected.s) << c.json;
        EXPECT_FLOAT_EQ(color->l, c.expected.l) << c.json;
        EXPECT_FLOAT_EQ(color->a, c.expected.a) << c.json;
    }
}

TEST(ParseHexColor, RefusalsCarryTheColourRuleTexts)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // The message quotes the text with its outer spaces still on. Length is counted in bytes: the
    // two-byte character plus "12" makes four, so it is taken as #rgba, and the r component would
    // cut the character in half. In "000", character, "0" the cut falls in the g pair, bytes 2 and
    // 3. The literals are split after \xa9 because a hex escape would swallow the digits that
    // follow.
    const Case cases[] = {
        {R"("ffffff")", "invalid RGBA hex color: 'ffffff'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa"},
        {R"(" #12345 ")", "invalid RGBA hex color: ' #12345 '. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa"},
        {R"("#123456789")", "invalid RGBA hex color: '#123456789'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa"},
        {R"("x#fff")", "invalid RGBA hex color: 'x#fff'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa"},
        {R"("#ggg")", "invalid digit found in string"},
        {R"("#+f0")", "invalid digit found in string"},
        {"\"#\xc3\xa9" "12\"", "invalid unicode characters in color: r component of #rgb/#rgba for value: '\xc3\xa9" "12'"},
        {"\"#000\xc3\xa9" "0\"", "invalid unicode characters in color: g component of #rrggbb/#rrggbbaa for value: '000\xc3\xa9" "0'"},
        {"\"#00000\xc3\xa9" "0\"", "invalid unicode characters in color: b component of #rrggbb/#rrggbbaa for value: '00000\xc3\xa9" "0'"},
        {"5", "invalid type: integer `5`, expected a string in the format #rrggbb or #rrggbbaa"},
        {"null", "invalid type: null, expected a string in the format #rrggbb or #rrggbbaa"},
    };
    for (const auto& c : cases) {
        auto color = xstd::json::from_str<rizu::Hsla>(c.json);
        ASSERT_FALSE(color) << c.json;
        EXPECT_EQ(color.error().message(), c.message) << c.json;
    }
}

// The object form is one variant name with null as its value; another value, or a bare number, is
// refused.
TEST(ReadThemeMode, UpperCaseNamesOrTheirUnitObjectForm)
{
    EXPECT_EQ(xstd::json::from_str<xscale::ThemeMode>(R"("LIGHT")"), xscale::ThemeMode::Light);
    EXPECT_EQ(xstd::json::from_str<xscale::ThemeMode>(R"({"DARK": null})"), xscale::ThemeMode::Dark);
    auto lower = xstd::json::from_str<xscale::ThemeMode>(R"("light")");
    ASSERT_FALSE(lower);
    EXPECT_EQ(lower.error().message(), "unknown variant `light`, expected `LIGHT` or `DARK`");
    EXPECT_FALSE(xstd::json::from_str<xscale::ThemeMode>(R"({"DARK": 1})"));
    EXPECT_FALSE(xstd::json::from_str<xscale::ThemeMode>("1"));
}

} // namespace
