/*
 * Renders short Markdown texts in a test window and checks what the user would see and get: fonts,
 * glyph places, paint order, selection ranges, clipboard text and opened links. A test builds a
 * fixture, aims presses and clicks at the centre of a glyph picked by its index in draw order,
 * then reads back the selection or the clipboard. Two countings meet here: glyph indexes skip
 * spaces, which draw nothing, while selection ranges are half-open offsets into the Markdown
 * source. Changing a text therefore means recounting the glyph indexes as well as the offsets.
 * Where a test replaces a callback, it must notify the view and draw again before looking.
 */
#include <gtest/gtest.h>

#include "rich_text_fixture.hpp"

namespace rich_text_test {
namespace {

TEST(RichTextElement, ShowsStrongAndEmphasisAsStyledSpansOfOneRun)
{
    // The spaces draw no sprite, so glyphs 0, 1 and 2 are the bold a, the italic b and the plain
    // c.
    RichFixture f("**a** *b* c");
    auto glyphs = f.glyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    const FontId bold = f.surface->font_of_tile.at(glyphs[0].tile.tile_id);
    const FontId italic = f.surface->font_of_tile.at(glyphs[1].tile.tile_id);
    const FontId plain = f.surface->font_of_tile.at(glyphs[2].tile.tile_id);
    EXPECT_NE(bold, plain);
    EXPECT_NE(italic, plain);
    EXPECT_NE(bold, italic);
    // One line: the three glyphs share a band.
    EXPECT_LT(std::abs(glyphs[0].bounds.origin.y.value - glyphs[2].bounds.origin.y.value), 6.0f);
}

TEST(RichTextElement, SelectionHighlightIsPaintedBeforeTheGlyphs)
{
    RichFixture f("hello world");
    // Glyph 1 is the e of "hello"; the double click takes the whole word, source range 0 to 5 with
    // the end excluded.
    f.click(f.glyph_center(1).x.value, f.glyph_center(1).y.value, 2);
    ASSERT_EQ(f.selection(), std::optional(std::pair<std::size_t, std::size_t>(0, 5)));
    const Scene& scene = f.scene();
    ASSERT_FALSE(scene.paths().empty());
    ASSERT_FALSE(scene.monochrome_sprites().empty());
    for (const auto& sprite : scene.monochrome_sprites())
        EXPECT_LT(scene.paths().front().order, sprite.order);
    // The fill is stored as HSLA, so it is converted first and compared within one step of an
    // 8-bit channel.
    const Rgba color = hsla_to_rgba(scene.paths().front().fill.color);
    EXPECT_NEAR(color.b, 1.0f, 1.0f / 255);
    EXPECT_NEAR(color.a, 45.0f / 255, 1.0f / 255);
}

// The highlight of each run is drawn above every quad it overlaps (the
// opaque background of a table head, a code block's body) and under every
// glyph.
TEST(RichTextElement, SelectionHighlightShowsOnOpaqueBlockBackgrounds)
{
    // The text draws 17 glyphs: 4 and 3 in the head, one in each body cell and 8 in the code. The
    // check below asks for at least 15.
    RichFixture f("| head | col |\n|---|---|\n| a | b |\n\n```\ncode here\n```\n");
    f.kit.table_head = shared_callback<RichTextComponentBox(Window&, App&)>([](Window&, App&) -> RichTextComponentBox {
        StyleRefinement s;
        s.display = Display::Flex;
        s.background = Background(rgba_to_hsla(Rgba{0.9f, 0.9f, 0.9f, 1}));
        return std::make_unique<DivComponent>(s);
    });
    f.kit.code_block = shared_callback<RichTextComponentBox(const CodeBlockTag&, SharedString, Window&, App&)>(
        [](const CodeBlockTag& tag, SharedString code, Window& w, App& a) -> RichTextComponentBox {
            // Built in place so that it holds a list at once; push_back through the arrow needs
            // one to be there.
            StyleFns body{std::in_place};
            body->push_back([](StyleRefinement s) {
                s.background = Background(rgba_to_hsla(Rgba{0.95f, 0.95f, 0.97f, 1}));
                return s;
            });
            return std::make_unique<ElementComponent>(
                headless::CodeBlock(code, std::nullopt, tag.span_layout).body_style(std::move(body)).render(w, a));
        });
    // The fixture has already drawn with the kit's earlier callbacks, so the replaced ones show
    // only after the view is notified and drawn again.
    f.app->update([&](App& cx) { cx.notify(f.root_view); });
    f.draw();
    const auto glyphs = f.glyphs();
    ASSERT_GE(glyphs.size(), 15u);
    // From the head's first word to the end of the code.
    const auto from = f.glyph_center(0);
    const auto to = f.glyph_center(glyphs.size() - 1);
    // Four pixels right of the last glyph's centre puts the drag's end past the middle of that
    // glyph, towards the end of the code.
    f.press(from.x.value, from.y.value);
    f.move(to.x.value + 4, to.y.value, MouseButton::left());
    f.release(to.x.value + 4, to.y.value);
    ASSERT_TRUE(f.selection());

    const Scene& scene = f.scene();
    ASSERT_GE(scene.paths().size(), 2u);
    // Strict comparisons: boxes that merely share an edge do not overlap, so neighbours put no
    // demand on the order.
    auto overlaps = [](const ScaledBounds& a, const ScaledBounds& b) {
        return a.origin.x.value < b.right().value && b.origin.x.value < a.right().value
               && a.origin.y.value < b.bottom().value && b.origin.y.value < a.bottom().value;
    };
    // Counts the overlapping pairs of quad and highlight. Without it, a scene with no background
    // under the selection would pass the order checks by having nothing to compare.
    std::size_t shaded = 0;
    for (const auto& path : scene.paths()) {
        for (const auto& quad : scene.quads())
            if (overlaps(quad.bounds, path.bounds)) {
                // A quad may share the highlight's order, whereas a glyph must have a strictly
                // greater one.
                EXPECT_LE(quad.order, path.order);
                ++shaded;
            }
        for (const auto& sprite : scene.monochrome_sprites())
            if (overlaps(sprite.bounds, path.bounds)) {
                EXPECT_LT(path.order, sprite.order);
            }
    }
    // Both the head's and the code body's backgrounds lie under a run.
    EXPECT_GE(shaded, 2u);
}

TEST(RichTextElement, DefinitionTermsAreBoldAndDefinitionsIndentedBelowThem)
{
    RichFixture f("Term\n: Meaning\n");
    const auto glyphs = f.glyphs();
    // "Term" draws 4 glyphs and "Meaning" 7, so glyph 0 is the T and glyph 4 the M that starts the
    // definition.
    ASSERT_EQ(glyphs.size(), 11u);
    const MonochromeSprite& term = glyphs[0];
    const MonochromeSprite& definition = glyphs[4];
    EXPECT_NE(f.surface->font_of_tile.at(term.tile.tile_id), f.surface->font_of_tile.at(definition.tile.tile_id));
    const float scale = f.window().scale_factor();
    EXPECT_GT(definition.bounds.origin.y.value, term.bounds.origin.y.value + term.bounds.size.height.value);
    // 1.5 rem further in, less the difference of the two glyphs' bearings.
    EXPECT_NEAR((definition.bounds.origin.x.value - term.bounds.origin.x.value) / scale, 24.0f, 4.0f);
}

TEST(RichTextElement, ClicksSelectWordsLinesAndTableCells)
{
    {
        // Only spaces and line feeds separate words.
        RichFixture f("one two,three\tfour five");
        // Glyph 4 is the w of "two". The comma and the tab do not end the word, so the selection
        // runs on to the end of "four".
        f.click(f.glyph_center(4).x.value, f.glyph_center(4).y.value, 2);
        f.key("ctrl-c");
        EXPECT_EQ(f.clipboard(), "two,three\tfour");
        // A fourth click collapses the selection.
        f.click(f.glyph_center(4).x.value, f.glyph_center(4).y.value, 4);
        auto collapsed = f.selection();
        ASSERT_TRUE(collapsed);
        EXPECT_EQ(collapsed->first, collapsed->second);
    }
    {
        RichFixture f("first line\nsecond line\n\nnext");
        // "second" starts at glyph 9 (first line has 9 glyphs).
        auto p = f.glyph_center(10);
        // A soft break is shown as a space within one paragraph, yet the triple click stops at the
        // line feed in the source and leaves "first line" out.
        f.click(p.x.value, p.y.value, 3);
        f.key("ctrl-c");
        EXPECT_EQ(f.clipboard(), "second line");
    }
    {
        RichFixture f("| a | bb |\n|---|---|\n| cc | d |\n");
        // Glyphs: a, b, b, c, c, d.
        auto p = f.glyph_center(3);
        // In a table the triple click is bounded by the cell: it takes "cc" and not the d in the
        // same row.
        f.click(p.x.value, p.y.value, 3);
        f.key("ctrl-c");
        EXPECT_EQ(f.clipboard(), "cc");
    }
}

TEST(RichTextElement, PlainCopyGivesTheTextAsShownAndRichCopyTakesTheMarkup)
{
    RichFixture f("a **bold** c\n\nnext one");
    // Double-click "bold": the selection is exactly the bold run.
    auto p = f.glyph_center(2);
    // Glyph 2 is the o of "bold". The selected range covers only the word, and the rich copy adds
    // the markers around it.
    f.click(p.x.value, p.y.value, 2);
    f.key("ctrl-shift-c");
    EXPECT_EQ(f.clipboard(), "**bold**");

    // Drag from the first glyph to the last: the runs of a block join as
    // they stand, the blocks go on lines of their own.
    auto from = f.glyph_center(0);
    auto to = f.glyph_center(f.glyphs().size() - 1);
    // Three pixels left of the first glyph's centre, so that the drag starts before the a and the
    // copy includes it.
    f.press(from.x.value - 3, from.y.value);
    // Past the end of the last line: its end.
    f.move(to.x.value + 40, to.y.value, MouseButton::left());
    f.release(to.x.value + 40, to.y.value);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "a bold c\nnext one");
}

TEST(RichTextElement, PlainCopyKeepsSentencesBlocksAndCells)
{
    struct Case {
        const char* markdown;
        const char* copied;
    };
    // Pins what a plain copy keeps: a link gives its label, a bare address itself, a soft break a
    // space and a hard break a line feed. List markers, heading marks and code fences are dropped;
    // cells are parted by tabs and rows by line feeds.
    const Case cases[] = {
        {"Here is **bold** text and a [link](https://x.example/a) plus https://example.org/x end.",
         "Here is bold text and a link plus https://example.org/x end."},
        {"*it* and `code` and ~~gone~~", "it and code and gone"},
        {"soft\nbreak and hard  \nbreak", "soft break and hard\nbreak"},
        {"- one\n- two\n  - three", "one\ntwo\nthree"},
        {"# Title\n\n> quoted", "Title\nquoted"},
        {"| a | bb |\n|---|---|\n| cc | d |\n", "a\tbb\ncc\td"},
        {"before\n\n```\nx = 1\ny = 2\n```\n\nafter", "before\nx = 1\ny = 2\nafter"},
    };
    for (const Case& c : cases) {
        RichFixture f(c.markdown, 600);
        // The end lies far past every case's source, so the whole text is selected without
        // counting its length.
        f.select(0, 10000);
        f.key("ctrl-c");
        EXPECT_EQ(f.clipboard(), c.copied) << c.markdown;
    }
}

TEST(RichTextElement, DecodedTextShowsAndCopiesAsShownWhileRichCopyKeepsTheSource)
{
    const std::string md = "&copy; 2024 a &amp; b \"quoted\" -- done[^1]\n\n[^1]: note";
    RichFixture f(md, 600);
    // Glyphs: (c) 2024 a & b " quoted " - done [ 1 ], then [ 1 ] note
    auto glyphs = f.glyphs();
    EXPECT_EQ(glyphs.size(), 1u + 4 + 1 + 1 + 1 + 8 + 1 + 4 + 3 + 3 + 4);
    f.select(0, 10000);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "\u00a9 2024 a & b \u201cquoted\u201d \u2013 done[1]\n[1] note");
    f.key("ctrl-shift-c");
    // The selection covers the whole source, so the rich copy returns it unchanged, with entities,
    // straight quotes and the footnote definition.
    EXPECT_EQ(f.clipboard(), md);
    // A double click on the word after a reference selects that word.
    auto year = f.glyph_center(2);
    // Glyph 2 is the 0 in "2024". The entity before it takes six characters in the source but
    // shows one, so a hit that mistook shown positions for source offsets would select the wrong
    // text.
    f.click(year.x.value, year.y.value, 2);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "2024");
}

