/*
 * Tests the Linux text system from choosing a face through shaping to rasterising, then the layers
 * above it that wrap text and paint it as sprites. The tests share one system holding the embedded
 * faces, so font ids can be compared wherever they were obtained. font_id() turns a family into an
 * id, layout() shapes a text as a single run of that id, and glyph_params() prepares one glyph for
 * rasterising, where the bounds are asked for first and then passed back in. Some expectations
 * also need fonts installed on the machine, found through fontconfig.
 */
#include <algorithm>
#include <numeric>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "rizu-linux/text_system.hpp"
#include "rizu/text_system/text_system.hpp"

namespace rizu_linux {
namespace {

using rizu::Font;
using rizu::FontId;
using rizu::LineLayoutRun;
using rizu::RenderGlyphParams;
using rizu::ShapedRun;

// One text system for the whole binary: fontconfig start-up is slow.
LinuxTextSystem& text_system()
{
    // The initialiser runs once, on the first call, and adds the embedded faces before the system
    // is returned, so no test can ask for a font ahead of them.
    static std::shared_ptr<LinuxTextSystem> system = [] {
        auto created = LinuxTextSystem::create();
        EXPECT_TRUE(created.has_value());
        std::vector<rizu::FontData> fonts;
        for (const auto& font : embedded_fonts::all())
            fonts.push_back(rizu::FontData::borrowed(font.bytes));
        auto added = (*created)->add_fonts(std::move(fonts));
        EXPECT_TRUE(added.has_value());
        return *created;
    }();
    return *system;
}

FontId font_id(std::string_view family, float weight = 400, rizu::FontStyle style = rizu::FontStyle::Normal)
{
    Font font = rizu::font(rizu::SharedString(family));
    font.weight = {weight};
    font.style = style;
    auto id = text_system().font_id(font);
    EXPECT_TRUE(id.has_value()) << family << ": " << (id ? "" : id.error().to_string());
    // A failed lookup marks the test as failed but does not stop it; the caller carries on with a
    // default id.
    return id.value_or(FontId{});
}

rizu::LineLayout layout(std::string_view text, FontId id, float size = 16)
{
    // The length counts bytes, not characters, so the one run covers the text whatever its
    // encoding needs. The line height of 20 is the value that the line metrics are checked
    // against.
    LineLayoutRun run{text.size(), id, size, 20};
    return text_system().layout_line(text, std::span(&run, 1));
}

TEST(LinuxTextSystem, EmbeddedFamiliesResolveThroughTheirAliases)
{
    // The count is fixed here, so adding or removing an embedded face means changing it too.
    EXPECT_EQ(embedded_fonts::all().size(), 26u);
    const FontId plex = font_id("IBM Plex Sans");
    EXPECT_EQ(text_system().font_metrics(plex).units_per_em, 1000u);
    for (std::string_view alias : {".VovudSans", "Vovud Plex Sans"}) {
        const FontId aliased = font_id(alias);
        // Glyphs are compared instead of ids, so the check holds even if an alias is given an id
        // of its own.
        EXPECT_EQ(layout("Plex", aliased).runs[0].glyphs, layout("Plex", plex).runs[0].glyphs) << alias;
    }
    const FontId mono = font_id(".VovudMono");
    const FontId lilex = font_id("Lilex");
    EXPECT_EQ(layout("->", mono).runs[0].glyphs, layout("->", lilex).runs[0].glyphs);
    // Monospaced: every glyph advances the same.
    auto code = layout("iW.m", lilex).runs[0].glyphs;
    for (const auto& g : code)
        EXPECT_FLOAT_EQ(g.advance, code[0].advance);
    // The result is dropped because font_id() itself reports a family, weight or style that does
    // not resolve.
    font_id("IBM Plex Serif", 300);
    font_id("Lilex", 700, rizu::FontStyle::Italic);
}

TEST(LinuxTextSystem, SameRequestGivesSameIdAndUnknownFamiliesFail)
{
    EXPECT_EQ(font_id("DejaVu Sans"), font_id("DejaVu Sans"));
    // fontconfig offers a substitute for any name; it does not count.
    auto missing = text_system().font_id(rizu::font("No Such Family Anywhere"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_THAT(missing.error().to_string(),
                ::testing::StartsWith("Failed to select font: Font { family: \"No Such Family Anywhere\""));
}

TEST(LinuxTextSystem, SystemUiFontIsFontconfigSansSerif)
{
    const FontId ui = font_id(".SystemUIFont");
    // The name comes from the system itself, so the test does not depend on which sans-serif face
    // this machine prefers.
    const FontId sans = font_id(text_system().system_ui_font_name());
    EXPECT_EQ(layout("Ag", ui).runs[0].glyphs, layout("Ag", sans).runs[0].glyphs);
}

TEST(LinuxTextSystem, UnknownFamilyFallsToTheNextInTheStack)
{
    // The deleter does nothing because the static in text_system() owns the object; an ordinary
    // shared pointer would destroy it when this test ends. The later tests that need a shared
    // pointer do the same.
    auto shared = std::shared_ptr<rizu::PlatformTextSystem>(&text_system(), [](auto*) {});
    rizu::TextSystem::FallbackStack stack{rizu::font("Missing First"), rizu::font("DejaVu Sans")};
    rizu::TextSystem system(shared, stack);
    EXPECT_EQ(system.resolve_font(rizu::font("Missing Request")), font_id("DejaVu Sans"));
}

TEST(LinuxTextSystem, ShapesLatinWithPositionsAndLineMetrics)
{
    const FontId dejavu = font_id("DejaVu Sans");
    auto line = layout("ab", dejavu);
    ASSERT_EQ(line.runs.size(), 1u);
    const ShapedRun& run = line.runs[0];
    ASSERT_EQ(run.glyphs.size(), 2u);
    EXPECT_EQ(run.glyphs[0].index, 0u);
    EXPECT_EQ(run.glyphs[1].index, 1u);
    EXPECT_FLOAT_EQ(run.glyphs[0].position.x, 0);
    // With nothing moving the pair closer or apart, the second glyph starts exactly where the
    // first one's advance ends.
    EXPECT_FLOAT_EQ(run.glyphs[1].position.x, run.glyphs[0].advance);
    EXPECT_EQ(run.utf8_offset, 0u);
    EXPECT_EQ(run.len, 2u);
    EXPECT_EQ(run.font_id, dejavu);
    // DejaVu Sans: ascender 1901, descender -483 of 2048 units.
    EXPECT_NEAR(run.ascent, 1901 * 16 / 2048.0, 0.01);
    // At size 16 the ascent comes to about 14.85 and the descent to 3.77. A run gives its descent
    // as a positive distance, whereas the font metrics checked below keep it negative.
    EXPECT_NEAR(run.descent, 483 * 16 / 2048.0, 0.01);
    EXPECT_FLOAT_EQ(line.width, run.width);
    EXPECT_FLOAT_EQ(line.line_height, 20);

    auto metrics = text_system().font_metrics(dejavu);
    EXPECT_EQ(metrics.units_per_em, 2048u);
    EXPECT_LT(metrics.descent, 0);
    EXPECT_GT(text_system().font_metrics(font_id("IBM Plex Sans")).x_height, 0);
    // A known font answers with glyph 0 for a character it lacks; an empty answer is kept for an
    // unknown font id.
    EXPECT_EQ(text_system().glyph_for_char(dejavu, U'\u4E2D'), 0u) << "a character the face lacks is glyph 0";
    EXPECT_NE(text_system().glyph_for_char(dejavu, U'a'), 0u);
    // No text and no font runs both give a line without runs, so callers must not reach for the
    // first run unchecked.
    EXPECT_TRUE(layout("", dejavu).runs.empty());
    EXPECT_TRUE(text_system().layout_line("x", {}).runs.empty());
}

TEST(LinuxTextSystem, CjkAndEmojiGetRunsOfTheirOwn)
{
    const FontId dejavu = font_id("DejaVu Sans");
    // The literal is split before the b because a hex escape takes in all hex digits that follow,
    // and b is one. By bytes, a is at 0, the Chinese character at 1 to 3, the emoji at 4 to 7 and
    // b at 8.
    const std::string text = "a\xe4\xb8\xad\xf0\x9f\x98\x80" "b"; // a 中 😀 b
    auto line = layout(text, dejavu);
    ASSERT_EQ(line.runs.size(), 4u);
    EXPECT_EQ(line.runs[0].font_id, dejavu);
    EXPECT_NE(line.runs[1].font_id, dejavu);
    EXPECT_NE(line.runs[2].font_id, dejavu);
    // Two different fallback faces are needed, so the neighbouring characters cannot share one
    // run.
    EXPECT_NE(line.runs[1].font_id, line.runs[2].font_id);
    EXPECT_EQ(line.runs[3].font_id, dejavu);
    EXPECT_EQ(line.runs[1].utf8_offset, 1u);
    EXPECT_EQ(line.runs[1].len, 3u);
    EXPECT_EQ(line.runs[2].glyphs[0].index, 4u) << "an astral character's index is its first byte";
    EXPECT_TRUE(line.runs[2].glyphs[0].is_emoji);
    EXPECT_FALSE(line.runs[1].glyphs[0].is_emoji);
    EXPECT_FALSE(line.runs[0].glyphs[0].is_emoji);
    for (std::size_t i = 0; i < line.runs.size(); ++i)
        EXPECT_EQ(line.runs[i].index, i);
    // Pen positions carry on across runs.
    EXPECT_FLOAT_EQ(line.runs[3].x, line.runs[0].width + line.runs[1].width + line.runs[2].width);

    // A text presentation selector keeps a face that has the character.
    auto text_style = layout("\xf0\x9f\x98\x80\xef\xb8\x8e", dejavu);
    ASSERT_EQ(text_style.runs.size(), 1u);
    EXPECT_EQ(text_style.runs[0].font_id, dejavu);
    EXPECT_FALSE(text_style.runs[0].glyphs[0].is_emoji);
}

TEST(LinuxTextSystem, CombiningMarksShareTheirByteIndex)
{
    auto line = layout("q\xcc\x81\xcc\xa3x", font_id("DejaVu Sans")); // q + acute + dot below, x
    ASSERT_EQ(line.runs.size(), 1u);
    const auto& glyphs = line.runs[0].glyphs;
    // A face may draw the letter and its marks as one glyph or as several, so just the lower limit
    // is fixed: something for the cluster and one glyph for x.
    ASSERT_GE(glyphs.size(), 2u);
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i)
        EXPECT_EQ(glyphs[i].index, 0u);
    // One byte for q and two for each mark put x at byte 5.
    EXPECT_EQ(glyphs.back().index, 5u);
}

TEST(LinuxTextSystem, RequestFallbacksComeBeforeTheSystemsChoice)
{
    // The embedded Lilex carries Latin only; Cyrillic falls back.
    const std::string zhe = "\xd0\xb6";
    auto system_choice = layout(zhe, font_id("Lilex"));
    ASSERT_EQ(system_choice.runs.size(), 1u);
    EXPECT_NE(system_choice.runs[0].font_id, font_id("Lilex"));

    Font with_fallbacks = rizu::font("Lilex");
    // The named family has to differ from the face the system picks by itself, or the ids compared
    // below would be equal.
    with_fallbacks.fallbacks = rizu::FontFallbacks({"WenQuanYi Micro Hei"});
    auto chosen = layout(zhe, *text_system().font_id(with_fallbacks));
    ASSERT_EQ(chosen.runs.size(), 1u);
    EXPECT_NE(chosen.runs[0].font_id, system_choice.runs[0].font_id);
    EXPECT_EQ(chosen.runs[0].glyphs, layout(zhe, font_id("WenQuanYi Micro Hei")).runs[0].glyphs);
}

TEST(LinuxTextSystem, DesignMetricsOfAGlyph)
{
    const FontId dejavu = font_id("DejaVu Sans");
    const auto glyph = *text_system().glyph_for_char(dejavu, U'a');
    auto advance = text_system().advance(dejavu, glyph);
    ASSERT_TRUE(advance.has_value());
    // Design metrics are in font units and do not depend on a size: 1255 of 2048 units would be
    // about 9.8 pixels at size 16.
    EXPECT_EQ(advance->width, 1255);
    auto bounds = text_system().typographic_bounds(dejavu, glyph);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GT(bounds->size.width, 0);
    EXPECT_LT(bounds->size.width, 1255);
    EXPECT_LE(bounds->origin.y, 0) << "the bowl of a reaches the baseline";
}

TEST(LinuxTextSystem, LigatureFeatureCanBeTurnedOff)
{
    Font plain = rizu::font("DejaVu Sans");
    Font no_liga = plain;
    // Features belong to the font request and reach shaping through its id, as layout() is given
    // nothing else about the font. The value 0 turns the ligature off, so "fi" stays two glyphs.
    no_liga.features = rizu::FontFeatures({{"liga", 0}});
    auto with = layout("fi", *text_system().font_id(plain));
    auto without = layout("fi", *text_system().font_id(no_liga));
    EXPECT_EQ(with.runs[0].glyphs.size(), 1u);
    EXPECT_EQ(without.runs[0].glyphs.size(), 2u);
}

TEST(LinuxTextSystem, EachRunKeepsItsOwnSize)
{
    const FontId dejavu = font_id("DejaVu Sans");
    // Each run covers one byte, and the same face at two sizes still gives two runs.
    LineLayoutRun runs[] = {{1, dejavu, 16, 20}, {1, dejavu, 32, 40}};
    auto line = text_system().layout_line("ab", runs);
    ASSERT_EQ(line.runs.size(), 2u);
    EXPECT_FLOAT_EQ(line.runs[1].font_size, 32);
    EXPECT_FLOAT_EQ(line.runs[1].line_height, 20) << "line metrics are the first run's";
    // The second size is double the first; asking for 1.5 times leaves room for a and b having
    // different widths.
    EXPECT_GT(line.runs[1].width, line.runs[0].width * 1.5f);
}

TEST(LinuxTextSystem, AllFontNamesListInstalledThenAdded)
{
    auto names = text_system().all_font_names();
    EXPECT_THAT(names, ::testing::Contains("DejaVu Sans"));
    // Added faces follow the installed ones in the order they were added, so this rests on the
    // last embedded face being of this family.
    EXPECT_EQ(names.back(), "Lilex");
    // A lower limit is used so that an installed copy of the family, listed as well, does no harm.
    EXPECT_GE(std::count(names.begin(), names.end(), "IBM Plex Sans"), 14) << "one per added face";
}

// Gives a glyph at scale 1 with no subpixel shift, neither emoji nor subpixel mask; tests change
// single fields from there. The font id must be known, since the glyph lookup is dereferenced
// unchecked.
RenderGlyphParams glyph_params(FontId id, char32_t ch, float size = 16)
{
    return {id, *text_system().glyph_for_char(id, ch), size, 1, 0, 0, false, false};
}

// Finds the mean column of the ink, weighted by coverage, in quarter pixels and cut to a whole
// number. Equal ink in columns 2 and 3 gives (2 + 3) * 4 / 2 = 10, which is 2.5 pixels. The
// bounds' origin is added so that bitmaps with different left edges can be compared. It expects
// one byte per pixel, and answers 0 when there is no ink.
int column_centroid_x4(const rizu::RasterizedGlyph& glyph, rizu::Bounds<rizu::DevicePixels> bounds)
{
    long weighted = 0, total = 0;
    const int w = glyph.size.width.value;
    for (std::size_t i = 0; i < glyph.bytes.size(); ++i) {
        weighted += static_cast<long>(glyph.bytes[i]) * (static_cast<int>(i % w) + bounds.origin.x.value);
        total += glyph.bytes[i];
    }
    return total ? static_cast<int>(weighted * 4 / total) : 0;
}

TEST(LinuxTextSystem, RasterisesCoverageWithinSaneBounds)
{
    const FontId dejavu = font_id("DejaVu Sans");
    auto params = glyph_params(dejavu, U'A');
    auto bounds = text_system().glyph_raster_bounds(params);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GE(bounds->size.width.value, 8);
    EXPECT_LE(bounds->size.width.value, 14);
    EXPECT_GE(bounds->size.height.value, 10);
    EXPECT_LE(bounds->size.height.value, 14);
    // Raster bounds count y downwards from the baseline, so a glyph standing on it has a negative
    // origin.
    EXPECT_LT(bounds->origin.y.value, -9) << "the top lies above the baseline";
    auto glyph = text_system().rasterize_glyph(params, *bounds);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->bytes.size(), static_cast<std::size_t>(bounds->size.width.value * bounds->size.height.value));
    EXPECT_EQ(*std::max_element(glyph->bytes.begin(), glyph->bytes.end()), 255);
    EXPECT_EQ(*std::min_element(glyph->bytes.begin(), glyph->bytes.end()), 0);

    // Two quarter pixels to the right moves the ink by about half a pixel.
    auto shifted_params = params;
    shifted_params.subpixel_variant_x = 2;
    auto shifted_bounds = *text_system().glyph_raster_bounds(shifted_params);
    auto shifted = *text_system().rasterize_glyph(shifted_params, shifted_bounds);
    // Half a pixel is 2 in quarter pixels; 1 to 3 allows for the rounding in each centroid.
    const int moved = column_centroid_x4(shifted, shifted_bounds) - column_centroid_x4(*glyph, *bounds);
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 3);
}

TEST(LinuxTextSystem, GlyphWithoutInkHasEmptyBounds)
{
    auto params = glyph_params(font_id("DejaVu Sans"), U' ');
    auto bounds = text_system().glyph_raster_bounds(params);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->size.width.value, 0);
    auto glyph = text_system().rasterize_glyph(params, *bounds);
    // Asking for the bounds of a blank glyph succeeds, but rasterising it is an error, so callers
    // should look at the size first.
    ASSERT_FALSE(glyph.has_value());
    EXPECT_EQ(glyph.error().to_string(), "glyph bounds are empty");
}

