#include <gtest/gtest.h>

#include <fmt/format.h>

#include "rizu-test/test_text_system.hpp"
#include "rizu/components/span/span_builder.hpp"
#include "rizu/components/span/span_layout.hpp"
#include "rizu/line/line_box_paint.hpp"
#include "rizu/text_system/text_shaper.hpp"
#include "rizu/scene.hpp"

namespace rizu {
namespace {

TEST(SpanBuilder, StylesApplyBetweenPushAndPop)
{
    SpanBuilder builder;
    builder.push("a");
    TextStyleRefinement bold;
    bold.font_weight = FontWeight::bold();
    builder.push_style(bold);
    builder.push("b");
    builder.pop_style();
    builder.push("c");
    builder.push_range({"link", 1, 2});
    auto built = builder.into_span();
    ASSERT_TRUE(built.has_value());
    auto& [content, ranges] = *built;
    EXPECT_EQ(content.text, "abc");
    ASSERT_EQ(content.runs.size(), 3u);
    EXPECT_EQ(content.runs[0], (SpanStyleRun{std::nullopt, 1}));
    ASSERT_TRUE(content.runs[1].span_style.has_value());
    EXPECT_EQ(content.runs[1].span_style->font_weight, FontWeight::bold());
    EXPECT_FALSE(content.runs[2].span_style.has_value());
    EXPECT_EQ(ranges, (std::vector<MarkedRange>{{"link", 1, 2}}));
}

TEST(SpanBuilder, PushedStylesAccumulateInOneEntry)
{
    SpanBuilder builder;
    TextStyleRefinement bold, red;
    bold.font_weight = FontWeight::bold();
    red.color = Hsla{0, 1, 0.5f, 1};
    builder.push_style(bold);
    builder.push_style(red);
    builder.push("x");
    builder.pop_style();
    builder.push("y");
    auto built = builder.into_span();
    const auto& runs = built->first.runs;
    EXPECT_EQ(runs[0].span_style->font_weight, FontWeight::bold());
    EXPECT_EQ(runs[0].span_style->color, red.color);
    EXPECT_FALSE(runs[1].span_style.has_value()) << "one pop empties the stack";
}

TEST(SpanBuilder, WithoutTextGivesNoSpan)
{
    SpanBuilder builder;
    builder.push_range({"x", 0, 0});
    EXPECT_FALSE(builder.into_span().has_value());
}

TEST(SpanBuilderDeathTest, RangesAfterBuildingPanic)
{
    SpanBuilder builder;
    builder.push("a");
    (void)builder.into_span();
    EXPECT_DEATH(builder.push_range({"x", 0, 1}), "default option value must be present");
}

struct SpanFixture {
    std::shared_ptr<rizu_test::TestTextSystem> platform = std::make_shared<rizu_test::TestTextSystem>();
    WindowTextSystem text_system{std::make_shared<TextSystem>(platform, TextSystem::default_fallback_stack())};