TEST(RichTextElement, PlainCopyOfNothingLeavesTheClipboard)
{
    RichFixture f("some words");
    f.platform->write_to_clipboard(ClipboardItem::new_string("kept"));
    auto p = f.glyph_center(2);
    // A single click selects no characters, so the copy must leave the earlier clipboard content
    // alone instead of writing an empty string.
    f.click(p.x.value, p.y.value);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "kept");
}

TEST(RichTextElement, CodeBlockTextIsSelectedAndCopiedLikeAnyText)
{
    const std::string md = "Intro words\n\n```py\nlet alpha = 1\nlet beta = 2\n```\n\nAfter code";
    RichFixture f(md, 500);
    // Glyphs: Introwords (10), then the code: letalpha=1 (10), letbeta=2 (9).
    auto glyphs = f.glyphs();
    ASSERT_GE(glyphs.size(), 10u + 10u + 9u + 9u);
    // Counted back from the end: 9 glyphs of "After code" and 19 of code. With exactly 38 glyphs
    // this gives 10, and extra glyphs drawn ahead of the code would not shift it.
    const std::size_t code0 = glyphs.size() - 9 - 19;

    // A double click on "alpha" selects that word of the code.
    auto alpha = f.glyph_center(code0 + 4);
    f.click(alpha.x.value, alpha.y.value, 2);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "alpha");
    // Rich copy of code keeps the fence around it.
    f.key("ctrl-shift-c");
    EXPECT_EQ(f.clipboard(), "```py\nalpha\n```");

    // A triple click takes the code line.
    auto beta = f.glyph_center(code0 + 13);
    // The second code line starts at code0 + 10, after the 10 glyphs of the first, so code0 + 13
    // is the b of "beta".
    f.click(beta.x.value, beta.y.value, 3);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "let beta = 2");

    // A drag from "alpha" into "beta" copies the code between.
    alpha = f.glyph_center(code0 + 3);
    f.press(alpha.x.value - 3, alpha.y.value);
    f.move(beta.x.value, beta.y.value, MouseButton::left());
    f.release(beta.x.value, beta.y.value);
    f.key("ctrl-c");
    auto copied = f.clipboard();
    ASSERT_TRUE(copied);
    // Finding the text at position 0 means the copy starts with it. The end is left open because
    // the drag stops at the centre of the b, where either side of that letter may be taken.
    EXPECT_EQ(copied->rfind("alpha = 1\nlet ", 0), 0u) << *copied;

    // From the intro into the code: both, a line apart.
    auto intro = f.glyph_center(0);
    f.press(intro.x.value - 1, intro.y.value);
    f.move(alpha.x.value + 3, alpha.y.value, MouseButton::left());
    f.release(alpha.x.value + 3, alpha.y.value);
    ASSERT_TRUE(f.selection());
    EXPECT_EQ(f.selection()->first, 0u);
    f.key("ctrl-c");
    copied = f.clipboard();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->rfind("Intro words\nlet ", 0), 0u) << *copied;
    f.key("ctrl-shift-c");
    copied = f.clipboard();
    ASSERT_TRUE(copied);
    // The selection ends inside the code, yet the rich copy opens the fence with its language and,
    // as checked next, closes it, so the fragment is still valid Markdown.
    EXPECT_EQ(copied->rfind("Intro words\n\n```py\nlet ", 0), 0u) << *copied;
    EXPECT_EQ(copied->substr(copied->size() - 4), "\n```") << *copied;
}

