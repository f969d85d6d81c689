/*
 * Checks the path from font lookup to shaped paragraphs against a test platform that counts its
 * calls. Fonts are resolved through a fallback stack, styled spans become line runs, and the
 * shaper splits text and runs into paragraphs, or into pieces where a paragraph is very long. The
 * shaped states live in a cache that works by frames: what a frame asks for is kept for the next,
 * and what it does not use is dropped. Many tests therefore compare state pointers and counters as
 * well as sizes, and the order of calls to finish_frame matters.
 */
#include <gtest/gtest.h>

#include "rizu/text_system/span_style.hpp"
#include "rizu/text_system/text_shaper.hpp"
#include "rizu/text_system/text_system.hpp"
#include "rizu-test/test_text_system.hpp"
#include "xstd/text.hpp"

namespace rizu {
namespace {

using rizu_test::TestTextSystem;

// Builds the three layers on top of one another. Members are initialised in the order they are
// declared, so the platform must stay before the text system and the text system before the
// window.
struct Fixture {
    // The position of a family in this list is its font id: by default "Fake Sans" is 0 and "Fake
    // Bold" is 1.
    explicit Fixture(std::vector<std::string> families = {"Fake Sans", "Fake Bold", ".SystemUIFont"})
        : platform(std::make_shared<TestTextSystem>(std::move(families))),
          text_system(std::make_shared<TextSystem>(platform, TextSystem::default_fallback_stack())),
          window(text_system)
    {
    }
    std::shared_ptr<TestTextSystem> platform;
    std::shared_ptr<TextSystem> text_system;
    WindowTextSystem window;
};

TEST(TextSystem, ResolvesThroughTheFallbackStackInOrder)
{
    // The platform lists Arial first, as id 0. Getting id 1 shows that the order of the fallback
    // stack decides and not the order of the installed fonts.
    Fixture f({"Arial", "Segoe UI"});
    EXPECT_EQ(f.text_system->resolve_font(font("Missing")), FontId{1}) << "Segoe UI comes before Arial";
}

TEST(TextSystem, CachesAnswersAndFailures)
{
    Fixture f;
    EXPECT_FALSE(f.text_system->font_id(font("Missing")).has_value());
    auto again = f.text_system->font_id(font("Missing"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().to_string().rfind("Failed to select font: Font { family: \"Missing\"", 0), 0u);
    EXPECT_EQ(f.text_system->font_id(font("Fake Sans")), FontId{0});
    EXPECT_EQ(f.text_system->font_id(font("Fake Sans")), FontId{0});
    // Four lookups reach the platform only twice, once for the missing font and once for the found
    // one. A failure is remembered just like an answer.
    EXPECT_EQ(f.platform->font_id_calls, 2);
}

TEST(TextSystemDeathTest, StopsWhenNoFontResolves)
{
    // With no family installed, the requested font and every fallback fail. The message lists the
    // whole stack in the order it is tried, so a change to the stack must be repeated here.
    Fixture f(std::vector<std::string>{});
    EXPECT_DEATH(f.text_system->resolve_font(font("Missing")),
                 "failed to resolve font 'Missing' or any of the fallbacks: Revazi Plex Mono, Helvetica, Segoe UI, "
                 "Ubuntu, Adwaita Sans, Cantarell, Noto Sans, DejaVu Sans, Arial");
}

TEST(TextSystem, ScalesMetricsAndCachesRasterBounds)
{
    Fixture f;
    EXPECT_EQ(f.text_system->ascent(FontId{0}, px(20)), px(16));
    // The descent is negative because it lies below the baseline. Both metrics scale with the
    // size: at 20 pixels they are 16 and -4, which together span 20.
    EXPECT_EQ(f.text_system->descent(FontId{0}, px(20)), px(-4));
    auto bounds = f.text_system->raster_bounds({FontId{0}, U' ', 16, 1, 0, 0, false, false});
    ASSERT_TRUE(bounds.has_value());
    // A space has bounds, so asking for them succeeds, but they enclose nothing. Only the attempt
    // to draw it is an error.
    EXPECT_EQ(f.text_system->rasterize_glyph({FontId{0}, U' ', 16, 1, 0, 0, false, false}).error().to_string(),
              "glyph bounds are empty");
    EXPECT_EQ(f.text_system->rasterize_glyph({FontId{0}, U'a', 16, 2, 0, 0, false, false})->bytes.size(), 320u);
}

// The style used where a span sets nothing. Its line height comes to 20 pixels, 1.25 times 16, and
// its colour stays the default opaque black.
TextStyle base_style()
{
    TextStyle style;
    style.font_family = "Fake Sans";
    style.font_size = px(16);
    style.line_height = DefiniteLength::fraction(1.25f);
    return style;
}

TEST(SpanStyles, RunsCoverTheTextAndNoMore)
{
    Fixture f;
    SpanStyle bold;
    bold.font_family = SharedString("Fake Bold");
    // The spans cover 4 + 6 = 10 of the 25 bytes, so a third run of 15 in the base style fills the
    // rest. The second span has no style of its own but still keeps a run to itself.
    const SpanStyleRun runs[] = {{bold, 4}, {std::nullopt, 6}};
    auto line_runs = runs_for_span_styles(*f.text_system, runs, base_style(), 25, px(16));
    ASSERT_EQ(line_runs.size(), 3u);
    EXPECT_EQ(line_runs[0].len, 4u);
    EXPECT_EQ(line_runs[0].font_id, FontId{1});
    EXPECT_EQ(line_runs[1].len, 6u);
    EXPECT_EQ(line_runs[2].len, 15u);
    EXPECT_EQ(line_runs[2].font_id, FontId{0});
    EXPECT_EQ(line_runs[2].line_height, px(20));

    // Here the spans claim 20 bytes of a 12-byte text. The first keeps its 10 and the second is
    // cut to the 2 that remain.
    const SpanStyleRun long_runs[] = {{std::nullopt, 10}, {bold, 10}};
    auto clamped = runs_for_span_styles(*f.text_system, long_runs, base_style(), 12, px(16));
    ASSERT_EQ(clamped.size(), 2u);
    EXPECT_EQ(clamped[1].len, 2u);
}

TEST(SpanStyles, BlendsColourAndFadesAlpha)
{
    Fixture f;
    // Half-transparent red laid over the black base gives a red part of 0.5 and no green. The
    // blended colour is opaque, so the alpha checked below comes from the fade alone.
    const Hsla red_half{0, 1, 0.5f, 0.5f};
    struct Case {
        std::optional<float> fade_out;
        float alpha;
    };
    // The fade is taken from the alpha after being limited to the range 0 to 1: 0.25 leaves 0.75,
    // 2 leaves nothing, and -1 changes nothing. No fade acts like 0.
    for (Case c : {Case{std::nullopt, 1}, Case{0.25f, 0.75f}, Case{2, 0}, Case{-1, 1}}) {
        SpanStyle style;
        style.color = red_half;
        style.fade_out = c.fade_out;
        const SpanStyleRun runs[] = {{style, 3}};
        auto line_runs = runs_for_span_styles(*f.text_system, runs, base_style(), 3, px(16));
        const Rgba rgba = hsla_to_rgba(line_runs[0].color);
        EXPECT_NEAR(rgba.r, 0.5f, 1e-4);
        EXPECT_NEAR(rgba.g, 0, 1e-4);
        EXPECT_NEAR(line_runs[0].color.a, c.alpha, 1e-5);
    }
}

TEST(SpanStyles, LineHeightOfARunIsIgnored)
{
    Fixture f;
    SpanStyle tall;
    tall.line_height = DefiniteLength(px(100));
    const SpanStyleRun runs[] = {{tall, 3}};
    auto styled = runs_for_span_styles(*f.text_system, runs, base_style(), 3, px(16));
    // The run must equal one made from the base style alone, so the 100 pixels of the span leave
    // no trace in any field.
    EXPECT_EQ(styled[0], text_style_to_run(*f.text_system, base_style(), 3, px(16)));
}

// Makes a run with a fixed size of 16 and line height of 20, so that the shaper tests differ only
// in length, font and colour.
LineRun run(std::size_t len, FontId font, Hsla color = Hsla::black())
{
    return LineRun{len, font, px(16), px(20), color, std::nullopt, std::nullopt, std::nullopt};
}

TEST(TextShaper, SplitsParagraphsAndTheirRuns)
{
    Fixture f;
    // The first run covers "ab" and the newline. The newline belongs to no paragraph, so both
    // style runs come out 2 long, and the second paragraph starts at byte 3 of the whole text.
    const LineRun runs[] = {run(3, FontId{1}), run(2, FontId{0})};
    auto boxes = TextShaper::shape_paragraphs(f.window, SharedString("ab\ncd"), runs, {.line_height = px(20)});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].utf8_ix, 3u);
    const auto& first = std::get<LineGlyphRun>(boxes[0].state->line().items()[0]);
    const auto& second = std::get<LineGlyphRun>(boxes[1].state->line().items()[0]);
    EXPECT_EQ(first.font_id, FontId{1});
    EXPECT_EQ(second.font_id, FontId{0});
    EXPECT_EQ(boxes[0].style_runs[0].len, 2u);
    EXPECT_EQ(boxes[1].style_runs[0].len, 2u);
}

TEST(TextShaper, ColourChangesSplitStyleRunsOnly)
{
    Fixture f;
    // Colour has no effect on glyph positions, so both halves share one layout run and only the
    // style runs are split. Shaping must not be broken up by a change of colour.
    const LineRun runs[] = {run(2, FontId{0}), run(2, FontId{0}, Hsla::white())};
    auto boxes = TextShaper::shape_paragraphs(f.window, SharedString("abcd"), runs, {.line_height = px(20)});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].state->line().items().size(), 1u) << "one layout run";
    ASSERT_EQ(boxes[0].style_runs.size(), 2u);
    EXPECT_EQ(boxes[0].style_of(boxes[0].style_runs[1]).color, Hsla::white());
}

