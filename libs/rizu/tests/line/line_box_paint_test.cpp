/*
 * Shapes text with a test text system whose metrics are simple round numbers, paints the resulting
 * line boxes and compares what came out. Glyphs go to a recorder, while underlines, strikethroughs
 * and backgrounds land in a scene, so each test reads one or both. The shaped boxes are not tied
 * to a position: origin, width and alignment arrive with the paint call, and one box can be
 * painted several times. The last part maps points to byte offsets and back over a list of
 * paragraphs.
 */
#include <gtest/gtest.h>

#include "rizu/line/line_box_paint.hpp"
#include "rizu/scene.hpp"
#include "rizu/text_system/text_shaper.hpp"
#include "rizu-test/test_text_system.hpp"

namespace rizu {
namespace {

using rizu_test::TestTextSystem;

struct PaintedGlyph {
    Point<Pixels> origin;
    GlyphId id;
    Hsla color;
    bool emoji;
};

// Stands in for the real glyph output and keeps the glyphs in paint order. Both methods report
// success, so a failed paint in these tests comes from somewhere else.
class RecordingGlyphs : public GlyphPainter {
public:
    std::vector<PaintedGlyph> painted;
    xstd::Result<void> paint_glyph(Point<Pixels> origin, FontId, GlyphId id, Pixels, Hsla color) override
    {
        painted.push_back({origin, id, color, false});
        return {};
    }
    xstd::Result<void> paint_emoji(Point<Pixels> origin, FontId, GlyphId id, Pixels) override
    {
        // An emoji arrives without a colour, so a default one is stored and only the flag tells
        // the two paths apart.
        painted.push_back({origin, id, {}, true});
        return {};
    }
    // Turns glyph ids straight back into text, which works because the test fonts use the code
    // point as the glyph id.
    std::u32string text() const
    {
        std::u32string out;
        for (const auto& g : painted)
            out += static_cast<char32_t>(g.id);
        return out;
    }
};

const Hsla kRed{0, 1, 0.5f, 1};

// Members are initialised in the order of declaration: the text system needs the platform and the
// paint context needs the scene, so neither pair may be swapped.
struct Painter {
    std::shared_ptr<TestTextSystem> platform = std::make_shared<TestTextSystem>();
    WindowTextSystem text_system{std::make_shared<TextSystem>(platform, TextSystem::default_fallback_stack())};
    Scene scene;
    PaintContext cx{scene, {px(1000), px(1000)}, 1.0f};
    RecordingGlyphs glyphs;