    SpanMeasureInput input(std::string_view text)
    {
        SpanMeasureInput in;
        in.text = SharedString(text);
        in.line_height = px(20);
        in.line_runs = {LineRun{text.size(), FontId{0}, px(16), px(20), Hsla::black(), {}, {}, {}}};
        in.state = std::make_shared<SpanLayoutState>();
        return in;
    }
    Size<Pixels> measure(const SpanMeasureInput& in, AvailableSpace width)
    {
        return measure_span(in, {}, {width, AvailableSpace::max_content()}, text_system);
    }
};

TEST(SpanMeasure, WrapsWhenTheStyleAllows)
{
    SpanFixture f;
    auto in = f.input("hello world");
    EXPECT_EQ(f.measure(in, AvailableSpace::min_content()), size(px(0), px(20)));
    EXPECT_EQ(f.measure(in, AvailableSpace::definite(px(90))), size(px(90), px(40)));
    EXPECT_EQ(f.measure(in, AvailableSpace::max_content()), size(px(110), px(20)));

    auto nowrap = f.input("hello world");
    nowrap.white_space = WhiteSpace::Nowrap;
    EXPECT_EQ(f.measure(nowrap, AvailableSpace::definite(px(50))), size(px(110), px(20)));
    nowrap.line_clamp = 3;
    nowrap.state = std::make_shared<SpanLayoutState>();
    EXPECT_EQ(f.measure(nowrap, AvailableSpace::definite(px(50))).height, px(40)) << "a clamp wraps anyway";
}

TEST(SpanMeasure, RepeatedWidthIsAnsweredFromTheMeasurement)
{
    SpanFixture f;
    auto in = f.input("hello world");
    f.measure(in, AvailableSpace::definite(px(90)));
    f.measure(in, AvailableSpace::definite(px(90)));
    EXPECT_EQ(f.platform->layout_calls, 1);
    EXPECT_EQ(f.measure(in, AvailableSpace::definite(px(200))), size(px(110), px(20))) << "measured anew";
    EXPECT_EQ(f.platform->layout_calls, 1) << "the shaped line wrapped again";
}

TEST(SpanMeasure, WidthIsTheWidestParagraphRoundedUp)
{
    SpanFixture f;
    auto in = f.input("ab\nc");
    // Widths 20 and 10 plus an 80.2-wide element at the end of "c".
    in.element_sizes = {{{{}, {px(80.2f), px(10)}}, 4}};
    EXPECT_EQ(f.measure(in, AvailableSpace::max_content()), size(px(91), px(40)));
    EXPECT_EQ(in.state->element_layouts[0].bounds.origin, point(px(10), px(20)));
    EXPECT_EQ(in.state->element_layouts[0].utf8_ix, 4u);

    auto empty = f.input("");
    empty.line_runs.clear();
    EXPECT_EQ(f.measure(empty, AvailableSpace::definite(px(100))), size(px(0), px(20)));
}

// Indexed runs take their table's style; an index outside the table, and
// text past the runs, take the first; runs past the text are dropped.
TEST(SpanIndexedRuns, ExpandToTheirTableStyles)
{
    const LineRun plain{0, FontId{0}, px(16), px(20), Hsla::black(), {}, {}, {}};
    LineRun red = plain;
    red.color = hsla_from_u32(0xff0000ff);
    const std::vector<LineRun> table = {plain, red};
    const std::vector<IndexedStyleRun> runs = {{2, 1}, {0, 0}, {3, 7}, {4, 1}, {9, 1}};
    auto with_len = [](LineRun run, std::size_t len) {
        run.len = len;
        return run;
    };
    EXPECT_EQ(runs_for_indexed_styles(table, runs, 7),
              (std::vector<LineRun>{with_len(red, 2), with_len(plain, 0), with_len(plain, 3), with_len(red, 2)}));
    EXPECT_EQ(runs_for_indexed_styles(table, std::vector<IndexedStyleRun>{{2, 1}}, 5),
              (std::vector<LineRun>{with_len(red, 2), with_len(plain, 3)}));
    EXPECT_TRUE(runs_for_indexed_styles(table, {}, 0).empty());
}

// A span that keeps its lines between frames must not keep a paragraph
// left for a later frame: measuring one drops what the span was laid out from.
TEST(SpanIndexedRuns, AMeasurementWithALineLeftForLaterIsNotKept)
{
    SpanFixture f;
    auto kept = [&](std::string text) {
        auto in = f.input(text);
        in.line_runs.clear();
        in.indexed_runs = std::make_shared<const std::vector<IndexedStyleRun>>();
        in.table = {LineRun{0, FontId{0}, px(16), px(20), Hsla::black(), {}, {}, {}}};
        in.state->source = SpanLayoutSource{in.text, in.indexed_runs, in.table};
        f.measure(in, AvailableSpace::definite(px(400)));
        return in.state->source.has_value();
    };
    EXPECT_TRUE(kept("short line\nand another"));
    // Letters that never repeat a piece, so that no piece is found shaped.
    std::string long_paragraph(512u << 10, 'a');
    std::uint32_t seed = 1;
    for (char& c : long_paragraph) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (seed >> 27));
    }
    EXPECT_FALSE(kept(long_paragraph)) << "512 KB in one paragraph is shaped over several frames";
}

