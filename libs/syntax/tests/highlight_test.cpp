#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "syntax/capture_names.hpp"
#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_parser.hpp"

namespace syntax {
namespace {

const SyntaxManager& manager()
{
    static const SyntaxManager instance = SyntaxManager::build();
    return instance;
}

// "start..end name" per span.
std::vector<std::string> spans_of(Language language, std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& span : highlight_spans(manager(), *manager().syntax(language), text))
        out.push_back(fmt::format("{}..{} {}", span.start, span.end, span.name));
    return out;
}

using Spans = std::vector<std::string>;

TEST(HighlightSpans, JavaScriptHighlightsAnSqlTemplateAsSql)
{
    // const q = sql`SELECT id FROM users`;
    // 0     6 8 10  14     21 24   29   35
    Spans expected = {
        "0..5 keyword",
        // The locals text comes before the highlights: its name wins the range.
        "6..7 local.definition", "6..7 local.definition", "6..7 local.definition",
        "8..9 operator",
        "10..13 function", "10..13 function", "10..13 function",
        "13..35 string",
        // The injected SQL, appended after the host's spans so far.
        "14..20 keyword", "21..23 field", "24..28 keyword", "29..34 type",
        "35..36 punctuation.delimiter",
    };
    EXPECT_EQ(spans_of(Language::JavaScript, "const q = sql`SELECT id FROM users`;"), expected);
}

TEST(HighlightSpans, RegexLiteralNamesNoLanguageAndStaysAHighlightMatch)
{
    Spans expected = {
        "0..3 keyword",
        "4..5 local.definition", "4..5 local.definition", "4..5 local.definition",
        "6..7 operator",
        "8..12 string.special",
        "8..9 operator", "9..11 injection.content", "11..12 operator",
        "12..13 punctuation.delimiter",
    };
    EXPECT_EQ(spans_of(Language::JavaScript, "let r = /a+/;"), expected);
}

TEST(HighlightSpans, HtmlInjectsScriptButNotTemplatesInsideIt)
{
    // <script>let a = css`b`;</script><style>a {}</style>
    Spans expected = {
        "0..1 punctuation.bracket", "1..7 tag", "7..8 punctuation.bracket",
        // JavaScript highlights alone: css`b` is not injected again.
        "8..11 keyword", "12..13 variable", "14..15 operator", "16..19 function", "19..22 string",
        "22..23 punctuation.delimiter",
        "8..23 markup.raw",
        "23..25 punctuation.bracket", "25..31 tag", "31..32 punctuation.bracket",
        "31..33 punctuation.bracket", "33..38 tag", "38..39 punctuation.bracket",
        // The style's CSS highlights are empty.
        "39..43 markup.raw",
        "43..45 punctuation.bracket", "45..50 tag", "50..51 punctuation.bracket",
    };
    EXPECT_EQ(spans_of(Language::Html, "<script>let a = css`b`;</script><style>a {}</style>"), expected);
}

TEST(HighlightSpans, RustMacroTokenTreeIsHighlightedAsRust)
{
    // m!(a + 1);
    Spans expected = {
        "0..1 function.macro", "0..1 function.macro", "0..2 function.macro", "1..2 operator",
        "2..3 punctuation.bracket",
        "3..4 variable", "5..6 operator", "7..8 constant.builtin", "8..9 punctuation.bracket",
        // The token tree parsed on its own as Rust.
        "2..3 punctuation.bracket", "3..4 variable", "5..6 operator", "7..8 constant.builtin",
        "8..9 punctuation.bracket",
        "9..10 punctuation.delimiter",
    };
    EXPECT_EQ(spans_of(Language::Rust, "m!(a + 1);"), expected);
}

TEST(HighlightSpans, GraphQLOperationsAndSchemasAreHighlighted)
{
    // query Hero($id: ID!) { hero(id: $id) @include(if: true) { name ...F } }
    Spans expected = {
        "0..5 keyword", "6..10 function", "10..11 punctuation.bracket", "11..14 variable.special",
        "14..15 punctuation.delimiter", "16..18 type", "18..19 punctuation.delimiter",
        "19..20 punctuation.bracket", "19..22 punctuation.bracket", "23..27 property", "27..28 punctuation.bracket",
        "28..30 variable.parameter", "30..31 punctuation.delimiter", "32..35 variable.special",
        "35..36 punctuation.bracket", "37..38 attribute", "37..45 attribute", "45..46 punctuation.bracket",
        "46..48 variable.parameter", "48..49 punctuation.delimiter", "50..54 boolean", "54..55 punctuation.bracket",
        "54..57 punctuation.bracket", "58..62 property", "63..66 punctuation.delimiter", "66..67 function",
        "68..69 punctuation.bracket", "68..71 punctuation.bracket",
    };
    EXPECT_EQ(spans_of(Language::GraphQL, "query Hero($id: ID!) { hero(id: $id) @include(if: true) { name ...F } }"),
              expected);

    // Every construct of a schema parses: nothing is left without its capture.
    const std::string_view schema = "\"\"\"A droid\"\"\"\n"
                                    "type Droid implements Node & Named {\n"
                                    "  friends(first: Int = 10): [Droid]\n"
                                    "}\n"
                                    "# a comment\n"
                                    "enum Episode { NEWHOPE EMPIRE }\n"
                                    "directive @auth(role: String) on FIELD_DEFINITION | OBJECT\n";
    const Spans spans = spans_of(Language::GraphQL, schema);
    auto at = [&](std::string_view word, std::string_view name) {
        const std::size_t start = schema.find(word);
        return fmt::format("{}..{} {}", start, start + word.size(), name);
    };
    for (const std::string& span :
         {at("\"\"\"A droid\"\"\"", "comment.doc"), at("type", "keyword"), at("Droid", "type"),
          at("implements", "keyword"), at("Named", "type"), at("friends", "property"),
          at("first", "variable.parameter"), at("10", "number"), at("# a comment", "comment"),
          at("Episode", "type"), at("directive", "keyword"), at("FIELD_DEFINITION", "constant"), at("OBJECT", "constant")})
        EXPECT_NE(std::find(spans.begin(), spans.end(), span), spans.end()) << span;

    // Under a code theme the keywords take a colour of their own.
    const std::string_view text = "query { hero }";
    const std::vector<StyledSegment> segments = highlight(manager(), Language::GraphQL, text);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().end, 5u);
    EXPECT_TRUE(segments.front().style.color);