    // The run lengths count UTF-8 bytes and in each call here add up to the whole text, newline
    // included. Without a wrap width the text stays on one row per paragraph.
    LineBoxes shape(std::string_view text, std::vector<LineRun> runs, std::optional<Pixels> wrap = std::nullopt)
    {
        return TextShaper::shape_paragraphs(text_system, SharedString(text), runs,
                                            {.wrap_width = wrap, .line_height = px(20)});
    }
    void paint(const LineBox& box, LineBoxPaintParams params)
    {
        // A fatal assertion leaves only this helper, so the calling test still runs on after a
        // failed paint.
        ASSERT_TRUE(paint_line_box(box, params, text_system, cx, glyphs).has_value());
    }
};

LineRun run(std::size_t len, Hsla color = kRed)
{
    return LineRun{len, FontId{0}, px(16), px(20), color, std::nullopt, std::nullopt, std::nullopt};
}

TEST(LineBoxPaint, PlacesGlyphsOnTheBaselineWithAlignment)
{
    Painter p;
    auto boxes = p.shape("aaaaaaaaaaaaaaaa", {run(16)}); // 160 wide
    struct Case {
        TextAlign align;
        float first_x;
    };
    // The text leaves 200 - 160 = 40 free: none of it goes before the text on the left, half when
    // centred and all of it on the right.
    for (Case c : {Case{TextAlign::Left, 0}, Case{TextAlign::Center, 20}, Case{TextAlign::Right, 40}}) {
        // The recorder appends, so without this the second pass would count 32 glyphs.
        p.glyphs.painted.clear();
        p.paint(boxes[0], {.origin = {px(0), px(100)}, .available_width = px(200), .align = c.align});
        ASSERT_EQ(p.glyphs.painted.size(), 16u);
        EXPECT_EQ(p.glyphs.painted[0].origin.x, px(c.first_x));
        // baseline = ascent + (line height - ascent - descent) / 2 = 8 + 5
        EXPECT_EQ(p.glyphs.painted[0].origin.y, px(113));
        EXPECT_EQ(p.glyphs.painted[0].color, kRed);
    }
}

TEST(LineBoxPaint, DrawsDecorationsInTheRunColour)
{
    Painter p;
    LineRun underlined = run(5);
    underlined.underline = UnderlineStyle{px(1), std::nullopt, false};
    underlined.background_color = Hsla::white();
    LineRun wavy = run(6, Hsla::black());
    wavy.underline = UnderlineStyle{px(1), Hsla::white(), true};
    wavy.strikethrough = StrikethroughStyle{px(2), std::nullopt};
    auto boxes = p.shape("hello world", {underlined, wavy});
    p.paint(boxes[0], {.available_width = px(500)});

    const auto& underlines = p.scene.underlines();
    // A strikethrough is stored among the underlines, hence three entries for two underlines and
    // one strikethrough.
    ASSERT_EQ(underlines.size(), 3u);
    const Underline* plain = nullptr;
    const Underline* waved = nullptr;
    const Underline* struck = nullptr;
    for (const auto& u : underlines) {
        // The wavy flag is tested first because thickness alone separates only the other two: 1
        // for the plain underline, 2 for the strikethrough.
        if (u.wavy)
            waved = &u;
        else if (u.thickness == 1)
            plain = &u;
        else
            struck = &u;
    }
    // With exactly three entries, all pointers being set means that each kind occurred once. The
    // pointers refer into the scene's list, so nothing may be painted while they are in use.
    ASSERT_TRUE(plain && waved && struck);
    EXPECT_EQ(plain->color, kRed) << "an underline without colour takes the text colour";
    EXPECT_EQ(plain->bounds.origin.x.value, 0);
    EXPECT_EQ(plain->bounds.size.width.value, 50);
    // The underline hangs below the baseline at 13 by 0.618 of the descent 2, about 14.24.
    EXPECT_NEAR(plain->bounds.origin.y.value, 13 + 2 * 0.618f, 1e-4);
    EXPECT_EQ(waved->thickness, 3) << "a wavy underline is three times as thick";
    EXPECT_EQ(waved->color, Hsla::white());
    EXPECT_EQ(waved->bounds.origin.x.value, 50);
    EXPECT_EQ(waved->bounds.size.width.value, 60);
    EXPECT_EQ(struck->color, Hsla::black());
    // The strikethrough sits at 8.5, above the baseline, and takes the black of its run because it
    // has no colour of its own.
    EXPECT_NEAR(struck->bounds.origin.y.value, (4 + 13) * 0.5f, 1e-4);
    // Only the first run has a background; its quad is five glyphs wide and as high as the line,
    // not as the glyphs.
    ASSERT_EQ(p.scene.quads().size(), 1u);
    EXPECT_EQ(p.scene.quads()[0].bounds.size.width.value, 50);
    EXPECT_EQ(p.scene.quads()[0].bounds.size.height.value, 20);
}

TEST(LineBoxPaint, EllipsisReplacesWhatDoesNotFit)
{
    Painter p;
    auto boxes = p.shape("hello world", {run(11)}); // 110 wide
    p.paint(boxes[0], {.available_width = px(60), .ellipsis = TextOverflow::truncate("\u2026")});
    // The ellipsis takes 10 of the 60, which leaves 50 for five glyphs, and it follows them at x =
    // 50.
    EXPECT_EQ(p.glyphs.text(), U"hello\u2026");
    EXPECT_EQ(p.glyphs.painted.back().origin.x, px(50));

    p.glyphs.painted.clear();
    // A width of exactly 110 counts as fitting, so the limit itself does not trigger the
    // truncation.
    p.paint(boxes[0], {.available_width = px(110), .ellipsis = TextOverflow::truncate_start("\u2026")});
    EXPECT_EQ(p.glyphs.text(), U"hello world") << "no ellipsis when the segment fits";
}

TEST(LineBoxPaint, SegmentRangeKeepsTheHeightOfSkippedSegments)
{
    Painter p;
    auto boxes = p.shape("hello world", {run(11)}, px(90));
    ASSERT_EQ(boxes[0].state->segments().size(), 2u);
    // The wrap gives "hello " and "world". Only segment 1 is painted, yet it keeps its second row:
    // 20 for the skipped row plus the baseline at 13.
    p.paint(boxes[0], {.available_width = px(90), .segment_range = SegmentRange{1, 2}});
    EXPECT_EQ(p.glyphs.text(), U"world");
    EXPECT_EQ(p.glyphs.painted[0].origin, point(px(0), px(20 + 13)));
}

TEST(LineBoxPaint, EmojiGoThroughThePolychromePath)
{
    Painter p;
    // The emoji takes four bytes in UTF-8, so the run is 5 long although only two glyphs come out.
    auto boxes = p.shape("a\xf0\x9f\x98\x80", {run(5)});
    p.paint(boxes[0], {.available_width = px(100)});
    ASSERT_EQ(p.glyphs.painted.size(), 2u);
    EXPECT_FALSE(p.glyphs.painted[0].emoji);
    EXPECT_TRUE(p.glyphs.painted[1].emoji);
}

TEST(LineBoxPaint, SkipsGlyphsOutsideTheContentMask)
{
    Painter p;
    auto boxes = p.shape("abcdef", {run(6)});
    p.cx.push_content_mask(ContentMask<Pixels>::covering({{px(0), px(0)}, {px(25), px(100)}}));
    p.paint(boxes[0], {.available_width = px(100)});
    // The glyph "c" covers 20 to 30 and is cut by the mask edge at 25, but still painted; "d"
    // starts at 30 and is dropped.
    EXPECT_EQ(p.glyphs.text(), U"abc");
}

// A long wrapped line paints the rows the mask shows and no others, each
// glyph on its own row.
TEST(LineBoxPaint, PaintsOnlyTheRowsInsideTheContentMask)
{
    Painter p;
    // Rows of "abcdefghi " (ten glyphs, 100 wide) wrapped at 100, in one
    // paragraph short enough to be shaped whole.
    std::string text;
    for (int i = 0; i < 1600; ++i)
        text += "abcdefghi ";
    auto boxes = p.shape(text, {run(text.size())}, px(100));
    ASSERT_EQ(boxes[0].state->segments().size(), 1600u);
    // Rows 500 to 502 of the box placed at y = -10,000 meet [0, 50).
    p.cx.push_content_mask(ContentMask<Pixels>::covering({{px(0), px(0)}, {px(100), px(50)}}));
    p.paint(boxes[0], {.origin = {px(0), px(-10000)}, .available_width = px(100)});
    ASSERT_EQ(p.glyphs.painted.size(), 30u);
    EXPECT_EQ(p.glyphs.text(), U"abcdefghi abcdefghi abcdefghi ");
    for (std::size_t i = 0; i < p.glyphs.painted.size(); ++i) {
        const auto& g = p.glyphs.painted[i];
        EXPECT_EQ(g.origin.x, px(static_cast<float>(10 * (i % 10))));
        // The column is i % 10 and the row i / 10, so glyph 23 lies at (30, 53). That baseline is
        // below the mask edge at 50: what counts is that the row from 40 to 60 meets the mask.
        EXPECT_EQ(g.origin.y, px(static_cast<float>(20 * (i / 10)) + 13));
    }
}

TEST(LineBoxPaint, RoundsGlyphsToQuarterDevicePixels)
{
    struct Case {
        float x;
        float scale;
        int device_x;
        int variant;
    };
    // In quarter pixels, 10.3 * 2 = 20.6 becomes 20.5, which is pixel 20 and variant 2. The tie
    // 1.125 goes up to 1.25, and 2.9 rounds to 3.0, so the carry must reach the whole pixel and
    // leave variant 0.
    for (Case c : {Case{10.3f, 2, 20, 2}, Case{0, 1, 0, 0}, Case{1.125f, 1, 1, 1}, Case{2.9f, 1, 3, 0}}) {
        auto placed = place_glyph({px(c.x), px(3.4f)}, c.scale);
        EXPECT_EQ(placed.origin.x.value, c.device_x) << c.x;
        EXPECT_EQ(placed.subpixel_variant_x, c.variant) << c.x;
    }
    // Vertically there are no quarter steps: 3.4 * 2 = 6.8 rounds to the whole pixel 7.
    EXPECT_EQ(place_glyph({px(0), px(3.4f)}, 2).origin.y.value, 7);
}

} // namespace
} // namespace rizu