// A code block's text comes as a new copy every frame: the span keeps its
// lines while the bytes are the same, and lays them out again when any differs.
TEST(SpanIndexedRuns, TheSameTextInANewCopyKeepsTheLines)
{
    const auto runs = std::make_shared<const std::vector<IndexedStyleRun>>();
    const SpanLayoutSource kept{SharedString(std::string("int x;\nint y;")), runs, {}};
    EXPECT_TRUE(kept.same_as(SpanLayoutSource{SharedString(std::string("int x;\nint y;")), runs, {}}));
    EXPECT_FALSE(kept.same_as(SpanLayoutSource{SharedString(std::string("int x;\nint z;")), runs, {}}));
    EXPECT_FALSE(kept.same_as(SpanLayoutSource{SharedString(std::string("int x;")), runs, {}}));
    EXPECT_FALSE(kept.same_as(SpanLayoutSource{kept.text, std::make_shared<const std::vector<IndexedStyleRun>>(), {}}))
        << "new runs";
}

TEST(SpanLayout, BoundsAreZeroBeforePrepaint)
{
    SpanFixture f;
    auto in = f.input("hello");
    f.measure(in, AvailableSpace::max_content());
    SpanLayout layout(in.state);
    EXPECT_EQ(layout.bounds(), Bounds<Pixels>{});
    EXPECT_EQ(layout.line_box_count(), 1u);
    prepaint_span(*in.state, {{px(5), px(6)}, {px(50), px(20)}});
    EXPECT_EQ(layout.bounds().origin, point(px(5), px(6)));
}

// Glyph ids are the characters in the test text system.
struct TextGlyphs : GlyphPainter {
    std::u32string text;
    std::vector<Point<Pixels>> origins;
    xstd::Result<void> paint_glyph(Point<Pixels> origin, FontId, GlyphId id, Pixels, Hsla) override
    {
        text += static_cast<char32_t>(id);
        origins.push_back(origin);
        return {};
    }
    xstd::Result<void> paint_emoji(Point<Pixels> origin, FontId, GlyphId id, Pixels size) override
    {
        return paint_glyph(origin, {}, id, size, {});
    }
};

// A long unwrapped text (a code block of thousands of lines) keeps glyphs
// only for the rows in view: the layout has every row at its height, and
// painting shapes the rows that show and lets go of those scrolled away.
TEST(SpanLayout, ALongUnwrappedTextIsShapedWhereItShows)
{
    SpanFixture f;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += fmt::format("line {:04}\n", i);
    text += "end";
    auto in = f.input(text);
    in.white_space = WhiteSpace::Nowrap;
    const Size<Pixels> size = f.measure(in, AvailableSpace::definite(px(300)));
    EXPECT_EQ(size, rizu::size(px(90), px(20 * 1001))) << "every row at its height, as wide as the widest";
    EXPECT_EQ(f.platform->layout_calls, 1) << "only the first row is shaped by the layout";
    prepaint_span(*in.state, {{px(5), px(0)}, size});

    Scene scene;
    PaintContext cx(scene, {px(400), px(30000)}, 1);
    auto paint_rows = [&](int first, int rows) {
        TextGlyphs glyphs;
        cx.push_content_mask(ContentMask<Pixels>::covering({{px(0), px(20.0f * first)}, {px(400), px(20.0f * rows)}}));
        paint_span(*in.state, std::nullopt, f.text_system, cx, glyphs);
        cx.pop_content_mask();
        return glyphs;
    };
    auto shaped_rows = [&] {
        std::size_t n = 0;
        for (const LineBox& box : in.state->line_boxes)
            n += box.state->is_unshaped() ? 0 : 1;
        return n;
    };
    const TextGlyphs middle = paint_rows(500, 3);
    EXPECT_EQ(middle.text, U"line 0500line 0501line 0502");
    ASSERT_FALSE(middle.origins.empty());
    EXPECT_EQ(middle.origins.front(), point(px(5), px(20 * 500 + 13))) << "on the row the layout gave it";
    EXPECT_EQ(shaped_rows(), 3u);

    const TextGlyphs top = paint_rows(0, 2);
    EXPECT_EQ(top.text, U"line 0000line 0001");
    EXPECT_EQ(shaped_rows(), 2u) << "the rows scrolled away are let go";
    EXPECT_EQ(paint_rows(1000, 1).text, U"end");

    // Shorter text is shaped whole by the layout.
    auto whole = f.input(text.substr(0, 4000));
    whole.white_space = WhiteSpace::Nowrap;
    f.measure(whole, AvailableSpace::definite(px(300)));
    std::size_t unshaped = 0;
    for (const LineBox& box : whole.state->line_boxes)
        unshaped += box.state->is_unshaped() ? 1 : 0;
    EXPECT_EQ(unshaped, 0u);

    // A first row of characters of several bytes sizes no row left unshaped:
    // sized by its bytes, the ASCII rows would come out half as wide and the
    // block would cut them off.
    auto accented_first = f.input("\xc3\xa9\xc3\xa9\xc3\xa9\n" + text);
    accented_first.white_space = WhiteSpace::Nowrap;
    EXPECT_EQ(f.measure(accented_first, AvailableSpace::definite(px(300))).width, px(90));
}