    // A gql template in JavaScript is GraphQL.
    const Spans injected = spans_of(Language::JavaScript, "const q = gql`{ hero { name } }`;");
    EXPECT_NE(std::find(injected.begin(), injected.end(), "16..20 property"), injected.end());
}

TEST(HighlightSpans, EmptyTextAndPlainTextHaveNoSpans)
{
    EXPECT_TRUE(spans_of(Language::Rust, "").empty());
    EXPECT_TRUE(spans_of(Language::Plain, "{\"a\": 1} whatever").empty());
    EXPECT_TRUE(spans_of(Language::CMake, "project(x)").empty());
    EXPECT_TRUE(highlight(manager(), Language::Diff, "+a\n-b\n").front().style == rizu::SpanStyle{});
}

rizu::SpanStyle colored(std::uint32_t rgba)
{
    rizu::SpanStyle style;
    style.color = rizu::hsla_from_u32(rgba);
    return style;
}

SyntaxTheme test_theme()
{
    SyntaxTheme theme;
    theme.variable = SyntaxItemStyle{rizu::hsla_from_u32(0x111111ff), std::nullopt, std::nullopt};
    theme.constant = SyntaxItemStyle{rizu::hsla_from_u32(0x222222ff), std::nullopt, 700.0f};
    theme.comment = SyntaxItemStyle{std::nullopt, SyntaxFontStyle::Italic, std::nullopt};
    theme.string = SyntaxItemStyle{rizu::hsla_from_u32(0x333333ff), SyntaxFontStyle::Normal, std::nullopt};
    return theme;
}

TEST(FlattenSpanRangeStyles, OverlaysFieldByFieldAndKeepsCaptureEnds)
{
    SyntaxTheme theme = test_theme();
    // comment over 0..10 sets italic only; constant over 2..4 sets colour and
    // weight; string over 6..8 turns the text upright again.
    HighlightSpan spans[] = {{0, 10, "comment"}, {2, 4, "constant"}, {6, 8, "string"}, {8, 8, "variable"}};
    auto segments = flatten_span_range_styles(theme, spans, 12);
    rizu::SpanStyle italic;
    italic.font_style = rizu::FontStyle::Italic;
    rizu::SpanStyle constant = colored(0x222222ff);
    constant.font_style = rizu::FontStyle::Italic;
    constant.font_weight = rizu::FontWeight{700};
    rizu::SpanStyle string = colored(0x333333ff);
    string.font_style = rizu::FontStyle::Normal;
    std::vector<StyledSegment> expected = {
        {italic, 0, 2}, {constant, 2, 4}, {italic, 4, 6}, {string, 6, 8},
        // 8 is the (empty) variable capture's end: no merge across it.
        {italic, 8, 10}, {rizu::SpanStyle{}, 10, 12},
    };
    EXPECT_EQ(segments, expected);
}

