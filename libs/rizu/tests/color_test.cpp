/*
 * Checks hex parsing and its exact error texts, conversion between RGBA and HSLA, the colour
 * arithmetic, packed and printed forms, and the twelve-step scale. Exact comparison is used where
 * a value must come through untouched, and a tolerance where float rounding may show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rizu/color.hpp"

using namespace rizu;

namespace {

constexpr const char* kExpected = ". Expected #rgb, #rgba, #rrggbb, or #rrggbbaa";

// Quotes the input as it was given: the case \" #fffff \" expects its spaces in the message
// although parsing trims them.
std::string invalid(std::string_view input)
{
    return fmt::format("invalid RGBA hex color: '{}'{}", input, kExpected);
}

} // namespace

// A case holds either a colour or an error text. Short forms double each digit, so 1 becomes 0x11,
// and a missing alpha means 1.
TEST(Color, HexTextsParseOrFailWithTheirMessages)
{
    struct Case {
        std::string input;
        std::optional<Rgba> expected;
        std::string error;
    };
    const Rgba white{1, 1, 1, 1};
    std::vector<Case> cases = {
        {"#fff", white, ""},
        {"#ffff", white, ""},
        {"#ffffff", white, ""},
        {"#ffffffff", white, ""},
        {"#0000", Rgba{0, 0, 0, 0}, ""},
        {"  #FF8000\n", Rgba{1, 128 / 255.0f, 0, 1}, ""},
        {"\u3000#FF8000\u00a0", Rgba{1, 128 / 255.0f, 0, 1}, ""},
        {"#1234", Rgba{0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f}, ""},
        {"#12345678", Rgba{0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f}, ""},
        {"ffffff", std::nullopt, invalid("ffffff")},
        {"x#fff", std::nullopt, invalid("x#fff")},
        {"#ff", std::nullopt, invalid("#ff")},
        {"#fffff", std::nullopt, invalid("#fffff")},
        {" #fffff ", std::nullopt, invalid(" #fffff ")},
        {"", std::nullopt, invalid("")},
        {"#gg0000", std::nullopt, "invalid digit found in string"},
        {"#00gg00", std::nullopt, "invalid digit found in string"},
        {"#fgf", std::nullopt, "invalid digit found in string"},
        {"#0\u00e9000", std::nullopt,
         "invalid unicode characters in color: r component of #rrggbb/#rrggbbaa for value: '0\u00e9000'"},
        {"#00\u00e9\u00e9", std::nullopt,
         "invalid digit found in string"},
        {"#fffff\u00e90", std::nullopt,
         "invalid unicode characters in color: b component of #rrggbb/#rrggbbaa for value: 'fffff\u00e90'"},
        {"#\u00e9f", std::nullopt,
         "invalid unicode characters in color: r component of #rgb/#rgba for value: '\u00e9f'"},
        {"#f\u00e9", std::nullopt,
         "invalid unicode characters in color: g component of #rgb/#rgba for value: 'f\u00e9'"},
    };
    for (const auto& c : cases) {
        auto result = Rgba::parse_hex(c.input);
        if (c.expected) {
            // ASSERT rather than EXPECT, because the next line reads the value and must not run
            // without one.
            ASSERT_TRUE(result.has_value()) << c.input << ": " << result.error().message();
            EXPECT_EQ(*result, *c.expected) << c.input;
        } else {
            ASSERT_FALSE(result.has_value()) << c.input;
            EXPECT_EQ(result.error().message(), c.error) << c.input;
        }
    }
}

TEST(Color, RgbToHslPicksHueByTheLargestChannel)
{
    struct Case {
        Rgba in;
        Hsla out;
    };
    // Hue is a fraction of a full turn, so green is 1/3 and blue 2/3; greys get hue and saturation
    // 0. In the last case (g - b) / (max - min) is -0.5, which wraps to 5.5 of 6 sextants.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
        {{1, 0, 0, 1}, {0, 1, 0.5f, 1}},
        {{0, 1, 0, 0.25f}, {1 / 3.0f, 1, 0.5f, 0.25f}},
        {{0, 0, 1, 1}, {2 / 3.0f, 1, 0.5f, 1}},
        {{1, 1, 1, 1}, {0, 0, 1, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        // Red maximum with blue above green wraps into the last sextant.
        {{1, 0, 0.5f, 1}, {(6 - 0.5f) / 6, 1, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        Hsla h = rgba_to_hsla(c.in);
        EXPECT_FLOAT_EQ(h.h, c.out.h);
        EXPECT_FLOAT_EQ(h.s, c.out.s);
        EXPECT_FLOAT_EQ(h.l, c.out.l);
        EXPECT_FLOAT_EQ(h.a, c.out.a);
    }
}

TEST(Color, HslToRgbRoundTripsAndHueOneIsSectorSix)
{
    // Hue 1 is a full turn and must land on the same red as hue 0.
    EXPECT_EQ(hsla_to_rgba({1.0f, 1, 0.5f, 1}), hsla_to_rgba({0.0f, 1, 0.5f, 1}));
    EXPECT_EQ(hsla_to_rgba({0, 1, 0.5f, 1}), (Rgba{1, 0, 0, 1}));
    // One hue from each sextant: times six they give 0.6, 1.8, 2.7, 3.6, 4.5 and 5.7, so each
    // branch of the conversion is passed.
    for (float h : {0.1f, 0.3f, 0.45f, 0.6f, 0.75f, 0.95f}) {
        Rgba rgb = hsla_to_rgba({h, 0.8f, 0.4f, 0.7f});
        Hsla back = rgba_to_hsla(rgb);
        EXPECT_NEAR(back.h, h, 1e-5);
        EXPECT_NEAR(back.s, 0.8f, 1e-5);
        EXPECT_NEAR(back.l, 0.4f, 1e-5);
        // Alpha takes no part in the conversion and must come back bit for bit.
        EXPECT_EQ(back.a, 0.7f);
    }
    // Out-of-range input is clamped.
    Rgba clamped = hsla_to_rgba({0, 1, 2, 1});
    EXPECT_EQ(clamped.r, 1.0f);
}

// A positive shift covers that share of the distance left to 1, a negative one that share of the
// way to 0. From alpha 0.8, a shift of 0.5 gives 0.8 + 0.2 * 0.5 = 0.9 and -0.5 gives 0.4. A shift
// beyond the range, such as -7, ends at the limit.
TEST(Color, ShiftsMoveTowardOneOrZero)
{
    const Hsla c{0.2f, 0.5f, 0.4f, 0.8f};
    EXPECT_EQ(c.shift_alpha(0), c);
    EXPECT_EQ(c.shift_alpha(1).a, 1.0f);
    EXPECT_EQ(c.shift_alpha(-1).a, 0.0f);
    EXPECT_FLOAT_EQ(c.shift_alpha(-0.5f).a, 0.4f);
    EXPECT_FLOAT_EQ(c.shift_alpha(0.5f).a, 0.9f);
    EXPECT_EQ(c.shift_alpha(-7).a, 0.0f);
    EXPECT_FLOAT_EQ(c.shift_lightness(0.5f).l, 0.7f);
    EXPECT_FLOAT_EQ(c.shift_lightness(-0.5f).l, 0.2f);
    EXPECT_EQ(c.shift_lightness(-0.5f).a, c.a);
}

TEST(Color, BlendAndMix)
{
    const Hsla bottom{0.6f, 0.5f, 0.5f, 0.9f};
    const Hsla red{0, 1, 0.5f, 1};
    // A fully transparent colour on top must return the bottom unchanged, and an opaque one
    // replaces it.
    EXPECT_EQ(bottom.blend({0.1f, 1, 0.5f, 0}), bottom);
    EXPECT_EQ(bottom.blend(red), red);
    Hsla half = Hsla{0, 0, 0, 1}.blend({0, 0, 1, 0.5f});
    EXPECT_FLOAT_EQ(half.l, 0.5f);
    EXPECT_EQ(half.a, 1.0f);
    // The result keeps the bottom's alpha, whatever the top's is.
    EXPECT_EQ(bottom.blend({0, 0, 1, 0.5f}).a, 0.9f);

    const Hsla blue{2 / 3.0f, 1, 0.5f, 0.5f};
    // Mixing goes through RGB even at the ends, so the expected value makes the same round trip to
    // carry the same rounding.
    EXPECT_EQ(red.mix(blue, 0), rgba_to_hsla(hsla_to_rgba(red)));
    EXPECT_EQ(red.mix(blue, 1), rgba_to_hsla(hsla_to_rgba(blue)));
    // Halfway, each RGB channel and alpha is a plain average: red 1 and 0 give 0.5, alpha 1 and
    // 0.5 give 0.75. The channels are not weighted by alpha.
    Hsla mid = red.mix(blue, 0.5f);
    Rgba mid_rgb = hsla_to_rgba(mid);
    EXPECT_FLOAT_EQ(mid_rgb.r, 0.5f);
    EXPECT_FLOAT_EQ(mid_rgb.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.75f);
}

// Both results are the reverse of float ==, under which 0 equals -0 and NaN differs from itself.
TEST(Color, EqualityIsBitExact)
{
    EXPECT_FALSE(hsla_eq({0, 0, 0, 0}, {-0.0f, 0, 0, 0}));
    float nan = std::nanf("");
    EXPECT_TRUE(hsla_eq({nan, 0, 0, 0}, {nan, 0, 0, 0}));
}

TEST(Color, PackedIntegersAndPixelSwap)
{
    // Red is the highest byte and alpha the lowest: 0x80 is 128, hence 128 / 255.
    Rgba c = rgba_from_u32(0xFF000080);
    EXPECT_EQ(c, (Rgba{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(c.to_u32(), 0xFF000080u);

    std::vector<std::uint8_t> six{1, 2, 3, 4, 5, 6};
    // Six bytes are one and a half pixels. The length is checked before anything is written, so
    // even the first whole pixel stays as it was.
    auto failed = swap_r_and_b(six);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "swap_r_and_b value must be a multiple of 4");
    EXPECT_EQ(six, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

    std::vector<std::uint8_t> eight{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(swap_r_and_b(eight));
    // Bytes 0 and 2 of each group of four trade places; bytes 1 and 3 stay.
    EXPECT_EQ(eight, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    std::vector<std::uint8_t> empty;
    EXPECT_TRUE(swap_r_and_b(empty));
}

TEST(Color, TextForms)
{
    // A channel of 0.5 is 127.5 of 255 and prints as 7f: the fraction is cut off, not rounded up.
    EXPECT_EQ(fmt::format("{}", Rgba{1, 0.5f, 0, 1}), "rgba(0xff7f00ff)");
    // Hue prints in degrees, so 0.5 becomes 180, with saturation and lightness in percent.
    EXPECT_EQ(fmt::format("{}", Hsla{0.5f, 0.25f, 0.125f, 1}), "hsla(180.00, 25.00%, 12.50%, 1.00)");
    EXPECT_EQ(record_form(Hsla{0.5f, 1, 0.25f, 1}), "Hsla { h: 0.5, s: 1, l: 0.25, a: 1 }");
}

TEST(Color, ScaleFromHex)
{
    std::array<std::string_view, 12> texts = {"#000", "#111", "#222", "#333", "#444", "#555",
                                              "#666", "#777", "#888", "#999", "#aaa", "#fff"};
    ColorScale scale = ColorScale::from_hex(texts);
    // Steps count from 1 to 12, so step 2 reads the second text, \"#111\".
    EXPECT_EQ(scale.step(1), (Hsla{0, 0, 0, 1}));
    EXPECT_EQ(scale.step(12), (Hsla{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(scale.step(2).l, 0x11 / 255.0f);
}

// A single bad text among the twelve is enough to end the process instead of returning an error.
TEST(ColorDeathTest, ScaleWithBadTextStopsTheProcess)
{
    std::array<std::string_view, 12> texts = {"#000", "#111", "#222", "#333", "#444", "#555",
                                              "#666", "#777", "#888", "#999", "#aaa", "nope"};
    EXPECT_DEATH(ColorScale::from_hex(texts), "Hex color should be valid");
}