TEST(TextShaper, EmptyTextAndTrailingNewlineGiveEmptyParagraphs)
{
    Fixture f;
    // Empty text still gives one paragraph with one row, so it takes up a line of height. That
    // leaves room for a caret or for an empty line in a larger text.
    auto empty = TextShaper::shape_paragraphs(f.window, SharedString(""), {}, {.line_height = px(26)});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].state->segments().size(), 1u);
    EXPECT_EQ(empty[0].state->size().height, px(26));

    const LineRun runs[] = {run(3, FontId{0})};
    // The newline ends the first paragraph and opens a second, empty one at byte 3, which is also
    // the end of the text.
    auto trailing = TextShaper::shape_paragraphs(f.window, SharedString("ab\n"), runs, {.line_height = px(26)});
    ASSERT_EQ(trailing.size(), 2u);
    EXPECT_EQ(trailing[1].utf8_ix, 3u);
    EXPECT_EQ(trailing[1].state->len(), 0u);
}

TEST(TextShaper, LineClampStopsShapingLaterParagraphs)
{
    Fixture f;
    const LineRun runs[] = {run(8, FontId{0})};
    auto boxes = TextShaper::shape_paragraphs(f.window, SharedString("aa\nbb\ncc"), runs,
                                              {.line_clamp = 2, .line_height = px(20)});
    EXPECT_EQ(boxes.size(), 2u);
    // Wrapped paragraphs count their segments against the clamp.
    auto wrapped = TextShaper::shape_paragraphs(f.window, SharedString("aa bb\ncc"), runs,
                                                {.wrap_width = px(30), .line_clamp = 2, .line_height = px(20)});
    // Each glyph is 10 pixels wide, so "aa bb" needs 50 and wraps into two rows at 30. These use
    // up the clamp of 2, and the paragraph "cc" is left out.
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(wrapped[0].state->segments().size(), 2u);
}