TEST(FlattenSpanRangeStyles, UnstyledCapturesStillSplitAndClipping)
{
    SyntaxTheme theme = test_theme();
    // local.scope resolves to no style but its end stays a boundary; a span
    // past the text is clipped to its end. Equal pieces merge only where no
    // capture ends.
    HighlightSpan spans[] = {{0, 6, "variable"}, {0, 3, "local.scope"}, {4, 99, "variable"}};
    auto segments = flatten_span_range_styles(theme, spans, 8);
    std::vector<StyledSegment> expected = {
        {colored(0x111111ff), 0, 3}, {colored(0x111111ff), 3, 6}, {colored(0x111111ff), 6, 8},
    };
    EXPECT_EQ(segments, expected);

    auto none = flatten_span_range_styles(theme, {}, 5);
    EXPECT_EQ(none, (std::vector<StyledSegment>{{rizu::SpanStyle{}, 0, 5}}));
    auto empty = flatten_span_range_styles(theme, {}, 0);
    EXPECT_EQ(empty, (std::vector<StyledSegment>{{rizu::SpanStyle{}, 0, 0}}));
}

TEST(FlattenSpanRangeStyles, ManyDistinctNamesEachKeepTheirOwnStyle)
{
    SyntaxTheme theme;
    for (std::size_t i = 0; i < capture_style_count; ++i)
        theme.capture_style(i) = SyntaxItemStyle{rizu::hsla_from_u32(0x010203ffu + static_cast<std::uint32_t>(i << 8)),
                                                 std::nullopt, std::nullopt};
    // Every table name, then the same names with a suffix that falls back.
    std::vector<std::string> names;
    for (auto name : capture_names())
        names.emplace_back(name);
    for (auto name : capture_names())
        names.push_back(std::string(name) + ".extra");
    std::vector<HighlightSpan> spans;
    for (std::size_t i = 0; i < names.size(); ++i)
        spans.push_back({i * 2, i * 2 + 1, names[i]});
    auto segments = flatten_span_range_styles(theme, spans, names.size() * 2);
    auto style_at = [&](std::size_t offset) {
        for (const auto& segment : segments) {
            if (segment.start <= offset && offset < segment.end)
                return segment.style;
        }
        return rizu::SpanStyle{};
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        // text.literal.extra falls back to "text", which is no capture.
        EXPECT_EQ(style_at(i * 2), capture_names_table(theme, names[i]).value_or(rizu::SpanStyle{})) << names[i];
        EXPECT_EQ(style_at(i * 2 + 1), rizu::SpanStyle{});
    }
}

TEST(HighlightSpans, SameNameCapturesBridgeTheGapAndAnIdenticalRangeKeepsItsFirstName)
{
    // In `[a, b]` the two elements are separate captures of one name with
    // nothing between them: the comma is covered too. A node captured by two
    // patterns keeps the first name.
    auto spans = spans_of(Language::Python, "[a, b]");
    Spans expected = {
        "0..1 punctuation.bracket", "1..2 variable", "2..3 punctuation.delimiter", "4..5 variable",
        "5..6 punctuation.bracket",
    };
    EXPECT_EQ(spans, expected);
}

TEST(CodeSpanRuns, FillGapsWithTheBaseStyleAndCoverTheText)
{
    rizu::SpanStyle base;
    base.font_family = rizu::SharedString("Lilex");
    std::vector<StyledSegment> segments = {{colored(0x111111ff), 2, 4}, {rizu::SpanStyle{}, 4, 4}};
    auto runs = code_span_runs(segments, base, 7);
    rizu::SpanStyle styled = base;
    styled.color = rizu::hsla_from_u32(0x111111ff);
    std::vector<rizu::SpanStyleRun> expected = {{base, 2}, {styled, 2}, {base, 0}, {base, 3}};
    EXPECT_EQ(runs, expected);

    // Empty text: one run of length 0 in the base style.
    auto empty = code_span_runs(flatten_span_range_styles(SyntaxTheme{}, {}, 0), base, 0);
    EXPECT_EQ(empty, (std::vector<rizu::SpanStyleRun>{{base, 0}}));
}