TEST(LinuxTextSystem, SubpixelMasksHaveFourBytesPerPixel)
{
    auto params = glyph_params(font_id("DejaVu Sans"), U'W');
    params.subpixel = true;
    auto bounds = *text_system().glyph_raster_bounds(params);
    auto glyph = *text_system().rasterize_glyph(params, bounds);
    ASSERT_EQ(glyph.bytes.size(), static_cast<std::size_t>(bounds.size.width.value * bounds.size.height.value * 4));
    bool channels_differ = false;
    for (std::size_t i = 0; i < glyph.bytes.size(); i += 4) {
        // The fourth byte carries no coverage in this format, unlike the emoji format, where it is
        // alpha.
        EXPECT_EQ(glyph.bytes[i + 3], 0);
        // Equal first and third bytes throughout would mean a plain grey mask spread over the
        // channels.
        channels_differ |= glyph.bytes[i] != glyph.bytes[i + 2];
    }
    EXPECT_TRUE(channels_differ);
}

TEST(LinuxTextSystem, EmojiRasteriseAsStraightAlphaColour)
{
    auto line = layout("\xf0\x9f\x98\x80", font_id("DejaVu Sans"), 20);
    ASSERT_EQ(line.runs.size(), 1u);
    const auto& g = line.runs[0].glyphs[0];
    // Size 20 at scale 2 asks for about 40 device pixels, and the limits below leave room for the
    // emoji face's own proportions.
    RenderGlyphParams params{line.runs[0].font_id, g.id, 20, 2, 0, 0, true, false};
    auto bounds = text_system().glyph_raster_bounds(params);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GE(bounds->size.width.value, 36);
    EXPECT_LE(bounds->size.width.value, 56);
    EXPECT_GE(bounds->size.height.value, 36);
    auto glyph = text_system().rasterize_glyph(params, *bounds);
    ASSERT_TRUE(glyph.has_value());
    ASSERT_EQ(glyph->bytes.size(), static_cast<std::size_t>(bounds->size.width.value * bounds->size.height.value * 4));
    // The centre of the face is opaque yellow: red and green high, blue low.
    const int w = bounds->size.width.value, h = bounds->size.height.value;
    // Middle row times width plus middle column gives the pixel, and four bytes each give its
    // offset. The bytes run blue, green, red, alpha, so index 2 is red and index 0 is blue.
    const std::uint8_t* centre = &glyph->bytes[(static_cast<std::size_t>(h / 2) * w + w / 2) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[2], 180);
    EXPECT_LT(centre[0], 120);
    EXPECT_EQ(glyph->bytes[3], 0) << "the corner is transparent";
}