// A paragraph of hundreds of KB without a space is shaped in pieces that
// follow one another with no byte lost or doubled, each cut at a cluster
// boundary; text appended later shapes again only the last piece.
TEST(TextShaper, ALongParagraphIsShapedInPiecesCutBetweenClusters)
{
    // A unit of text repeated until the paragraph is long. Units of several code points make a cut
    // inside a cluster possible, which the single letter cannot show.
    struct Case {
        const char* name;
        std::string unit;
    };
    const Case cases[] = {
        {"letters", "a"},
        {"base64", "QUJD+/9z"},
        {"ideographs", "\u4E2D\u6587"},
        {"combining marks", "e\u0301\u0323"},
        {"skin-toned emoji", "\U0001F44D\U0001F3FD"},
        {"joined emoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"flags", "\U0001F1EC\U0001F1E7"},
        {"a lone indicator after flags", "\U0001F1EC\U0001F1E7\U0001F1EC\U0001F1E7\U0001F1EC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::string text;
        // The size of a unit need not divide 100 KB, so the text may run past it by less than one
        // unit. Whole units only are added, which keeps the text valid.
        while (text.size() < (100u << 10))
            text += c.unit;
        const LineRun runs[] = {run(text.size(), FontId{0})};
        auto boxes = TextShaper::shape_paragraphs(f.window, SharedString(text), runs,
                                                  {.wrap_width = px(400), .line_height = px(20)});
        ASSERT_GT(boxes.size(), 10u);
        std::size_t at = 0;
        for (const LineBox& box : boxes) {
            // Each piece must start where the one before it ended. Together with the total checked
            // after the loop, this rules out gaps and overlaps.
            EXPECT_EQ(box.utf8_ix, at);
            EXPECT_LE(box.state->len(), 16u << 10);
            std::size_t styled = 0;
            // The style runs are cut along with the text and must add up to the length of the
            // piece.
            for (const LineStyleRun& r : box.style_runs)
                styled += r.len;
            EXPECT_EQ(styled, box.state->len());
            if (at > 0) {
                // Looks for the next cluster boundary from the byte just before the cut. If the
                // cut were inside a cluster, the answer would lie beyond it.
                EXPECT_EQ(xstd::next_grapheme_boundary(text, at - 1), at) << "a cut inside a cluster at " << at;
            }
            at += box.state->len();
        }
        EXPECT_EQ(at, text.size());

        // Appending keeps every piece but the last two as they were.
        const std::size_t computed = f.window.line_box_cache().computed_count();
        text += c.unit;
        const LineRun longer[] = {run(text.size(), FontId{0})};
        auto again = TextShaper::shape_paragraphs(f.window, SharedString(text), longer,
                                                  {.wrap_width = px(400), .line_height = px(20)});
        // Guards the loop below, which indexes the new pieces by the positions of the old ones.
        ASSERT_GE(again.size(), boxes.size());
        // Equal pointers show that the piece came from the cache and was not merely shaped to the
        // same result. The last old piece is left out because the added text changes it, and it
        // may spill into one new piece, hence the limit of 2 below.
        for (std::size_t i = 0; i + 1 < boxes.size(); ++i)
            EXPECT_EQ(again[i].state, boxes[i].state) << i;
        EXPECT_LE(f.window.line_box_cache().computed_count() - computed, 2u);
    }
}

// A very long paragraph is shaped a bounded amount per frame: the first
// frame shapes its first pieces and gives the rest rows of about their
// height; each later frame shapes more, and in the end every piece is shaped.
TEST(TextShaper, AVeryLongParagraphIsShapedABoundedAmountPerFrame)
{
    Fixture f;
    // Letters that never repeat a piece, so that no piece is found shaped.
    std::string text(2u << 20, 'a');
    std::uint32_t seed = 1;
    for (char& c : text) {
        // The unsigned product wraps around, and the fixed seed makes the text the same on every
        // run. The high bits are used because the low bits of such a generator repeat after a
        // short cycle.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (seed >> 27));
    }
    const LineRun runs[] = {run(text.size(), FontId{0})};
    const LineBoxParams params{
        .wrap_width = px(400), .overflow_wrap = OverflowWrap::WrapBreakWord, .line_height = px(20)};
    LineBoxStateCache& cache = f.window.line_box_cache();
    // Counts the pieces that are really shaped. A piece put off to a later frame has its place and
    // height but no items in its line.
    auto shaped = [](const LineBoxes& boxes) {
        return static_cast<std::size_t>(std::count_if(boxes.begin(), boxes.end(), [](const LineBox& b) {
            return !b.state->line().items().empty();
        }));
    };

    auto first = TextShaper::shape_paragraphs(f.window, SharedString(text), runs, params);
    cache.finish_frame();
    EXPECT_LE(cache.computed_count(), 20u) << "about 128 KB of 8 KB pieces";
    EXPECT_EQ(shaped(first), cache.computed_count());
    // Tells the caller that work is left over and that another frame is needed.
    EXPECT_TRUE(cache.deferred());
    Pixels height;
    std::size_t bytes = 0;
    // Even in the first frame the pieces cover the whole text, so offsets and the total height can
    // be used before all of it is shaped.
    for (const LineBox& box : first) {
        EXPECT_EQ(box.utf8_ix, bytes);
        bytes += box.state->len();
        height += box.state->size().height;
    }
    EXPECT_EQ(bytes, text.size());

    LineBoxes last;
    int frames = 1;
    // The text is 2 MB, or about 256 pieces of 8 KB. At about 16 a frame that takes some 16
    // frames, within the limit of 20 checked below. The bound of 100 only keeps a failing test
    // from running forever.
    while (cache.deferred() && frames < 100) {
        // The same text and parameters are passed each time. The pieces shaped so far are found in
        // the cache, so each frame spends its share on new ones.
        last = TextShaper::shape_paragraphs(f.window, SharedString(text), runs, params);
        cache.finish_frame();
        ++frames;
    }
    EXPECT_LE(frames, 20);
    EXPECT_EQ(shaped(last), last.size());
    EXPECT_EQ(cache.computed_count(), last.size()) << "no piece is shaped twice";
    // Pieces not shaped yet took about the rows they take once shaped.
    Pixels shaped_height;
    for (const LineBox& box : last)
        shaped_height += box.state->size().height;
    // The height guessed in the first frame may differ by at most 5 percent from the final one, so
    // that the content below does not jump much while the rest is shaped.
    EXPECT_NEAR(height.value, shaped_height.value, shaped_height.value * 0.05f);
}

// A long paragraph with spaces ends its pieces after a space: no word is cut.
TEST(TextShaper, ALongParagraphWithSpacesIsCutAfterASpace)
{
    Fixture f;
    std::string text;
    while (text.size() < (100u << 10))
        text += "lorem ipsum ";
    const LineRun runs[] = {run(text.size(), FontId{0})};
    auto boxes = TextShaper::shape_paragraphs(f.window, SharedString(text), runs,
                                              {.wrap_width = px(400), .line_height = px(20)});
    ASSERT_GT(boxes.size(), 4u);
    // Starts at the second piece, since the first has no byte before it. The space stays at the
    // end of the earlier piece.
    for (std::size_t i = 1; i < boxes.size(); ++i)
        EXPECT_EQ(text[boxes[i].utf8_ix - 1], ' ') << i;
}

TEST(TextShaper, InlineElementsGoToTheirParagraph)
{
    Fixture f;
    const LineRun runs[] = {run(5, FontId{0})};
    // A box 30 wide at byte 4, between "c" and "d". The offset counts from the start of the whole
    // text.
    const SpanElementLayout elements[] = {{{{}, {px(30), px(10)}}, 4}};
    auto boxes = TextShaper::shape_paragraphs(f.window, SharedString("ab\ncd"), runs,
                                              {.span_element_layouts = elements, .line_height = px(20)});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].state->line().size().width, px(20));
    EXPECT_EQ(boxes[1].state->line().size().width, px(50));
    // Within its own paragraph "d" is at byte 1, because the paragraph starts at byte 3. It
    // follows the 10 pixels of "c" and the 30 of the element, so it starts at 40, and the line is
    // 50 wide in all.
    EXPECT_EQ(boxes[1].state->line().x_for_utf8_ix(1), px(40));
}

