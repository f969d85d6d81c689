/*
 * Lays out single paragraphs and checks the wrapping, the sizes, the inline elements and the
 * mapping between positions and byte offsets. Most tests go through one helper that shapes the
 * text as a single run in the test text system; the others start from an empty paragraph or from
 * glyphs written by hand. The result keeps one unwrapped line plus segments that refer into it by
 * byte offset, so a test can look at either. In the test font the Latin letters are 10 wide and
 * the ideographs 20, which makes each expected break easy to work out.
 */
#include <gtest/gtest.h>

#include "rizu/line/line.hpp"
#include "rizu-test/test_text_system.hpp"

namespace rizu {
namespace {

using rizu_test::TestTextSystem;

constexpr float kLineHeight = 20;

// Lays out the text as one run over its full byte length. An empty wrap width means that the text
// is not wrapped at all.
std::shared_ptr<const LineBoxState> layout(std::string_view text, std::optional<float> wrap_width = std::nullopt,
                                           std::optional<OverflowWrap> mode = std::nullopt,
                                           std::optional<std::size_t> clamp = std::nullopt,
                                           std::span<const SpanElementLayout> elements = {})
{
    // Being static, the text system is created on the first call and shared by the later ones.
    static TestTextSystem platform;
    LineLayoutRun run{text.size(), FontId{0}, 16, kLineHeight};
    std::optional<Pixels> width;
    if (wrap_width)
        width = Pixels(*wrap_width);
    // Clamp and mode change places here: the helper takes the mode first, while compute expects
    // the clamp before it.
    return LineBoxState::compute(platform, text, std::span(&run, 1), elements, width, clamp, mode);
}

// Gives byte offsets, not character counts, so a row that starts at the third ideograph reports 6.
std::vector<std::size_t> segment_starts(const LineBoxState& state)
{
    std::vector<std::size_t> starts;
    for (const Segment& s : state.segments())
        starts.push_back(s.utf8_ix);
    return starts;
}

TEST(LineBoxState, WrapsGreedilyByMode)
{
    struct Case {
        const char* name;
        std::string_view text;
        float width;
        std::optional<OverflowWrap> mode;
        std::optional<std::size_t> clamp;
        std::vector<std::size_t> starts;
    };
    // At width 90 the "l" of "world" would end at 100 and overflows. Cutting anywhere starts the
    // new row at that byte, 9, while the word modes go back to the start of the word at 6. In "abc
    // def ghi" the space after "def" is what passes 70, and it takes "def" down with it. A
    // no-break space offers no break on either side, so "32" and "MB" move together even where the
    // row before is left short.
    const Case cases[] = {
        {"word moves whole", "hello world", 90, std::nullopt, {}, {0, 6}},
        {"normal mode", "hello world", 90, OverflowWrap::WrapNormal, {}, {0, 6}},
        {"anywhere cuts at overflow", "hello world", 90, OverflowWrap::WrapAnywhere, {}, {0, 9}},
        {"break-word prefers word start", "hello world", 90, OverflowWrap::WrapBreakWord, {}, {0, 6}},
        {"long word stays whole", "abcdefghij", 50, std::nullopt, {}, {0}},
        {"long word split in break-word", "abcdefghij", 50, OverflowWrap::WrapBreakWord, {}, {0, 5}},
        {"glyph after long word starts next", "abcdefghij klm", 50, std::nullopt, {}, {0, 10}},
        {"cjk breaks at overflowing ideograph", "一二三四五", 50, std::nullopt, {}, {0, 6, 12}},
        {"trailing space moves last word", "abc def ghi", 70, std::nullopt, {}, {0, 4}},
        {"fits exactly", "hello", 50, std::nullopt, {}, {0}},
        {"punctuation is a candidate", "aaaa(bbbb", 60, std::nullopt, {}, {0, 4}},
        {"clamp of one", "hello world foo bar", 50, std::nullopt, 1, {0}},
        {"clamp of two", "aa bb cc dd", 30, std::nullopt, 2, {0, 3}},
        {"no-break space holds its words", "up to 32\u00A0MB", 100, std::nullopt, {}, {0, 6}},
        {"no-break space in break-word", "up to 32\u00A0MB", 100, OverflowWrap::WrapBreakWord, {}, {0, 6}},
        {"narrow no-break space", "up to 32\u202FMB", 100, std::nullopt, {}, {0, 6}},
        {"word joiner", "up to 32\u2060MB", 100, std::nullopt, {}, {0, 6}},
        {"no-break space joins ideographs", "一二\u00A0三", 30, std::nullopt, {}, {0, 3}},
        {"no-break space after punctuation", "ab (\u00A0cd", 50, std::nullopt, {}, {0, 3}},
    };
    for (const Case& c : cases) {
        // The clamp limits the number of segments; the last one allowed keeps the rest of the
        // text, however wide.
        auto state = layout(c.text, c.width, c.mode, c.clamp);
        EXPECT_EQ(segment_starts(*state), c.starts) << c.name;
    }
}

TEST(LineBoxState, SegmentsCarryLengthWidthAndHeight)
{
    auto state = layout("hello world", 90);
    ASSERT_EQ(state->segments().size(), 2u);
    const Segment& first = state->segments()[0];
    const Segment& second = state->segments()[1];
    // The space before the break belongs to the first segment and counts in its length and its
    // width of 60.
    EXPECT_EQ(first.len, 6u);
    EXPECT_EQ(first.width, px(60));
    EXPECT_EQ(second.utf8_ix, 6u);
    EXPECT_EQ(second.len, 5u);
    // This x is measured along the unwrapped line, so it continues where the first segment ended.
    EXPECT_EQ(second.position_x_in_line, px(60));
    EXPECT_EQ(second.width, px(50));
    EXPECT_EQ(second.segment_line_ix, (SegmentLineIx{0, 6}));
    // A wrapped paragraph reports the wrap width 90, not its widest row of 60. Without wrapping it
    // reports the text's own width, 110.
    EXPECT_EQ(state->size(), size(px(90), px(40)));

    auto unwrapped = layout("hello world");
    EXPECT_EQ(unwrapped->segments().size(), 1u);
    EXPECT_EQ(unwrapped->size(), size(px(110), px(kLineHeight)));

    auto clamped = layout("hello world foo bar", 50, std::nullopt, 1);
    EXPECT_EQ(clamped->size().height, px(kLineHeight));
}

TEST(LineBoxState, InlineElementsTakeTheirPlaceInTheLine)
{
    // "ab cd" with a 30×40 element before "c": it shifts "cd" right, raises
    // its segment and never breaks by itself.
    SpanElementLayout element{{{}, {px(30), px(40)}}, 3};
    auto state = layout("ab cd", std::nullopt, std::nullopt, std::nullopt, std::span(&element, 1));
    // Five glyphs of 10 and the element of 30 make 80; the height is the larger of 20 and 40.
    EXPECT_EQ(state->line().size(), size(px(80), px(40)));
    EXPECT_EQ(state->line().x_for_utf8_ix(3), px(60));
    EXPECT_EQ(state->span_element_layouts()[0].bounds.origin, point(px(30), px(0)));

    // "ab " and the element reach 60, past the limit of 45, but the break falls only at the next
    // word, at byte 3.
    auto wrapped = layout("ab cd", 45, std::nullopt, std::nullopt, std::span(&element, 1));
    ASSERT_EQ(segment_starts(*wrapped), (std::vector<std::size_t>{0, 3}));
    // The element is no candidate: it stays at the end of the first segment.
    EXPECT_EQ(wrapped->segments()[0].height, px(40));
    // Only the segment that holds the element grows; the next one falls back to the line height.
    EXPECT_EQ(wrapped->segments()[1].height, px(kLineHeight));
    EXPECT_EQ(wrapped->span_element_layouts()[0].bounds.origin, point(px(30), px(0)));
}

TEST(LineBoxState, EmptyParagraphHasOneSegmentOfTheLineHeight)
{
    auto state = LineBoxState::empty(px(26), {});
    ASSERT_EQ(state->segments().size(), 1u);
    EXPECT_EQ(state->size(), size(px(0), px(26)));
    // Both elements stand at offset 0 and are placed side by side: the widths add up to 15, and
    // the height is the larger of 26 and 30.
    SpanElementLayout tall[] = {{{{}, {px(10), px(30)}}, 0}, {{{}, {px(5), px(5)}}, 0}};
    auto with_elements = LineBoxState::empty(px(26), tall);
    EXPECT_EQ(with_elements->size(), size(px(15), px(30)));
    EXPECT_EQ(with_elements->span_element_layouts()[1].bounds.origin, point(px(10), px(0)));
}

TEST(Line, MapsBetweenXAndByteIndex)
{
    auto state = layout("héllo"); // é is two bytes
    const Line& line = state->line();
    // Left of the line there is no index, while right of it the answer is the end of the text.
    EXPECT_EQ(line.utf8_ix_for_x(px(-1)), std::nullopt);
    struct Case {
        float x;
        std::size_t ix;
    };
    // An x inside a glyph gives that glyph's start and is not rounded to the nearer edge: 9.9 is
    // still 0. The offsets jump from 1 to 3 because of the two-byte character.
    for (Case c : {Case{0, 0}, Case{9.9f, 0}, Case{10, 1}, Case{25, 3}, Case{49, 5}, Case{50, 6}, Case{500, 6}})
        EXPECT_EQ(line.utf8_ix_for_x(px(c.x)), c.ix) << c.x;
    EXPECT_EQ(line.x_for_utf8_ix(3), px(20));
    EXPECT_EQ(line.x_for_utf8_ix(2), px(50)) << "inside a character: the line width";
}

TEST(LineBoxState, CombiningMarksShareTheirBaseIndex)
{
    // The mark is a glyph of its own but reports the base letter's offset 0; "x" follows at 1 + 2
    // = 3.
    auto state = layout("e\xcc\x81x"); // e + U+0301, x
    const auto& run = std::get<LineGlyphRun>(state->line().items()[0]);
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_EQ(run.glyphs[0].utf8_ix, 0u);
    EXPECT_EQ(run.glyphs[1].utf8_ix, 0u);
    EXPECT_EQ(run.glyphs[2].utf8_ix, 3u);
}

// A shaped glyph comes back from the line as it went in: ids up to the
// last code point (the test fonts use them as ids) and the colour flag
// share a word, and vertical offsets, kept beside the run, stay with their
// glyph when an inline element cuts the run in two.
TEST(LineBoxState, GlyphsKeepWhatShapingGave)
{
    struct In {
        float x, y;
        std::size_t index;
        GlyphId id;
        float advance;
        bool emoji;
    };
    // The ids include the full mask with the flag clear and large values with it set, so a flag
    // that leaked into the id, or the reverse, would show. Two glyphs have a vertical offset, one
    // on each side of the later cut.
    const In glyphs[] = {
        {0, 0, 0, 0x61, 10, false},         {10, -3.25f, 0, 0x301, 0, false},
        {10, 0, 3, 0x10FFFF, 20, true},     {30, 0, 7, Glyph::id_mask, 10, false},
        {40, 1.5f, 8, 0xFFFF, 10.5f, true}, {50.5f, 0, 9, 0x7FFF'0000u, 10, false},
    };
    LineLayout layout;
    layout.len = 10;
    layout.width = 60.5f;
    layout.line_height = kLineHeight;
    ShapedRun run;
    run.font_id = FontId{3};
    run.font_size = 16;
    run.line_height = kLineHeight;
    for (const In& g : glyphs)
        run.glyphs.push_back({{g.x, g.y}, g.index, g.id, g.advance, g.emoji});
    layout.runs.push_back(run);
    // The literal is split because a hex escape takes every hex digit that follows, and "b" would
    // be read as part of it. The bytes are 1 + 2 + 4 + 3 = 10, matching the layout's length.
    const std::string text = "a\xcc\x81\xf4\x8f\xbf\xbf" "bcd";
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(cut);
        const SpanElementLayout element{{{}, {px(5), px(5)}}, cut};
        // A cut of 0 passes no element and keeps the run whole; a cut of 7 puts the element before
        // the fourth glyph.
        auto state = LineBoxState::from_layout(text, layout, std::span(&element, cut ? 1 : 0), std::nullopt,
                                               std::nullopt, std::nullopt);
        // Counts glyphs across all runs, while i starts again in each. The vertical offset is
        // asked for by i, so it must have been renumbered for the second run.
        std::size_t k = 0;
        for (const LineItem& item : state->line().items()) {
            const auto* out = std::get_if<LineGlyphRun>(&item);
            if (!out)
                continue;
            EXPECT_EQ(out->font_id, FontId{3});
            for (std::size_t i = 0; i < out->glyphs.size(); ++i, ++k) {
                ASSERT_LT(k, std::size(glyphs));
                const In& in = glyphs[k];
                const Glyph& g = out->glyphs[i];
                // Glyphs from the cut onwards move right by the element's width of 5: the fourth
                // goes from 30 to 35.
                const float shift = cut && in.index >= cut ? 5 : 0;
                EXPECT_EQ(g.x, px(in.x + shift)) << k;
                EXPECT_EQ(out->y_of(i), px(in.y)) << k;
                EXPECT_EQ(g.utf8_ix, in.index) << k;
                EXPECT_EQ(g.id(), in.id) << k;
                EXPECT_EQ(g.advance, px(in.advance)) << k;
                EXPECT_EQ(g.is_emoji(), in.emoji) << k;
            }
        }
        // Without this check, glyphs lost at the end of the line would pass unnoticed.
        EXPECT_EQ(k, std::size(glyphs));
    }
}

TEST(LineBoxState, HitTestsHonourAlignment)
{
    auto state = layout("aaaaaaaaaaaaaaaa"); // 160 wide
    const Pixels available = px(200);
    EXPECT_EQ(state->position_for_utf8_ix(0, available, TextAlign::Left, false)->point.x, px(0));
    EXPECT_EQ(state->position_for_utf8_ix(0, available, TextAlign::Center, false)->point.x, px(20));
    EXPECT_EQ(state->position_for_utf8_ix(0, available, TextAlign::Right, false)->point.x, px(40));
    // x = 25 centred is 5 from the segment's start; 37 is 17, in the second glyph.
    EXPECT_EQ(state->utf8_ix_for_position(point(px(25), px(5)), available, TextAlign::Center), 0u);
    EXPECT_EQ(state->utf8_ix_for_position(point(px(37), px(5)), available, TextAlign::Center), 1u);
    // The centred text covers 20 to 180, so 199 is past its end and gives the full length.
    EXPECT_EQ(state->utf8_ix_for_position(point(px(199), px(5)), available, TextAlign::Center), 16u);
    // The only row is 20 high, so y = 25 hits nothing.
    EXPECT_EQ(state->utf8_ix_for_position(point(px(5), px(25)), available, TextAlign::Left), std::nullopt);
}

TEST(LineBoxState, SoftWrapBoundaryHasTwoPositions)
{
    auto state = layout("hello world", 90);
    auto end_of_first = state->position_for_utf8_ix(6, px(90), TextAlign::Left, false);
    auto start_of_next = state->position_for_utf8_ix(6, px(90), TextAlign::Left, true);
    ASSERT_TRUE(end_of_first && start_of_next);
    EXPECT_EQ(end_of_first->point, point(px(60), px(0)));
    EXPECT_EQ(start_of_next->point, point(px(0), px(kLineHeight)));
    // Away from a wrap the flag changes nothing: byte 8 is two glyphs into the second row.
    EXPECT_EQ(state->position_for_utf8_ix(8, px(90), TextAlign::Left, true)->point, point(px(20), px(20)));
    EXPECT_EQ(state->position_for_utf8_ix(11, px(90), TextAlign::Left, false)->point, point(px(50), px(20)));
    // Byte 11 is the end of the text and still has a position; 12 has none.
    EXPECT_EQ(state->position_for_utf8_ix(12, px(90), TextAlign::Left, false), std::nullopt);
    EXPECT_EQ(position_from_utf8_ix(*state, 7), point(px(10), px(20)));
    // Going back from a point is unambiguous, since y already selects the row.
    EXPECT_EQ(state->utf8_ix_for_position(point(px(5), px(25)), px(90), TextAlign::Left), 6u);
}

} // namespace
} // namespace rizu