TEST(LinuxTextSystem, EmojiFlagOnAPlainGlyphGivesBlackCoverage)
{
    auto params = glyph_params(font_id("DejaVu Sans"), U'O');
    // The flag decides the format, not the face: an ordinary outline also comes back with four
    // bytes per pixel, its coverage in alpha and its colour bytes zero.
    params.is_emoji = true;
    auto bounds = *text_system().glyph_raster_bounds(params);
    auto glyph = *text_system().rasterize_glyph(params, bounds);
    ASSERT_EQ(glyph.bytes.size(), static_cast<std::size_t>(bounds.size.width.value * bounds.size.height.value * 4));
    int max_alpha = 0;
    for (std::size_t i = 0; i < glyph.bytes.size(); i += 4) {
        EXPECT_EQ(glyph.bytes[i] | glyph.bytes[i + 1] | glyph.bytes[i + 2], 0);
        max_alpha = std::max<int>(max_alpha, glyph.bytes[i + 3]);
    }
    EXPECT_EQ(max_alpha, 255);
}

TEST(LinuxTextSystem, UnknownFontIdsAndBadBytesAreHandled)
{
    // Six bytes: a, a byte that is never valid, a lead byte cut off by b, and two bytes of an
    // unfinished three-byte character. The length must still count them all.
    auto invalid = layout("a\xff\xc3" "b\xe2\x82", font_id("DejaVu Sans"));
    ASSERT_FALSE(invalid.runs.empty());
    EXPECT_EQ(invalid.len, 6u);
    // Kept outside both loops, so the indices must not step back from one run to the next either.
    std::size_t previous = 0;
    for (const auto& run : invalid.runs) {
        for (const auto& glyph : run.glyphs) {
            EXPECT_GE(glyph.index, previous);
            EXPECT_LT(glyph.index, 6u);
            previous = glyph.index;
        }
    }

    FontId bogus{999999};
    // The queries report an unknown id in their own ways: no runs, an error, an empty optional or
    // zeroed metrics.
    EXPECT_TRUE(text_system().layout_line("x", std::vector<LineLayoutRun>{{1, bogus, 16, 20}}).runs.empty());
    EXPECT_FALSE(text_system().glyph_raster_bounds({bogus, 1, 16, 1, 0, 0, false, false}).has_value());
    EXPECT_FALSE(text_system().advance(bogus, 1).has_value());
    EXPECT_EQ(text_system().glyph_for_char(bogus, U'a'), std::nullopt);
    EXPECT_EQ(text_system().font_metrics(bogus).units_per_em, 0u);
}

} // namespace
} // namespace rizu_linux