TEST(LineBoxStateCache, ComputesOncePerKeyAndFrame)
{
    Fixture f;
    LineBoxStateCache& cache = f.window.line_box_cache();
    const LineLayoutRun runs[] = {{5, FontId{0}, 16, 20}};
    // Varies only the wrap width, so that two calls with the same width have the same key.
    auto ask = [&](std::optional<Pixels> width = std::nullopt) {
        return cache.line_box_state(*f.platform, SharedString("hello"), runs, {}, width, std::nullopt, std::nullopt);
    };
    auto a = ask();
    auto b = ask();
    EXPECT_EQ(a, b);
    // The index counts the states used in this frame. The second call found the first one's state
    // and did not add to it.
    EXPECT_EQ(cache.line_index(), 1u);
    ask(px(30));
    EXPECT_EQ(cache.line_index(), 2u);
    EXPECT_EQ(f.platform->layout_calls, 1) << "another width wraps the line already shaped";

    // Ends the frame: the index starts again at 0, and the states of this frame become those of
    // the previous one, where the next call can still find them.
    cache.finish_frame();
    EXPECT_EQ(cache.line_index(), 0u);
    EXPECT_EQ(ask(), a) << "carried over from the previous frame";
    EXPECT_EQ(f.platform->layout_calls, 1);
    // The first call moves the state to the previous frame and the second ends a frame that never
    // asked for it, so it is gone and the text must be laid out again.
    cache.finish_frame();
    cache.finish_frame();
    ask();
    EXPECT_EQ(f.platform->layout_calls, 2) << "dropped after a frame without use";
}