TEST(RichTextElement, DragExtendsTheSelectionAndAsksForAutoscroll)
{
    RichFixture f("alpha beta gamma");
    auto a = f.glyph_center(0);
    auto g = f.glyph_center(10);
    f.press(a.x.value - 3, a.y.value);
    EXPECT_TRUE(f.r().text_selection().borrow()->is_dragging);
    f.test_window->simulate_input(MouseMoveEvent{{g.x, g.y}, MouseButton::left(), {}});
    // The frame drawn after the move files the request for the head.
    auto requested = f.window().take_requested_autoscroll();
    // Taking the request removes it, so it is read before any other draw. If the move has not led
    // to a frame yet, the window is drawn directly and asked once more.
    if (!requested) {
        f.app->update([&](App& cx) { cx.window(f.handle.id)->draw(cx); });
        requested = f.window().take_requested_autoscroll();
    }
    ASSERT_TRUE(requested);
    // The requested area is a strip two pixels wide that starts above the pointer: the place of
    // the selection's moving end, not the whole selection.
    EXPECT_EQ(requested->size.width, Pixels(2));
    EXPECT_GT(requested->size.height.value, 0.0f);
    EXPECT_LT(requested->origin.y, g.y);
    f.draw();
    f.release(g.x.value, g.y.value);
    EXPECT_FALSE(f.r().text_selection().borrow()->is_dragging);
    auto range = f.selection();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 0u);
    // "gamma" starts at offset 11 and the pointer is on its first a, at offset 12, so the
    // selection must reach at least into that word.
    EXPECT_GE(range->second, 11u);
}