// A streamed code block grows by a few lines a frame past the size where
// its rows are shaped as they show: each frame's rows are cut from the text
// of that frame, so the first row of a new chunk starts at its own first byte.
TEST(SpanLayout, ALongTextGrowingByChunksKeepsEachRowAtItsLine)
{
    SpanFixture f;
    const auto state = std::make_shared<SpanLayoutState>();
    std::string text;
    for (int chunk = 0; chunk < 48; ++chunk) {
        for (int i = 0; i < 10; ++i)
            text += fmt::format("const value_{0} = compute(\"text\", {0}); // step\n", chunk * 10 + i);
        auto in = f.input(text);
        in.white_space = WhiteSpace::Nowrap;
        in.state = state;
        state->measurement.reset();
        const Size<Pixels> size = f.measure(in, AvailableSpace::definite(px(600)));
        prepaint_span(*state, {{px(5), px(0)}, size});

        // The chunk just added and the row before it, as a list scrolled to its end shows them.
        const int first = std::max(0, chunk * 10 - 1);
        Scene scene;
        PaintContext cx(scene, {px(800), px(20000)}, 1);
        cx.push_content_mask(ContentMask<Pixels>::covering({{px(0), px(20.0f * first)}, {px(800), px(20.0f * 11)}}));
        TextGlyphs glyphs;
        paint_span(*state, std::nullopt, f.text_system, cx, glyphs);
        cx.pop_content_mask();
        f.text_system.line_box_cache().finish_frame();

        std::u32string expected;
        for (int row = first; row < chunk * 10 + 10; ++row)
            for (char c : fmt::format("const value_{0} = compute(\"text\", {0}); // step", row))
                expected += static_cast<char32_t>(c);
        ASSERT_EQ(glyphs.text, expected) << "chunk " << chunk;
        for (std::size_t i = 0; i < glyphs.origins.size(); ++i)
            if (i == 0 || glyphs.origins[i].y != glyphs.origins[i - 1].y)
                ASSERT_EQ(glyphs.origins[i].x, px(5)) << "chunk " << chunk << ", glyph " << i;
    }
}