#include "rizu/line/line_box_hit_test.hpp"

namespace rizu {
namespace {

TEST(LineBoxHitTest, WalksParagraphsWithTheirOffsets)
{
    Painter p;
    // "hello world" wraps into two segments of 20; "ab" is one more paragraph.
    auto boxes = p.shape("hello world\nab", {run(14)}, px(90));
    ASSERT_EQ(boxes.size(), 2u);
    // Returns an offset into the whole text, not into the paragraph that was hit. At (15, 25) the
    // second row starts at byte 6 and x = 15 falls in its second glyph, giving 7.
    const auto at = [&](float x, float y) {
        return utf8_ix_for_position(boxes, point(px(x), px(y)), px(90), TextAlign::Left);
    };
    EXPECT_EQ(at(15, 5), 1u);
    EXPECT_EQ(at(15, 25), 7u);
    EXPECT_EQ(at(15, 45), 13u) << "second paragraph, offset 12";
    // Far to the right of the text the answer is the end of that row, here the end of the text.
    EXPECT_EQ(at(500, 45), 14u);
    EXPECT_EQ(at(15, 65), std::nullopt) << "below the last segment";

    // The flag matters at a soft wrap, where one offset has two places: byte 6 is the end of the
    // first row at x = 60, or with the flag the start of the next.
    const auto pos = [&](std::size_t ix, bool next = false) {
        return position_for_utf8_ix(boxes, ix, px(90), TextAlign::Left, next);
    };
    EXPECT_EQ(pos(13)->point, point(px(10), px(40)));
    EXPECT_EQ(pos(11)->point, point(px(50), px(20))) << "end of the first paragraph";
    EXPECT_EQ(pos(6)->point, point(px(60), px(0)));
    EXPECT_EQ(pos(6, true)->point, point(px(0), px(20)));
    EXPECT_EQ(pos(14)->point, point(px(20), px(40)));
    // Offset 14 is the end of the text and still has a position; 15 is past it.
    EXPECT_EQ(pos(15), std::nullopt);
}

} // namespace
} // namespace rizu