TEST(RichTextElement, ALinkOpensOnlyWhenPressAndReleaseHitIt)
{
    RichFixture f("go https://a.example/x and [site](https://b.example) end");
    // Glyphs: g o | h t t p s : / / a . e x a m p l e / x | a n d | s i t e | e n d
    const std::size_t url_glyph = 4;
    const std::size_t site_glyph = 2 + 20 + 3 + 1;
    auto url = f.glyph_center(url_glyph);
    auto site = f.glyph_center(site_glyph);
    auto plain = f.glyph_center(0);

    // Neither releasing on another link nor releasing on plain text may open anything, although
    // both presses hit a link.
    f.press(url.x.value, url.y.value);
    f.release(site.x.value, site.y.value);
    f.press(url.x.value, url.y.value);
    f.release(plain.x.value, plain.y.value);
    EXPECT_TRUE(f.platform->opened_urls.empty());

    f.click(url.x.value, url.y.value);
    ASSERT_EQ(f.platform->opened_urls.size(), 1u);
    EXPECT_EQ(f.platform->opened_urls[0], "https://a.example/x");

    std::vector<std::string> handled;
    // Once a handler is set it takes the link in place of the platform: the count of opened
    // addresses checked at the end stays at 1.
    f.on_link = shared_callback<void(const SharedString&, Window&, App&)>(
        [&](const SharedString& u, Window&, App&) { handled.emplace_back(u.view()); });
    f.app->update([&](App& cx) { cx.notify(f.root_view); });
    f.draw();
    f.click(site.x.value, site.y.value);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], "https://b.example");
    EXPECT_EQ(f.platform->opened_urls.size(), 1u);
}