#include "rizu/text_system/text_shaper.hpp"

namespace rizu_linux {
namespace {

TEST(LinuxTextSystem, WrappedMixedTextCoversEveryByteOnce)
{
    auto shared = std::shared_ptr<rizu::PlatformTextSystem>(&text_system(), [](auto*) {});
    auto system = std::make_shared<rizu::TextSystem>(shared, rizu::TextSystem::default_fallback_stack());
    rizu::WindowTextSystem window(system);
    const rizu::SharedString text(
        "Wrapping mixed text: \xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6\xe6\xb5\x8b\xe8\xaf\x95 with emoji "
        "\xf0\x9f\x98\x80\xf0\x9f\x8e\x89 and a verylongwordthatcannotbreakanywhere in it, q\xcc\x81 too.\nSecond.");
    const std::vector<rizu::LineRun> runs{{text.size(), font_id("IBM Plex Sans"), rizu::px(16), rizu::px(24),
                                           rizu::Hsla::black(), std::nullopt, std::nullopt, std::nullopt}};
    // The narrow widths force breaks inside the long word, while 400 lets any single word fit on a
    // row.
    for (float width : {40.0f, 90.0f, 160.0f, 400.0f}) {
        auto boxes = rizu::TextShaper::shape_paragraphs(window, text, runs,
                                                        {.wrap_width = rizu::px(width), .line_height = rizu::px(24)});
        // The newline separates two paragraphs, and each becomes a box whose offsets start again
        // at 0.
        ASSERT_EQ(boxes.size(), 2u);
        for (const auto& box : boxes) {
            std::size_t next = 0;
            for (const auto& segment : box.state->segments()) {
                // A segment has to begin where the one before it ended, so a byte lost or taken
                // twice at a wrap shows up here.
                EXPECT_EQ(segment.utf8_ix, next) << width;
                EXPECT_GE(segment.width.value, 0) << width;
                if (width >= 400) { // wider than any word: every segment fits
                    EXPECT_LE(segment.width.value, width);
                }
                next = segment.utf8_ix + segment.len;
            }
            EXPECT_EQ(next, box.state->len()) << width;
            // Height grows by one line height per segment, so three rows make 72.
            EXPECT_EQ(box.state->size().height.value, 24.0f * box.state->segments().size());
        }
    }
}

// A long wrapped text leaves unshaped, for the painter, only the rows that
// surely fit: in a code font a row's width is known from its bytes, in a
// proportional one it is not. Either way it measures as when shaped whole.
TEST(LinuxTextSystem, ALongWrappedCodeTextLeavesOnlyRowsThatFitUnshaped)
{
    auto shared = std::shared_ptr<rizu::PlatformTextSystem>(&text_system(), [](auto*) {});
    rizu::WindowTextSystem window(std::make_shared<rizu::TextSystem>(shared, rizu::TextSystem::default_fallback_stack()));
    std::string code;
    for (int i = 0; code.size() < 12 * 1024; ++i) {
        // A row has 36 bytes plus the digits of i twice, so 40 for i = 12. Rows where i % 5 is 1
        // gain up to six more, as with i = 6, which varies the lengths that fit.
        code += fmt::format("    auto value_{0} = compute(\"text\", {0});", i);
        // Every fifth row runs past the width; the others fit, at several lengths.
        code += i % 5 == 0 ? " // and a remark long enough to wrap once it is drawn at the width\n"
                : i % 5 == 1 ? std::string(i % 7, 'x') + "\n"
                             : "\n";
    }
    const rizu::SharedString text(code);
    const float width = 400;
    for (const char* family : {"Lilex", "IBM Plex Sans"}) {
        const std::vector<rizu::LineRun> runs{{text.size(), font_id(family), rizu::px(13), rizu::px(20),
                                               rizu::Hsla::black(), std::nullopt, std::nullopt, std::nullopt}};
        const auto whole = rizu::TextShaper::shape_paragraphs(
            window, text, runs, {.wrap_width = rizu::px(width), .line_height = rizu::px(20)});
        // The same text and width as above, but rows may be left for the painter to shape; the
        // first result is the measure for this one.
        const auto left = rizu::TextShaper::shape_paragraphs(
            window, text, runs, {.wrap_width = rizu::px(width), .line_height = rizu::px(20), .shape_when_shown = true});
        ASSERT_EQ(left.size(), whole.size());
        std::size_t unshaped = 0, wrapped = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const auto& shaped = *whole[i].state;
            const auto& row = *left[i].state;
            EXPECT_EQ(row.size().height, shaped.size().height) << family << ", row " << i;
            // A width worked out from a byte count may differ slightly in rounding from one added
            // up over shaped glyphs.
            EXPECT_NEAR(row.size().width.value, shaped.size().width.value, 0.05) << family << ", row " << i;
            wrapped += shaped.segments().size() > 1;
            if (row.is_unshaped()) {
                ++unshaped;
                // A row may be left unshaped only if shaping it whole gives a single segment;
                // otherwise its height would change once it is drawn.
                EXPECT_EQ(shaped.segments().size(), 1u) << family << ", row " << i;
            }
        }
        // About a fifth of the rows carry the long remark, so this limit makes sure that wrapping
        // really took place.
        EXPECT_GT(wrapped, whole.size() / 10) << family;
        // Roughly four fifths of the rows fit, so three quarters leaves a little room in the code
        // font. In the proportional font the byte count says nothing certain about the width, so
        // no row may be left.
        if (std::string_view(family) == "Lilex")
            EXPECT_GE(unshaped, whole.size() * 3 / 4);
        else
            EXPECT_EQ(unshaped, 0u) << "a proportional font's rows are shaped";
        window.line_box_cache().finish_frame();
    }
}

} // namespace
} // namespace rizu_linux