// A long wrapping text in a font whose characters all advance alike (a code
// block) leaves the rows that fit to the painter, as an unwrapped one does;
// those that wrap are laid out. What shows is what the whole layout paints.
TEST(SpanLayout, ALongWrappedTextPaintsTheRowsInViewAsWhenShapedWhole)
{
    SpanFixture f;
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += i % 4 == 0 ? fmt::format("value_{0} = compute({0}) with a remark that runs past the width\n", i)
                           : fmt::format("value_{0} = compute({0});\n", i);
    auto in = f.input(text);
    const Pixels width = px(300);
    const Size<Pixels> size = f.measure(in, AvailableSpace::definite(width));
    const LineBoxes whole = TextShaper::shape_paragraphs(f.text_system, in.text, in.line_runs,
                                                         {.wrap_width = width, .line_height = px(20)});
    Pixels whole_height;
    for (const LineBox& box : whole)
        whole_height += box.state->size().height;
    EXPECT_EQ(size.height, whole_height);
    auto shaped_rows = [&] {
        std::size_t n = 0;
        for (const LineBox& box : in.state->line_boxes)
            n += box.state->is_unshaped() ? 0 : 1;
        return n;
    };
    EXPECT_EQ(shaped_rows(), 152u) << "the 150 rows that wrap, the one that sized the others, the empty last";
    prepaint_span(*in.state, {{px(5), px(0)}, size});

    Scene scene;
    PaintContext cx(scene, {px(400), px(30000)}, 1);
    for (Pixels top : {px(0), px(4000), size.height - px(200), px(2010)}) {
        cx.push_content_mask(ContentMask<Pixels>::covering({{px(0), top}, {px(400), px(200)}}));
        TextGlyphs shown, expected;
        paint_span(*in.state, std::nullopt, f.text_system, cx, shown);
        Pixels y;
        for (const LineBox& box : whole) {
            LineBoxPaintParams params;
            params.origin = {px(5), y};
            params.available_width = size.width;
            ASSERT_TRUE(paint_line_box(box, params, f.text_system, cx, expected).has_value());
            y += box.state->size().height;
        }
        cx.pop_content_mask();
        f.text_system.line_box_cache().finish_frame();
        ASSERT_FALSE(expected.text.empty());
        EXPECT_EQ(shown.text, expected.text) << "from " << top.value;
        EXPECT_EQ(shown.origins, expected.origins) << "from " << top.value;
    }
    EXPECT_LE(shaped_rows(), 152u + 11) << "rows scrolled away are let go";
}

// A flex layout asks a wrapping text at a few widths in every frame: a long
// text keeps its lines at each, and the lines it holds are those of the
// width asked last.
TEST(SpanMeasure, ALongWrappingTextAskedAtSeveralWidthsIsNotLaidOutAgain)
{
    SpanFixture f;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += fmt::format("line {:04} and more\n", i);
    auto in = f.input(text);
    const std::vector<AvailableSpace> widths{AvailableSpace::definite(px(0)), AvailableSpace::definite(px(60)),
                                             AvailableSpace::definite(px(300))};
    auto lines_height = [&] {
        Pixels height;
        for (const LineBox& box : in.state->line_boxes)
            height += box.state->size().height;
        return height;
    };
    std::vector<Size<Pixels>> first;
    for (AvailableSpace width : widths) {
        first.push_back(f.measure(in, width));
        EXPECT_EQ(lines_height(), first.back().height);
    }
    EXPECT_NE(first[0], first[2]);
    const std::size_t lookups = f.text_system.line_box_cache().line_index();
    for (int frame = 0; frame < 3; ++frame) {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_EQ(f.measure(in, widths[i]), first[i]) << "frame " << frame << ", width " << i;
            EXPECT_EQ(lines_height(), first[i].height) << "the lines of the width asked last";
        }
    }
    EXPECT_EQ(f.text_system.line_box_cache().line_index(), lookups) << "no line looked up again";

    // A fourth width pushes out the one asked longest ago.
    f.measure(in, AvailableSpace::definite(px(120)));
    f.measure(in, AvailableSpace::definite(px(0)));
    EXPECT_GT(f.text_system.line_box_cache().line_index(), lookups);

    // A short text keeps only its last width.
    auto short_text = f.input("hello world");
    f.measure(short_text, AvailableSpace::definite(px(60)));
    f.measure(short_text, AvailableSpace::definite(px(300)));
    EXPECT_TRUE(short_text.state->other_widths.empty());
}

TEST(SpanLayoutDeathTest, PaintBeforePrepaintPanics)
{
    SpanFixture f;
    auto in = f.input("hello");
    f.measure(in, AvailableSpace::max_content());
    Scene scene;
    PaintContext cx(scene, {px(100), px(100)}, 1);
    struct NoGlyphs : GlyphPainter {
        xstd::Result<void> paint_glyph(Point<Pixels>, FontId, GlyphId, Pixels, Hsla) override { return {}; }
        xstd::Result<void> paint_emoji(Point<Pixels>, FontId, GlyphId, Pixels) override { return {}; }
    } glyphs;
    EXPECT_DEATH(paint_span(*in.state, std::nullopt, f.text_system, cx, glyphs),
                 "prepaint should be completed for span layout");
}

} // namespace
} // namespace rizu
