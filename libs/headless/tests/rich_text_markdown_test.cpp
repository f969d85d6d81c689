/*
 * Checks how markdown and HTML become a flat list of rich-text records: opening tags, spans, texts
 * and their ends. Positions come in pairs, a byte offset in the source and an offset in the shown
 * text, and much of the checking is that the two stay in step. Small helpers flatten the records
 * in two ways, as debug lines for structure and as shown text for content, and the tests compare
 * or search those strings. Later tests cover size, random input and views into longer buffers. The
 * tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/rich_text/compute_html.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"

namespace headless::rich_text {
namespace {

// Gives one debug line per record in document order, so an index into the result is an index into
// the records.
std::vector<std::string> forms(std::string_view markdown)
{
    std::vector<std::string> out;
    for (const RichTextMarkup& markup : markdown_to_rich_text(markdown))
        out.push_back(debug_form(markup));
    return out;
}

// Ends each line with a line feed, the last one included; expected strings that are compared whole
// need that final line feed too.
std::string joined(std::string_view markdown)
{
    std::string out;
    for (const std::string& line : forms(markdown))
        out += line + "\n";
    return out;
}

// What a list of records shows: the source slice of every text record, with
// "|" between records.
std::string shown(std::string_view markdown)
{
    // A flag marks the first text rather than a test for an empty result, so a first record that
    // shows nothing would still be followed by a separator.
    std::string out;
    bool first = true;
    for (const RichTextMarkup& markup : markdown_to_rich_text(markdown)) {
        if (const auto* text = std::get_if<Text>(&markup)) {
            // The exchange returns the old flag and clears it in one step: the first text sees
            // true and gets no bar, later ones see false and get one.
            if (!std::exchange(first, false))
                out += "|";
            out += shown_text(markdown, *text);
        }
    }
    return out;
}

// A closing bracket belongs to the address only if its opener is inside the address too. In "(see
// .../Foo_(bar))" the first closer matches the one after "Foo_" and stays, while the second closes
// the sentence's bracket and is left off, as are a trailing full stop or comma.
TEST(FindLinks, KeepsAnAddresssBalancedClosersAndDropsTheSentences)
{
    struct Case {
        const char* text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"see https://en.wikipedia.org/wiki/Foo_(bar) now", {"https://en.wikipedia.org/wiki/Foo_(bar)"}},
        {"(see https://en.wikipedia.org/wiki/Foo_(bar))", {"https://en.wikipedia.org/wiki/Foo_(bar)"}},
        {"(see https://example.com/a).", {"https://example.com/a"}},
        {"at https://example.com/x?q=1, or [https://example.com/y]", {"https://example.com/x?q=1", "https://example.com/y"}},
        {"write to ann@example.org.", {"ann@example.org"}},
        {"no link (here)", {}},
    };
    for (const Case& c : cases) {
        const std::string_view text = c.text;
        std::vector<std::string> got;
        // The end offset is exclusive, so the length is end minus start.
        for (const FoundLink& found : find_links(text))
            got.emplace_back(text.substr(found.start, found.end - found.start));
        EXPECT_EQ(got, c.links) << c.text;
    }
}

TEST(MarkdownToRichText, ADetectedLinksRangesCoverExactlyItsText)
{
    const std::string markdown = "**x** see https://en.wikipedia.org/wiki/Foo_(bar).";
    const std::string url = "https://en.wikipedia.org/wiki/Foo_(bar)";
    // The address starts at byte 10, after "**x** see ", and is 39 bytes long, so its source range
    // is 10 to 49. In shown text the four asterisks are gone, which makes it 6 to 45.
    const std::size_t at = markdown.find(url);
    const auto list = markdown_to_rich_text(markdown);
    std::size_t links = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto* span = std::get_if<RichTextSpan>(&list[i]);
        // Only spans can hold a link, so other records give a null pointer here and are skipped.
        const auto* link = span ? kind_if<LinkSpan>(span) : nullptr;
        if (!link)
            continue;
        ++links;
        EXPECT_EQ(link->url.view(), url);
        EXPECT_EQ(link->utf8_range, (Utf8Range{at, at + url.size()}));
        EXPECT_EQ(link->rich_text_range.start.source, at);
        EXPECT_EQ(link->rich_text_range.end.source, at + url.size());
        // "x see " shows before it: the rich-text positions skip the asterisks.
        EXPECT_EQ(link->rich_text_range.start.rich, at - 4);
        EXPECT_EQ(link->rich_text_range.end.rich - link->rich_text_range.start.rich, url.size());
        // The link's text must be the record right after its span. The bound is asserted first
        // because the next line indexes with it.
        ASSERT_LT(i + 1, list.size());
        const auto* text = std::get_if<Text>(&list[i + 1]);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->rich_text_range, link->rich_text_range);
    }
    // Without this count the test would pass when no link was found at all, since the checks in
    // the loop would never run.
    EXPECT_EQ(links, 1u);
    EXPECT_EQ(shown(markdown), "x| see |" + url + "|.");
}

// Compares the complete record list, so an extra, missing or reordered record fails as well as a
// wrong position. Each pair reads (source, rich).
TEST(MarkdownToRichText, WorkedExamplesGiveTheirRecords)
{
    struct Case {
        const char* markdown;
        const char* expected;
    };
    // In "a\nb" the soft break takes one rich position, so "b" starts at (2, 2). For a code span
    // the source skips the backtick but the rich side does not, giving (1, 0). List items and
    // paragraphs are also one rich position apart: in "ab\n\ncd" the second text starts at source
    // 4 but rich 3. A paragraph that reaches the end of the input without a line feed ends one
    // byte before it, so there "cd" runs to 6 while its paragraph stops at 5.
    const Case cases[] = {
        {"", ""},
        {"a\nb",
         "Tag(ParagraphTag { rich_text_range: (0, 0)..(2, 3) })\n"
         "Text(Text { rich_text_range: (0, 0)..(1, 1) })\n"
         "SoftBreak((1, 1))\n"
         "Text(Text { rich_text_range: (2, 2)..(3, 3) })\n"
         "TagEnd(ParagraphTagEnd { rich_text_ix: (2, 3) })\n"},
        {"`a`",
         "Tag(ParagraphTag { rich_text_range: (0, 0)..(2, 1) })\n"
         "Span(CodeSpan { rich_text_range: (1, 0)..(2, 1) })\n"
         "Text(Text { rich_text_range: (1, 0)..(2, 1) })\n"
         "SpanEnd(CodeSpanEnd { rich_text_ix: (2, 1) })\n"
         "TagEnd(ParagraphTagEnd { rich_text_ix: (2, 1) })\n"},
        {"- a\n- b\n",
         "Tag(ListTag { list_level: 0, start_ix: None, rich_text_range: (0, 0)..(8, 4) })\n"
         "Tag(ListItemTag { rich_text_ix: (0, 0) })\n"
         "Text(Text { rich_text_range: (2, 0)..(3, 1) })\n"
         "TagEnd(ListItemTagEnd { rich_text_ix: (3, 1) })\n"
         "Tag(ListItemTag { rich_text_ix: (4, 2) })\n"
         "Text(Text { rich_text_range: (6, 2)..(7, 3) })\n"
         "TagEnd(ListItemTagEnd { rich_text_ix: (7, 3) })\n"
         "TagEnd(ListTagEnd { rich_text_ix: (7, 3) })\n"},
        {"ab\n\ncd",
         "Tag(ParagraphTag { rich_text_range: (0, 0)..(2, 2) })\n"
         "Text(Text { rich_text_range: (0, 0)..(2, 2) })\n"
         "TagEnd(ParagraphTagEnd { rich_text_ix: (2, 2) })\n"
         "Tag(ParagraphTag { rich_text_range: (4, 3)..(5, 5) })\n"
         "Text(Text { rich_text_range: (4, 3)..(6, 5) })\n"
         "TagEnd(ParagraphTagEnd { rich_text_ix: (5, 5) })\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(c.markdown), c.expected) << c.markdown;
}

// The bars in the expected strings matter as much as the words: they pin where one text record
// stops and the next begins. "costs |$5 and $|10 today" shows that lone dollar signs still split
// the text although they make no formula.
TEST(MarkdownToRichText, ShownTextIsTheSourceSlices)
{
    struct Case {
        const char* markdown;
        const char* shown;
    };
    const Case cases[] = {
        // A code span shows its content: backticks of its own, a padding
        // space or line feed off each side, line feeds as spaces.
        {"``a`b``", "a`b"},
        {"Run ```npm install``` first.", "Run |npm install| first."},
        {"`` `x` ``", "`x`"},
        {"``\nfoo\n``", "foo"},
        {"`foo\nbar`", "foo bar"},
        {"costs $5 and $10 today", "costs |$5 and $|10 today"},
        // A formula shows as written.
        {"x $a+b$ y", "x |$a+b$| y"},
        {"see $$E = mc^2$$ now", "see |$$E = mc^2$$| now"},
        {"$$\na\n$$", "$$a $$"},
        // A picture's description is its alt text, not running text.
        {"![A *cat* sitting](cat.png) and more", " and more"},
        // A task's box shows whether it is ticked; a footnote nothing
        // defines shows as written.
        {"- [x] done\n- [ ] todo", "\u2611 |done|\u2610 |todo"},
        {"See [^x] here", "See |[^x]| here"},
        {"See [^1] here\n\n[^1]: note", "See |[1]| here|[1]| note"},
        {"a &amp; b", "a |&| b"},                   // an entity is its own record, decoded
        {"see https://example.com/x. ok", "see |https://example.com/x|. ok"},
        {"mail bob@example.org now", "mail |bob@example.org| now"},
        {"- one\n  two\n- three", "one|two|three"},  // continuation lines
        {"# Title {#id .x}", "Title"},
        {"1. a\n   b\n2. c", "a|b|c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.markdown), c.shown) << c.markdown;
}

TEST(MarkdownToRichText, BlocksCarryTheirParts)
{
    // The list keeps the number it was written with, 7, and its range covers the 4 source bytes of
    // "7. x".
    EXPECT_EQ(forms("7. x")[0], "Tag(ListTag { list_level: 0, start_ix: Some(7), rich_text_range: (0, 0)..(4, 2) })");
    auto nested = forms("- a\n  - b\n");
    EXPECT_NE(joined("- a\n  - b\n").find("ListTag { list_level: 1"), std::string::npos) << joined("- a\n  - b\n");

    const std::string table = joined("| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |\n");
    // The head is not counted here: two body rows under it give a row_count of 2. The colons of
    // the delimiter row set the alignments.
    EXPECT_NE(table.find("column_alignments: [Left, Center, Right], row_count: 2"), std::string::npos) << table;
    EXPECT_NE(table.find("TableRowTag { rich_text_range"), std::string::npos);
    EXPECT_NE(table.find("row_ix: 1, column_ix: 2"), std::string::npos) << table;
    // A table right under a paragraph line, or with delimiter cells of one
    // hyphen, is a table; an escaped pipe in a cell's code is a pipe.
    const std::string under = joined("Results:\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    EXPECT_NE(under.find("column_alignments: [None, None], row_count: 1"), std::string::npos) << under;
    EXPECT_EQ(shown("Results:\n| a | b |\n|---|---|\n| 1 | 2 |\n"), "Results:|a|b|1|2");
    const std::string short_cells = joined("| a | b |\n|-|:-:|\n| 1 | 2 |\n");
    EXPECT_NE(short_cells.find("column_alignments: [None, Center], row_count: 1"), std::string::npos) << short_cells;
    EXPECT_EQ(shown("> Text\n> a | b\n> -|-\n> c | d\n"), "Text|a|b|c|d");
    // The doubled backslash is C++ escaping; the markdown holds one backslash before the pipe. As
    // the shown "a|b" differs from its source slice, the record has to carry its own text.
    const std::string piped = joined("| `a\\|b` | c |\n|---|---|\n");
    EXPECT_NE(piped.find("shown: \"a|b\""), std::string::npos) << piped;
    // Footnote definitions on the lines right above a table stay
    // definitions.
    const std::string noted = joined("See[^a] and[^b].\n\n[^a]: Src.\n[^b]: Other.\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    // Counts the definitions by searching again from one byte past each hit, so the loop moves
    // forward and ends when nothing more is found.
    std::size_t definitions = 0;
    for (std::size_t at = noted.find("Tag(FootnoteDefinition("); at != std::string::npos;
         at = noted.find("Tag(FootnoteDefinition(", at + 1))
        ++definitions;
    EXPECT_EQ(definitions, 2u) << noted;
    EXPECT_NE(noted.find("column_alignments: [None, None], row_count: 1"), std::string::npos) << noted;
    EXPECT_EQ(shown("See[^a] and[^b].\n\n[^a]: Src.\n[^b]: Other.\n| a | b |\n|---|---|\n| 1 | 2 |\n"),
              "See|[a]| and|[b]|.|[a]| Src.|[b]| Other.|a|b|1|2");
    // A head with no body rows also reports a row_count of 1, the same as a table with one body
    // row, so the count alone cannot tell the two apart.
    const std::string head_only = joined("| a | b |\n|---|---|\n");
    EXPECT_NE(head_only.find("column_alignments: [None, None], row_count: 1"), std::string::npos) << head_only;

    // A fenced block has a syntax name even when no language follows the fence, whereas an
    // indented block has None.
    EXPECT_NE(joined("```\nx\n```\n").find("syntax_name: Some(\"\")"), std::string::npos) << joined("```\nx\n```\n");
    EXPECT_NE(joined("```json\n{}\n```\n").find("syntax_name: Some(\"json\")"), std::string::npos);
    EXPECT_NE(joined("    code\n").find("syntax_name: None"), std::string::npos) << joined("    code\n");
    // A block without code still has a text range, collapsed to one point.
    const std::string empty_code = joined("```\n```\n");
    EXPECT_NE(empty_code.find("text_rich_text_range: (0, 0)..(0, 0)"), std::string::npos) << empty_code;

    // The whole description, plain, is the picture's alt text.
    struct Alt {
        const char* markdown;
        const char* alt;
    };
    // Nested markup is flattened to its words: the inner picture adds its description "c", the
    // link its label "e", and neither address appears. An entity is decoded, and a line feed
    // becomes a space.
    const Alt alts[] = {
        {"![alt *em* tail](pic.png)", "alt em tail"},
        {"![A *cat* sitting](cat.png)", "A cat sitting"},
        {"![Tom &amp; Jerry](tj.png)", "Tom & Jerry"},
        {"![a `b` ![c](d.png) [e](f)](g.png)", "a b c e"},
        {"![x\ny](p.png)", "x y"},
    };
    for (const Alt& alt : alts) {
        const std::string image = joined(alt.markdown);
        EXPECT_NE(image.find("alt_text: Some(\"" + std::string(alt.alt) + "\")"), std::string::npos) << image;
        // The description must not also come out as running text, or it would be shown twice.
        EXPECT_EQ(image.find("Text(Text"), std::string::npos) << image;
    }
    EXPECT_NE(joined("- [x] done").find("TaskListMarker(true)"), std::string::npos) << joined("- [x] done");
}

// Straight quotes curl by where they stand; an escaped quote stays as typed.
TEST(MarkdownToRichText, SmartPunctuationCurlsOnlyQuotesThatOpenOrClose)
{
    struct Case {
        const char* markdown;
        const char* shown;
    };
    // The doubled backslashes put a real backslash before the quote in the markdown, which is what
    // keeps it straight. A quote right after "=" or an opening bracket opens, one after a word
    // closes, and an apostrophe inside a word takes the closing form.
    const Case cases[] = {
        {"say \\\"hi\\\" now", "say \"hi\" now"},
        {"it\\'s", "it's"},
        {"title=\"a lot\"", "title=\u201ca lot\u201d"},
        {"a [\"b\"] (\"c\")", "a [\u201cb\u201d] (\u201cc\u201d)"},
        {"<b>\"bold\"</b> and &amp;\"x\"", "\u201cbold\u201d and &\u201cx\u201d"},
        {"\"start\" and don't -- wait...", "\u201cstart\u201d and don\u2019t \u2013 wait\u2026"},
        {"**\"strong\"**", "\u201cstrong\u201d"},
    };
    // Joins the texts without bars because a curled quote can be a record of its own; only the
    // resulting characters matter here.
    for (const Case& c : cases) {
        std::string all;
        for (const RichTextMarkup& markup : markdown_to_rich_text(c.markdown))
            if (const auto* text = std::get_if<Text>(&markup))
                all += shown_text(c.markdown, *text);
        EXPECT_EQ(all, c.shown) << c.markdown;
    }
}

TEST(MarkdownToRichText, StrongAndLinkRangesCoverTheirDelimiters)
{
    // The source side of a span includes its markers and the rich side does not: "**b**" is bytes
    // 2 to 7 but shows one character, 2 to 3.
    const std::string bold = joined("a **b** c");
    EXPECT_NE(bold.find("Span(StrongSpan { rich_text_range: (2, 2)..(7, 3) })"), std::string::npos) << bold;
    // The whole link is 15 source bytes and shows one character, "x". The utf8_range is narrower
    // than the span's range and covers just the label, bytes 1 to 2.
    const std::string link = joined("[x](http://a.b) y");
    EXPECT_NE(link.find("rich_text_range: (0, 0)..(15, 1)"), std::string::npos) << link;
    EXPECT_NE(link.find("utf8_range: 1..2"), std::string::npos) << link;
}

TEST(ComputeHtml, ClassesAndAttributesBecomeStyles)
{
    // The running rich-text position is passed by reference, so the calls of this test share it;
    // the style checks do not depend on its value.
    std::uint64_t rt = 0;
    auto img = compute_html(0, 40, rt, R"(<img src="a.png" class="w-[96px]" width="80">)");
    ASSERT_EQ(img.size(), 2u);
    const auto& tag = (*kind_if<ImageTag>(&std::get<RichTextTag>(img[0])));
    // The width attribute wins over the class: 80 pixels, not 96. The next call drops the
    // attribute, and the class's 96 then applies.
    EXPECT_EQ(tag.style->size.width, rizu::Length(rizu::Pixels(80)));
    auto only_class = compute_html(0, 40, rt, R"(<img src="a.png" class="w-[96px]">)");
    EXPECT_EQ((*kind_if<ImageTag>(&std::get<RichTextTag>(only_class[0]))).style->size.width, rizu::Length(rizu::Pixels(96)));
    // A percentage becomes a fraction of the container, so 50% is 0.5.
    auto half = compute_html(0, 40, rt, R"(<img src="a.png" width="50%">)");
    EXPECT_EQ((*kind_if<ImageTag>(&std::get<RichTextTag>(half[0]))).style->size.width,
              rizu::Length(rizu::DefiniteLength::fraction(0.5f)));
    auto cover = compute_html(0, 40, rt, R"(<img src="a.png" class="object-cover rounded-lg">)");
    const auto& covered = (*kind_if<ImageTag>(&std::get<RichTextTag>(cover[0])));
    EXPECT_EQ(covered.image_style.object_fit, rizu::ObjectFit::Cover);
    EXPECT_EQ(covered.style->corner_radii.top_left, rizu::AbsoluteLength(rizu::Rems(0.5f)));
    // The class string is kept as written besides being turned into styles. The assertion guards
    // the dereference that follows.
    ASSERT_TRUE(covered.class_);
    EXPECT_EQ(covered.class_->view(), "object-cover rounded-lg");
    // A picture without a src gives no records at all, not an empty tag.
    EXPECT_TRUE(compute_html(0, 10, rt, "<img alt=x>").empty());

    // One class can set several things: "gap-2" gives half a rem between children and the same as
    // padding on the left.
    const auto gap = style_from_class("gap-2");
    EXPECT_EQ(gap.gap.width, rizu::DefiniteLength(rizu::Rems(0.5f)));
    EXPECT_EQ(gap.padding.left, rizu::DefiniteLength(rizu::Rems(0.5f)));
    // Display values are mapped to the ones in use: "inline-block" becomes Block, and "flex-col"
    // turns on Flex without a separate "flex" class.
    EXPECT_EQ(style_from_class("inline-block").display, rizu::Display::Block);
    EXPECT_EQ(style_from_class("flex-col").display, rizu::Display::Flex);
    // Neither class sets anything here, so both fields stay unset rather than becoming zero.
    const auto none = style_from_class("gap-5 p-0");
    EXPECT_FALSE(none.gap.width || none.padding.left);
    EXPECT_EQ(length_from_attribute("80px"), rizu::Length(rizu::Pixels(80)));
    // A value that is not a length gives no value, so a caller can tell it from a width of zero.
    EXPECT_EQ(length_from_attribute("wide"), std::nullopt);
}

// HTML shows its text as a browser does: blanks collapsed, a paragraph per
// block element, anchors and other elements looked through, nothing of
// scripts, styles or comments.
TEST(ComputeHtml, TextShowsAsABrowserShowsIt)
{
    struct Case {
        const char* html;
        const char* shown;
    };
    // Brackets in the expected strings mark paragraphs. Cells of one table row share a paragraph
    // with a space between them, and the next row starts a new one. Inside "pre" the double blank
    // and the line feed survive, where elsewhere they collapse.
    const Case cases[] = {
        {"</div>\n", ""},
        {"<p>word</p>\n", "[word]"},
        {"<a href=\"x\">go</a>", "[go]"},
        {"<audio><source src=a.mp3></audio>", ""},
        {"<p>x</p>  \n", "[x]"},
        {"<div>\n*Emphasized*   text.\n</div>\n", "[*Emphasized* text.]"},
        {"<details>\n<summary>More</summary>\nHidden &amp; shown\n</details>\n", "[More][Hidden & shown]"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>\n", "[a b][c]"},
        {"<p align=center>Hello <b>there</b></p>\n", "[Hello there]"},
        {"<script>alert(1)</script><style>p{}</style><!-- note -->after\n", "[after]"},
        {"<pre>a  b\n c</pre>\n", "[a  b\n c]"},
    };
    for (const Case& c : cases) {
        // Starts at 10 and not 0, to show that the position is advanced from what the caller
        // passes and not reset.
        std::uint64_t rt = 10;
        const std::string_view html = c.html;
        const auto records = compute_html(0, html.size(), rt, html);
        std::string shown;
        // Recounts what the position should have moved by: the bytes of each shown text plus one
        // for each paragraph end. For "<p>word</p>" that is 4 + 1, so the position ends at 15;
        // HTML that shows nothing leaves it at 10.
        std::uint64_t length = 0;
        for (const RichTextMarkup& markup : records) {
            if (const auto* tag = std::get_if<RichTextTag>(&markup); tag && std::holds_alternative<ParagraphTag>(*tag))
                shown += "[";
            if (const auto* end = std::get_if<RichTextTagEnd>(&markup); end && std::holds_alternative<ParagraphTagEnd>(*end))
                shown += "]", length += 1;
            if (const auto* text = std::get_if<Text>(&markup)) {
                shown += shown_text(html, *text);
                length += shown_text(html, *text).size();
                // Even where blanks were collapsed or an entity decoded, the source range must
                // stay ordered and inside the HTML.
                EXPECT_LE(text->rich_text_range.start.source, text->rich_text_range.end.source) << c.html;
                EXPECT_LE(text->rich_text_range.end.source, html.size()) << c.html;
            }
        }
        EXPECT_EQ(shown, c.shown) << c.html;
        EXPECT_EQ(rt, 10 + length) << c.html;
    }
    std::uint64_t rt = 0;
    // The first argument becomes the source half of the record's position, and the untouched
    // running position the other half, hence (3, 0).
    auto audio = compute_html(3, 9, rt, "<audio><source src=a.mp3></audio>");
    EXPECT_EQ(debug_form(audio[0]), "Tag(AudioTag { tracks: [], rich_text_ix: (3, 0) })");
}

// HTML tags and the markdown after them go through one conversion, so the div has to open before
// its text and close after it.
TEST(MarkdownToRichText, HtmlBlockTextShowsInsideItsDiv)
{
    const std::string md = "<div class=\"flex gap-2\">\n<p>hi</p>\n</div>\n\nafter";
    const std::string all = joined(md);
    EXPECT_NE(all.find("Tag(DivTag"), std::string::npos) << all;
    // Offsets in the joined string stand in for record order, since the lines are written in that
    // order.
    EXPECT_LT(all.find("Tag(DivTag"), all.find("hi")) << all;
    EXPECT_LT(all.find("hi"), all.find("TagEnd(DivTagEnd")) << all;
    EXPECT_EQ(shown(md), "hi|after");
    // A block inside a quote is read whole, its markers left out.
    EXPECT_EQ(shown("> <div>\n> <script>\n> x()\n> </script>\n> seen\n"), "seen");
}

TEST(MarkdownToRichText, CharacterReferencesShowWhatTheyName)
{
    struct Case {
        const char* markdown;
        const char* shown;
    };
    // A reference is a record of its own, so bars surround it. An unknown name stays as typed, and
    // number 0 gives the replacement character U+FFFD.
    const Case cases[] = {
        {"&copy; 2024", "\u00a9| 2024"},
        {"a &amp; b &lt;c&gt;", "a |&| b |<|c|>"},
        {"&#169; &#xA9; &#x1F600;", "\u00a9| |\u00a9| |\U0001F600"},
        {"&notin; &hellip;", "\u2209| |\u2026"},
        {"&nosuchname; &#0;", "&nosuchname;| |\uFFFD"},
        {"`&amp;` stays", "&amp;| stays"}, // code shows its source
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.markdown), c.shown) << c.markdown;
    // The record keeps the whole reference as its source and the decoded
    // text's length as its rich-text length.
    const std::string copy = joined("&copy; x");
    // "&copy;" is 6 source bytes, while the sign it names is 2 bytes in UTF-8, so the record ends
    // at (6, 2). The text after it starts there and adds 2 to both sides.
    EXPECT_NE(copy.find("Text(Text { rich_text_range: (0, 0)..(6, 2), shown: \"\u00a9\" })"), std::string::npos)
        << copy;
    EXPECT_NE(copy.find("Text(Text { rich_text_range: (6, 2)..(8, 4) })"), std::string::npos) << copy;
}

// Each case checks two things: the text shown, with its record boundaries, and a selection of
// records that must appear in the given order with others allowed between them.
TEST(MarkdownToRichText, ModelMarkupBecomesItsBlocks)
{
    struct Case {
        const char* markdown;
        const char* shown;
        std::vector<const char*> records; // each appears, in this order
    };
    // In "a[^1] b" the reference covers four source bytes, 1 to 5, but shows "[1]", three bytes,
    // so its rich range is 1 to 4. An alert's marker line is left out: "> [!NOTE]\n> " is 12
    // bytes, which is why that paragraph starts at (12, 0). With other words on the line, the
    // marker is ordinary text. Dashes inside an address stay as they are, while the dots after it
    // become an ellipsis.
    const Case cases[] = {
        {"a[^1] b\n\n[^1]: the note\n",
         "a|[1]| b|[1]| the note",
         {"Text(Text { rich_text_range: (0, 0)..(1, 1) })", "FootnoteReference",
          "Text(Text { rich_text_range: (1, 1)..(5, 4), shown: \"[1]\" })",
          "Tag(FootnoteDefinition(\"1\"))", "Tag(ParagraphTag", "TagEnd(ParagraphTagEnd",
          "TagEnd(FootnoteDefinition)"}},
        {"[^a]: one\n[^b]: two words\n",
         "[a]| one|[b]| two words",
         {"Tag(FootnoteDefinition(\"a\"))", "TagEnd(FootnoteDefinition)",
          "Tag(FootnoteDefinition(\"b\"))", "TagEnd(FootnoteDefinition)"}},
        {"[^1]: http://example.com\n\nsee[^1]", "[1]| |http://example.com|see|[1]", {"FootnoteReference"}},
        {"Term\n: The definition\n: Another one\n",
         "Term|The definition|Another one",
         {"Tag(DefinitionList)", "Tag(DefinitionListTitle)", "TagEnd(DefinitionListTitle)",
          "Tag(DefinitionListDefinition)", "TagEnd(DefinitionListDefinition)",
          "Tag(DefinitionListDefinition)", "TagEnd(DefinitionListDefinition)",
          "TagEnd(DefinitionList)"}},
        {"> [!NOTE]\n> Read *this*.\n", "Read |this|.",
         {"Tag(BlockquoteTag", "Tag(ParagraphTag { rich_text_range: (12, 0)", "TagEnd(BlockquoteTagEnd)"}},
        {"> [!warning]\n>\n> Careful\n", "Careful", {"Tag(BlockquoteTag", "Tag(ParagraphTag"}},
        {"> [!NOTE] not alone\n", "[!NOTE] not alone", {"Tag(BlockquoteTag"}},
        {"She said \"hi\" -- it's fine --- really...",
         "She said |\u201c|hi|\u201d| |\u2013| it|\u2019|s fine |\u2014| really|\u2026",
         {}},
        {"a https://x.example/a--b... c", "a |https://x.example/a--b|\u2026| c", {}},
        {"# Title {#id .cls}\n", "Title", {"Tag(HeadingTag { heading_level: H1"}},
        {"---\ntitle: x\nauthor: y\n---\nbody\n", "title: x\nauthor: y|body", {"Tag(MetadataBlock(YamlStyle))"}},
        {"+++\ntitle = 1\n+++\nbody\n", "title = 1|body", {"Tag(MetadataBlock(PlusesStyle))"}},
        {"`[^1]` and \\[^2]", "[^1]| and |[|^2]", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.markdown), c.shown) << c.markdown;
        const std::string all = joined(c.markdown);
        // Carries the place of the last hit, which is what makes the search check order and not
        // mere presence.
        std::size_t at = 0;
        for (const char* record : c.records) {
            const std::size_t found = all.find(record, at);
            EXPECT_NE(found, std::string::npos) << c.markdown << "\nmissing " << record << " in\n" << all;
            // The next search starts at the hit itself, not past it, so two equal entries in a row
            // would match the same place; repeated records in the cases have another one between
            // them. After a miss the place stays put, and the remaining entries are still looked
            // for.
            if (found != std::string::npos)
                at = found;
        }
    }
    // Code shows as written, footnote brackets included.
    for (const char* code : {"```python\nre.sub(r\"[^a-z]\", \"\", s)\n```\n", "    x[^1] = 2\n"})
        EXPECT_EQ(joined(code).find("FootnoteReference"), std::string::npos) << code << "\n" << joined(code);
}

// A reply citing thousands of footnotes keeps every reference and every
// definition, in order, with what the merging of definition lists and the
// undefined references do around them.
TEST(MarkdownToRichText, AReplyOfManyFootnotesKeepsEveryOne)
{
    // Large enough that work growing with the square of the number of footnotes would make the
    // test noticeably slow.
    constexpr std::size_t count = 20000;
    std::string markdown;
    for (std::size_t i = 0; i < count; ++i)
        markdown += "Claim " + std::to_string(i) + "[^" + std::to_string(i) + "].\n";
    // Nothing defines this label, so it must stay text; as a reference it would push the count
    // below to 20001.
    markdown += "Unknown[^none].\n\n";
    // Half the definitions in one paragraph, half each a paragraph.
    for (std::size_t i = 0; i < count; ++i)
        markdown += "[^" + std::to_string(i) + "]: Source " + std::to_string(i) + (i < count / 2 ? "\n" : "\n\n");
    // Two terms with a blank line between them must end up in a single list, which the count of
    // list tags checks.
    markdown += "Term\n: one\n\nOther\n: two\n";
    const RichTextMarkups markups = markdown_to_rich_text(markdown);
    std::size_t references = 0;
    std::size_t lists = 0;
    std::vector<std::string> labels;
    std::string shown;
    for (const RichTextMarkup& markup : markups) {
        if (std::holds_alternative<FootnoteReference>(markup))
            ++references;
        if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
            if (const auto* definition = std::get_if<FootnoteDefinitionTag>(tag))
                labels.emplace_back(definition->label.view());
            if (std::holds_alternative<DefinitionListTag>(*tag))
                ++lists;
        }
        if (const auto* text = std::get_if<Text>(&markup))
            shown += shown_text(markdown, *text);
    }
    EXPECT_EQ(references, count);
    // Asserted before the loop, which indexes up to this count.
    ASSERT_EQ(labels.size(), count);
    // Samples 21 labels, from 0 to 19940, enough to notice a shift or a swap along the way without
    // 20000 checks.
    for (std::size_t i = 0; i < count; i += 997)
        EXPECT_EQ(labels[i], std::to_string(i));
    EXPECT_EQ(lists, 1u);
    // The texts were joined without separators, so this matches however many records the undefined
    // reference was split into.
    EXPECT_NE(shown.find("Unknown[^none]."), std::string::npos);
    // The last definition shows its label and then its text, so nothing was cut off at the end.
    EXPECT_NE(shown.find("[19999] Source 19999"), std::string::npos);
}

TEST(MarkdownToRichText, MathKeepsItsParagraphRangeOrdered)
{
    // Covers a formula that fills its paragraph, one spread over lines after other text, an inline
    // one, and one inside a quote, where the quote marker shifts the source positions.
    for (const char* md : {"$$x+y$$", "text\n\n$$\na^2\n$$\n", "$x$", "> $$y$$"}) {
        for (const RichTextMarkup& markup : markdown_to_rich_text(md)) {
            const auto* tag = std::get_if<RichTextTag>(&markup);
            const auto* paragraph = tag ? std::get_if<ParagraphTag>(tag) : nullptr;
            if (!paragraph)
                continue;
            EXPECT_LE(paragraph->rich_text_range.start.source, paragraph->rich_text_range.end.source)
                << md << ": " << debug_form(markup);
        }
    }
}

// Any text converts, and every text record shows a slice of it whose two
// sides have one length; markdown-built records never step back.
TEST(MarkdownToRichText, RandomMarkdownKeepsTheRecordInvariants)
{
    // Heavy on markdown and HTML punctuation, so that short strings often hold half-open
    // constructs. The "\\n" is a backslash and the letter n, not a line feed.
    const std::string_view alphabet = "ab *_~`#>-+1.|:[]()!<>$\\n &;x/\t{}^\"'";
    // A fixed seed gives the same texts on each run, so a failure can be repeated. The arithmetic
    // wraps in 32 bits by design, and the shift drops the low bits, which vary least in such a
    // generator.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string md;
        // Lengths run from 0 to 59, so empty input is among the cases.
        const std::size_t len = next() % 60;
        for (std::size_t i = 0; i < len; ++i) {
            char c = alphabet[next() % alphabet.size()];
            // About half the backslashes become line feeds, which is the only way one gets into
            // the text. The extra random number is drawn only when the character is a backslash.
            md += c == '\\' && next() % 2 ? '\n' : c;
        }
        std::uint64_t last_rich = 0;
        for (const RichTextMarkup& markup : markdown_to_rich_text(md)) {
            const auto* text = std::get_if<Text>(&markup);
            if (!text)
                continue;
            const RichTextRange& r = text->rich_text_range;
            ASSERT_LE(r.start.source, r.end.source) << md;
            ASSERT_LE(r.end.source, md.size()) << md;
            // A record with its own text is measured by that text, any other by its source slice.
            // "&amp;" is 5 source bytes but shows 1, and the rich range must be 1 long.
            const std::size_t shown_length = text->shown ? text->shown->view().size() : r.end.source - r.start.source;
            ASSERT_EQ(shown_length, r.end.rich - r.start.rich) << md;
            // Stands after the checks on bounds and length, so these records are still held to
            // those; only the order check is waived, and the last position is left alone.
            if (r.start == RichTextIx{} && r.end == RichTextIx{})
                continue; // HTML text
            // Equal is allowed, as one text may start where the last ended. Keeping the previous
            // end and not its start also rules out overlaps.
            ASSERT_GE(r.start.rich, last_rich) << md;
            last_rich = r.end.rich;
        }
    }
}

// A text handed over as a view into a longer buffer reads the same whatever
// follows it there: a reply streaming in is read from such views.
TEST(MarkdownToRichText, AViewReadsTheSameWhateverFollowsIt)
{
    // Each text stops inside something unfinished: a link's address, a tag, a code span or a
    // reference definition. There a single further byte could change the reading.
    const std::string texts[] = {
        "ed**** [e\"# Tilink](httt",
        "***** [link](https://e.x",
        "a <b",
        "x `code",
        "[a]: <",
    };
    for (const std::string& text : texts) {
        // The expected records come from a string that holds the text alone, with no such bytes
        // behind it.
        const std::string expected = joined(std::string(text));
        for (char after : {')', '>', '`', '"', '\n', 'a', ' '}) {
            const std::string buffer = text + after + ")\n";
            EXPECT_EQ(joined(std::string_view(buffer).substr(0, text.size())), expected)
                << testing::PrintToString(text) << " followed by " << testing::PrintToString(after);
        }
    }
}

} // namespace
} // namespace headless::rich_text