// A paragraph at several widths, clamps and overflow rules is shaped once:
// each state shares the shaped line and wraps as one shaped on its own would.
TEST(LineBoxStateCache, WidthsOfOneParagraphShareItsShapedLine)
{
    Fixture f;
    LineBoxStateCache& cache = f.window.line_box_cache();
    const std::string text = "hello wide world of words";
    const LineLayoutRun runs[] = {{text.size(), FontId{0}, 16, 20}};
    struct Case {
        std::optional<Pixels> width;
        std::optional<std::size_t> clamp;
        std::optional<OverflowWrap> overflow;
    };
    // The first width is wide enough for the whole line, the next ones wrap it, and the last has
    // no width at all. Each asks for a different state of the same text.
    const Case cases[] = {{px(1000), {}, {}},
                          {px(60), {}, {}},
                          {px(60), 2, {}},
                          {px(25), {}, OverflowWrap::WrapAnywhere},
                          {{}, 1, {}}};
    std::shared_ptr<const LineBoxState> first;
    for (const Case& c : cases) {
        auto state =
            cache.line_box_state(*f.platform, SharedString(text), runs, {}, c.width, c.clamp, c.overflow);
        // Computes the same state without the cache, as a measure for the shared one. This work
        // does not show in the cache's own counter, which is why the checks below read that
        // counter.
        auto alone = LineBoxState::compute(*f.platform, text, runs, {}, c.width, c.clamp, c.overflow);
        EXPECT_EQ(state->size(), alone->size());
        EXPECT_TRUE(std::ranges::equal(state->segments(), alone->segments()));
        EXPECT_EQ(state->wrap_width(), c.width);
        if (first)
            EXPECT_EQ(&state->line(), &first->line()) << "one shaped line";
        first = state;
    }
    EXPECT_EQ(cache.computed_count(), 1u);

    // The wrapped states outlive the unwrapped one they were made from.
    for (int frame = 0; frame < 3; ++frame) {
        // Only the 60-pixel state is asked for, so the others drop out of the cache. It must keep
        // the shaped line alive by itself, or the counter would rise.
        cache.finish_frame();
        cache.line_box_state(*f.platform, SharedString(text), runs, {}, px(60), std::nullopt, std::nullopt);
    }
    EXPECT_EQ(cache.computed_count(), 1u);
}