TEST(RichTextElement, WithoutAHandlerOnlyWebLinksReachThePlatform)
{
    // The capitals check that the scheme is judged regardless of case; the last entry is a bare
    // address rather than a bracketed link.
    for (const char* markdown : {"[x](file:///tmp/a.desktop)", "[x](FILE:///etc/shadow)", "[x](smb://host/a)",
                                 "file:///tmp/a.desktop"}) {
        SCOPED_TRACE(markdown);
        RichFixture f(markdown);
        auto p = f.glyph_center(0);
        f.click(p.x.value, p.y.value);
        EXPECT_TRUE(f.platform->opened_urls.empty());
    }
}

TEST(RichTextElement, AStreamedReplyKeepsTheSelectionIndexes)
{
    RichFixture f("Hello world");
    auto p = f.glyph_center(7);
    f.click(p.x.value, p.y.value, 2);
    ASSERT_EQ(f.selection(), std::optional(std::pair<std::size_t, std::size_t>(6, 11)));
    // The new text extends the old one, so source offsets 6 to 11 still name "world", even as
    // later blocks and styled runs are added.
    f.stream("Hello world, and **more** text");
    f.stream("Hello world, and **more** text\n\n- a list\n- of items");
    EXPECT_EQ(f.selection(), std::optional(std::pair<std::size_t, std::size_t>(6, 11)));
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "world");
    // The range surviving is not enough; the highlight must still be painted after the updates.
    EXPECT_FALSE(f.scene().paths().empty());
}

TEST(RichTextElement, HtmlBlockTextShowsAndCopiesLikeAnyText)
{
    RichFixture f("<div>\n<p>inside &amp; out</p>\n</div>\n\nshown words");
    // "inside&out" draws 10 glyphs, "shown" 5: the 16th starts "words".
    auto p = f.glyph_center(15);
    f.click(p.x.value, p.y.value, 2);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "words");
    // The source is 49 characters long, so 100 covers it all. The tags are left out of the copy
    // and the entity is decoded.
    f.select(0, 100);
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "inside & out\nshown words");
}

TEST(RichTextElement, PressOutsideClearsTheSelectionAndANonSelectableTextIgnoresPresses)
{
    RichFixture f("some text here");
    auto p = f.glyph_center(1);
    f.click(p.x.value, p.y.value, 2);
    ASSERT_TRUE(f.selection());
    EXPECT_TRUE(f.window().focused());
    // A point far below the single line of text, so the press lands outside it.
    f.click(300, 250);
    EXPECT_FALSE(f.selection());

    RichFixture g("some text here", 400, 300, false);
    // The same text places the same glyph at p, so this double click would select a word if the
    // text were selectable. It must not take the focus either.
    g.click(p.x.value, p.y.value, 2);
    EXPECT_FALSE(g.selection());
    EXPECT_FALSE(g.window().focused());
}

} // namespace
} // namespace rich_text_test