// Indexed runs laid over `base` as a span lays them, the text past them in
// the first style: what a code block draws from a highlight.
std::vector<rizu::SpanStyleRun> laid_over(const HighlightRuns& highlight, const rizu::SpanStyle& base,
                                          std::size_t text_len)
{
    std::vector<rizu::SpanStyleRun> out;
    std::size_t covered = 0;
    for (const auto& run : highlight.runs) {
        rizu::SpanStyle style = base;
        overlay_span_style(style, highlight.styles.at(run.style));
        out.push_back({std::move(style), run.len});
        covered += run.len;
    }
    if (covered < text_len)
        out.push_back({base, text_len - covered});
    return out;
}

// The style of each byte under the runs.
std::vector<rizu::SpanStyle> byte_styles(const std::vector<rizu::SpanStyleRun>& runs)
{
    std::vector<rizu::SpanStyle> out;
    for (const auto& run : runs)
        out.insert(out.end(), run.len, *run.span_style);
    return out;
}

// The compact highlight a code block keeps draws every byte in the style the
// full segments give it, in each theme, also cut short while a block grows.
TEST(HighlightRuns, GiveTheSameStylesAsTheSegmentsTheyReplace)
{
    rizu::SpanStyle base;
    base.font_family = rizu::SharedString("Lilex");
    base.color = rizu::hsla_from_u32(0x222222ff);
    const std::string rust = "/// Docs\nfn main() -> u32 { let s = \"text\"; 'a'; x.len() as u32 + 0x2a }\n";
    const std::string cpp = "#include <vector>\ntemplate <class T> struct A { int f(T t) const { return t * 2; } };\n";
    const std::string markdown = "# Title\n\n```rust\nfn f() {}\n```\n*em* and `code`\n";
    // Long enough for thousands of pieces, with nested and injected captures.
    std::string long_cpp;
    for (int i = 0; i < 300; ++i)
        long_cpp += i % 6 == 0 ? fmt::format("/* step {} */ // \"quoted\"\n", i)
                               : fmt::format("auto step_{0}(int x) noexcept {{ return std::max(x * {0}, 'c'); }}\n", i);
    const std::string javascript = "const q = sql`SELECT id FROM t WHERE id = ${id}`; /a+/.test(s) // done\n";
    struct Case {
        Language language;
        const std::string& code;
    };
    SyntaxManager& built = const_cast<SyntaxManager&>(manager());
    const SyntaxTheme before = built.syntax_theme;
    for (const SyntaxTheme& theme : {default_light_syntax_theme(), default_dark_syntax_theme()}) {
        built.syntax_theme = theme;
        for (const Case& c : {Case{Language::Rust, rust}, Case{Language::Cpp, cpp}, Case{Language::Markdown, markdown},
                             Case{Language::Cpp, long_cpp}, Case{Language::JavaScript, javascript}}) {
            SCOPED_TRACE(c.code.substr(0, 80));
            const auto segments = highlight(built, c.language, c.code);
            const HighlightRuns runs = highlight_runs(built, c.language, c.code);
            EXPECT_EQ(laid_over(runs, base, c.code.size()), code_span_runs(segments, base, c.code.size()));
            EXPECT_LT(runs.styles.size(), segments.size()) << "each style is kept once";
            for (std::size_t cut : {std::size_t{0}, std::size_t{5}, c.code.size() / 2, c.code.size()}) {
                std::vector<StyledSegment> kept;
                for (const auto& segment : segments)
                    if (segment.start < cut)
                        kept.push_back({segment.style, segment.start, std::min(segment.end, cut)});
                EXPECT_EQ(byte_styles(laid_over(highlight_runs_before(runs, cut), base, c.code.size())),
                          byte_styles(code_span_runs(kept, base, c.code.size())))
                    << "cut at " << cut;
            }
        }
    }
    built.syntax_theme = before;
}

TEST(Highlight, AThemeChangeChangesTheRuns)
{
    std::string_view code = "fn main() { let x = 42; }";
    SyntaxManager& built = const_cast<SyntaxManager&>(manager());
    SyntaxTheme before = built.syntax_theme;
    built.syntax_theme = default_light_syntax_theme();
    auto light = code_span_runs(highlight(built, Language::Rust, code), rizu::SpanStyle{}, code.size());
    built.syntax_theme = default_dark_syntax_theme();
    auto dark = code_span_runs(highlight(built, Language::Rust, code), rizu::SpanStyle{}, code.size());
    built.syntax_theme = before;
    EXPECT_NE(light, dark);
    // The keyword "fn" takes each theme's keyword colour.
    EXPECT_EQ(light.front().span_style->color, default_light_syntax_theme().keyword->color);
    EXPECT_EQ(dark.front().span_style->color, default_dark_syntax_theme().keyword->color);
}

} // namespace
} // namespace syntax