TEST(LineBoxStateCache, ReuseRangeCarriesStatesOver)
{
    Fixture f;
    LineBoxStateCache& cache = f.window.line_box_cache();
    const LineLayoutRun runs[] = {{2, FontId{0}, 16, 20}};
    for (const char* text : {"aa", "bb", "cc"})
        cache.line_box_state(*f.platform, SharedString(text), runs, {}, std::nullopt, std::nullopt, std::nullopt);
    cache.finish_frame();
    // Carries over the states at 1 and 2 of the previous frame, "bb" and "cc", with the end not
    // included. They count as used in this frame without being asked for by their text.
    cache.reuse_range(1, 3);
    EXPECT_EQ(cache.line_index(), 2u);
    cache.finish_frame();
    for (const char* text : {"bb", "cc", "aa"})
        cache.line_box_state(*f.platform, SharedString(text), runs, {}, std::nullopt, std::nullopt, std::nullopt);
    // The first three texts cost three layouts. "aa" was not carried through the middle frame, so
    // it costs the fourth.
    EXPECT_EQ(f.platform->layout_calls, 4) << "only the state not carried over is computed again";
    EXPECT_EQ(cache.computed_count(), 4u);
}

TEST(LineBoxStateCacheDeathTest, ReuseRangeOutsideThePreviousFramePanics)
{
    // A new cache has an empty previous frame, so a range that reaches past 0 is out of bounds.
    // The order of start and end is checked too, with a message of its own.
    LineBoxStateCache cache;
    EXPECT_DEATH(cache.reuse_range(1, 0), "slice index starts at 1 but ends at 0");
    EXPECT_DEATH(cache.reuse_range(0, 5), "range end index 5 out of range for slice of length 0");
}

} // namespace
} // namespace rizu