#include "rizu/line/scene_glyph_painter.hpp"
#include "rizu/scene.hpp"

namespace rizu_linux {
namespace {

TEST(LinuxTextSystem, PaintsALineAsSprites)
{
    auto shared = std::shared_ptr<rizu::PlatformTextSystem>(&text_system(), [](auto*) {});
    auto system = std::make_shared<rizu::TextSystem>(shared, rizu::TextSystem::default_fallback_stack());
    rizu::WindowTextSystem window(system);
    const rizu::SharedString text("Hello \xf0\x9f\x98\x80");
    const std::vector<rizu::LineRun> runs{{text.size(), font_id("IBM Plex Sans"), rizu::px(16), rizu::px(24),
                                           rizu::Hsla::black(), std::nullopt, std::nullopt, std::nullopt}};
    auto boxes = rizu::TextShaper::shape_paragraphs(window, text, runs, {.line_height = rizu::px(24)});

    rizu::Scene scene;
    rizu::PaintContext cx(scene, {rizu::px(400), rizu::px(100)}, 1.5f);
    std::size_t rasterised_bytes = 0;
    // The callback takes the place of a sprite atlas: it builds the glyph at once, counts its
    // bytes and hands back a blank tile, so painting can be tested without a graphics device.
    rizu::SceneGlyphPainter painter(
        *system, cx, [&](const RenderGlyphParams&, const std::function<xstd::Result<rizu::RasterizedGlyph>()>& build)
                         -> xstd::Result<std::optional<rizu::AtlasTile>> {
            auto glyph = XSTD_TRY(build());
            rasterised_bytes += glyph.bytes.size();
            return rizu::AtlasTile{};
        });
    ASSERT_TRUE(rizu::paint_line_box(boxes[0], {.origin = {rizu::px(10), rizu::px(10)}, .available_width = rizu::px(400)},
                                     window, cx, painter)
                    .has_value());
    // Sprites are counted per glyph placed, so the two l's count twice and "Hello" makes five. The
    // emoji goes to the coloured list instead.
    EXPECT_EQ(scene.monochrome_sprites().size(), 5u) << "the space has no ink";
    ASSERT_EQ(scene.polychrome_sprites().size(), 1u);
    EXPECT_GT(rasterised_bytes, 0u);
    for (const auto& sprite : scene.monochrome_sprites()) {
        // Glyphs sit within the line: 10 + 24 logical pixels, at scale 1.5.
        EXPECT_GE(sprite.bounds.origin.y.value, 15 - 1);
        // In device pixels the line runs from 10 * 1.5 = 15 to 34 * 1.5 = 51; one pixel of slack
        // at each end covers rounding to whole pixels.
        EXPECT_LE(sprite.bounds.origin.y.value + sprite.bounds.size.height.value, (10 + 24) * 1.5f + 1);
    }
}

} // namespace
} // namespace rizu_linux
