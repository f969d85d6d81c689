/*
 * Tests how a code block gets its syntax colours: directly, after the highlighters are built, from
 * a background worker for large texts, and from the cache. The window tests draw one block and
 * compare the colours of the glyph sprites in the scene with theme colours, while the cache tests
 * call cached_highlight with no window. Background work runs only when a test drives the
 * dispatcher, so each stage before and after the colours arrive can be looked at. Where a redraw
 * by the window itself is the point, the frame is drawn without marking the view dirty.
 */
#include <gtest/gtest.h>

#include <set>

#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/scene.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/components/code_block/code_block.hpp"
#include "syntax/capture_names.hpp"
#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_parser.hpp"
#include "xlog/capture.hpp"

namespace headless {
namespace {

using namespace rizu;

// A theme colour as the scene carries it: read into Hsla and back.
std::uint32_t theme_color(std::string_view hex)
{
    // The trip through Hsla can round a channel, so expected colours must take it too before they
    // are compared exactly. The hex text must be valid, because the parse result is used
    // unchecked.
    return hsla_to_rgba(rgba_to_hsla(*Rgba::parse_hex(hex))).to_u32();
}

// A window on the test platform whose root renders one code block.
struct CodeBlockFixture {
    std::shared_ptr<rizu_test::TestPlatform> platform =
        rizu_test::platform_with_fonts({"Fake Sans", ".SystemUIFont", "Lilex"});
    std::shared_ptr<App> app = App::create(platform);
    // Shared with the rendered block, so a test can count the lines it laid out.
    SpanLayout layout{std::make_shared<SpanLayoutState>()};
    // Read again at each render, so a test changes the text by assigning to it and drawing.
    std::shared_ptr<SharedString> shown;
    std::shared_ptr<std::optional<syntax::Language>> shown_language;
    WindowHandle handle;
    EntityId root;

    // With highlighters_later the manager starts without its highlighters and a test has to run
    // the dispatcher to get them. Wrapping is left on unless a test asks for none.
    CodeBlockFixture(SharedString code, std::optional<syntax::Language> language, bool highlighters_later = false,
                     WhiteSpace white_space = WhiteSpace::Normal)
        : shown(std::make_shared<SharedString>(std::move(code))),
          shown_language(std::make_shared<std::optional<syntax::Language>>(language))
    {
        // The manager has to be in place before the window opens, since rendering the block needs
        // it.
        app->update([&](App& cx) {
            ASSERT_TRUE(highlighters_later ? syntax::SyntaxManager::init_in_background(cx)
                                           : syntax::SyntaxManager::init(cx));
        });
        // The builder keeps this and reads the fixture's fields, so the fixture must not move
        // while the window is open.
        auto opened = rizu_test::open_built_window(*app, 600, 300, [this, white_space](Window& w, App& a) {
            Div box;
            box.style().text.white_space = white_space;
            box.child(CodeBlock(*shown, *shown_language, layout).render(w, a));
            return std::move(box).into_any_element();
        });
        handle = opened.handle;
        root = opened.view.entity_id();
        app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::make_unique<rizu_test::GlyphTilingSurface>(), cx); });
    }

    // Counts the window's frames; a rise with no draw by the test means the window redrew by
    // itself.
    std::size_t frames()
    {
        return app->update([&](App& cx) { return cx.window(handle.id)->frame_count(); });
    }

    // The colours of the glyphs drawn in a fresh frame.
    std::set<std::uint32_t> glyph_colors(bool mark_dirty = true)
    {
        return app->update([&](App& cx) {
            Window& window = *cx.window(handle.id);
            // Views are drawn again only when dirty; the theme lives outside them.
            if (mark_dirty)
                window.mark_view_dirty(root);
            window.draw(cx);
            window.present();
            // Glyphs can be in either of two sprite lists, so both are gathered. A set of size 1
            // means all glyphs share one colour, that is, nothing is highlighted.
            std::set<std::uint32_t> colors;
            const Scene& scene = window.rendered_frame().scene;
            for (const auto& sprite : scene.monochrome_sprites())
                colors.insert(hsla_to_rgba(sprite.color).to_u32());
            for (const auto& sprite : scene.subpixel_sprites())
                colors.insert(hsla_to_rgba(sprite.color).to_u32());
            return colors;
        });
    }
    // How many glyphs of the last frame are drawn in `color`.
    std::size_t glyphs_coloured(std::uint32_t color)
    {
        // Draws nothing itself, so glyph_colors has to run first to bring the frame up to date.
        return app->update([&](App& cx) {
            const Scene& scene = cx.window(handle.id)->rendered_frame().scene;
            std::size_t count = 0;
            // The comparison adds 1 for a match and 0 otherwise.
            for (const auto& sprite : scene.monochrome_sprites())
                count += hsla_to_rgba(sprite.color).to_u32() == color;
            for (const auto& sprite : scene.subpixel_sprites())
                count += hsla_to_rgba(sprite.color).to_u32() == color;
            return count;
        });
    }
};

TEST(CodeBlock, DrawsTheCodeInTheThemeColoursAndRedrawsAfterAThemeChange)
{
    CodeBlockFixture fixture("fn main() { let x = 1; }", syntax::Language::Rust);
    // The theme is set outright, so the colours expected below do not depend on which one is the
    // default.
    fixture.app->update([](App& cx) {
        cx.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_light_syntax_theme();
    });
    auto light = fixture.glyph_colors();
    // keyword, function and number colours of the light default.
    EXPECT_TRUE(light.contains(theme_color("#0433ff")));
    EXPECT_TRUE(light.contains(theme_color("#0000a2")));
    EXPECT_GT(fixture.layout.line_box_count(), 0u);

    fixture.app->update([](App& cx) {
        cx.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_dark_syntax_theme();
    });
    auto dark = fixture.glyph_colors();
    EXPECT_TRUE(dark.contains(theme_color("#c28b12"))) << "dark keyword colour";
    // The light keyword colour must be gone, which shows that the old highlight was not kept
    // across the theme change.
    EXPECT_FALSE(dark.contains(theme_color("#0433ff")));
}

TEST(CodeBlock, CodeDrawnBeforeTheHighlightersAreBuiltIsColouredWhenTheyArrive)
{
    xlog::LogCapture capture;
    CodeBlockFixture fixture("fn main() { let x = 1; }", syntax::Language::Rust, true);
    fixture.app->update([](App& cx) {
        // Nothing has run the dispatcher yet, so the build is still waiting and the first frame
        // has to do without it.
        EXPECT_FALSE(cx.global<syntax::SyntaxManager>().highlighters_ready());
        cx.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_light_syntax_theme();
    });
    EXPECT_EQ(fixture.glyph_colors().size(), 1u) << "label and code in the text colour";
    // Kept to show later that colouring does not change the layout.
    const std::size_t lines = fixture.layout.line_box_count();
    EXPECT_GT(lines, 0u);

    auto frames = [&] { return fixture.app->update([&](App& cx) { return cx.window(fixture.handle.id)->frame_count(); }); };
    // Taken after the plain frame, so a higher count can only come from the work run on the next
    // line.
    const auto before = frames();
    fixture.platform->test_dispatcher()->run_until_parked();
    fixture.app->update([&](App& cx) { EXPECT_TRUE(cx.global<syntax::SyntaxManager>().highlighters_ready()); });
    EXPECT_GT(frames(), before) << "the window redraws on its own";
    // Not marked dirty: the colours must already be there from the window's own redraw.
    auto coloured = fixture.glyph_colors(false);
    EXPECT_TRUE(coloured.contains(theme_color("#0433ff"))) << "keyword colour";
    EXPECT_EQ(fixture.layout.line_box_count(), lines) << "only the colours change";
    // Only the language drawn was built: the other grammars' tables stay unread.
    std::vector<std::string> built;
    for (const auto& record : capture.records(xlog::Level::Info, "syntax::xinit"))
        built.push_back(record.message);
    // Comparing the whole list checks both that Rust was built and that no other language was.
    EXPECT_EQ(built, std::vector<std::string>{"syntax is initialized, syntax_name=Rust"});
    fixture.app->update([](App& cx) {
        // Asking for a language that is not built returns null and starts its build, which is why
        // the manager is no longer ready on the next line.
        EXPECT_EQ(cx.global<syntax::SyntaxManager>().syntax(syntax::Language::Python), nullptr) << "not built yet";
        EXPECT_FALSE(cx.global<syntax::SyntaxManager>().highlighters_ready());
    });
    EXPECT_TRUE(fixture.glyph_colors().contains(theme_color("#0433ff")))
        << "code of a built language keeps its colours while another language's highlighter is built";
    // Finishes the build of Python that the lookup above began.
    fixture.platform->test_dispatcher()->run_until_parked();
    fixture.app->update([](App& cx) {
        const auto* python = cx.global<syntax::SyntaxManager>().syntax(syntax::Language::Python);
        // Stops here on null, since the next line uses the pointer.
        ASSERT_NE(python, nullptr) << "built when first asked for";
        EXPECT_NE(python->query(), nullptr);
        EXPECT_TRUE(cx.global<syntax::SyntaxManager>().highlighters_ready());
    });
}

TEST(CodeBlock, UnknownLanguageShowsPlainTextInOneColour)
{
    // Capturing starts before the fixture exists, so records from the very first render are caught
    // as well.
    xlog::LogCapture capture;
    CodeBlockFixture fixture("just text", std::nullopt);
    auto colors = fixture.glyph_colors();
    // The label "Plain" in the window's colour, the code in the same colour:
    // the embedded themes give no text colour of their own.
    EXPECT_EQ(colors.size(), 1u);
    auto debug = capture.records(xlog::Level::Debug, "headless::components::code_block::code_block");
    // Stops the test before the first three records are indexed if there are fewer.
    ASSERT_GE(debug.size(), 3u);
    EXPECT_TRUE(debug[0].message.starts_with("syntax_theme.name="));
    EXPECT_EQ(debug[1].message, "background=None");
    EXPECT_EQ(debug[2].message, "color=None");
}

// Rust functions up to `bytes` bytes: keywords, names and numbers, no
// strings and no comments. Trailing blanks make up most of each line, so in
// a block that does not wrap the lines are few and what follows them is drawn
// inside the window.
std::string rust_lines(std::size_t bytes)
{
    std::string out;
    // Whole lines are added until the size is reached, so the result can go past bytes by less
    // than one line. The first line is 27 bytes of code and line break plus 1000 blanks, 1027 in
    // all.
    for (int i = 0; out.size() < bytes; ++i)
        out += fmt::format("fn step_{0}() {{ let x = {0}; }}{1}\n", i, std::string(1000, ' '));
    return out;
}

// A capture's colour under the light default, as the scene carries it.
std::uint32_t light_capture_color(std::string_view capture)
{
    // Both the style and its colour are used unchecked, so the capture must have a colour in the
    // light theme.
    auto style = syntax::capture_names_table(syntax::default_light_syntax_theme(), capture);
    return hsla_to_rgba(*style->color).to_u32();
}

// A Rust block without wrapping under the light theme, with the highlighters built from the start.
// Any delay in its colours therefore comes from highlighting the text, not from building a
// highlighter.
struct BackgroundHighlightFixture : CodeBlockFixture {
    explicit BackgroundHighlightFixture(std::string code)
        : CodeBlockFixture(SharedString(std::move(code)), syntax::Language::Rust, false, WhiteSpace::Nowrap)
    {
        app->update([](App& cx) {
            cx.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_light_syntax_theme();
        });
    }

    // Changes the text only; the next glyph_colors call marks the view dirty and renders it.
    void show(std::string code) { *shown = SharedString(std::move(code)); }
    void run_until_parked() { platform->test_dispatcher()->run_until_parked(); }
    // Runs queued work one piece at a time until the window has drawn on its
    // own; false when the work ran out first.
    bool run_until_redrawn()
    {
        // Stopping at the first new frame lets a test see a state between two background results,
        // which run_until_parked would run straight past.
        const auto before = frames();
        while (frames() == before)
            if (!platform->test_dispatcher()->tick())
                return false;
        return true;
    }

    // Taken from the theme itself, not from a drawn frame, so they are known before anything is
    // highlighted.
    const std::uint32_t keyword = light_capture_color("keyword");
    const std::uint32_t string = light_capture_color("string");
    const std::uint32_t comment = light_capture_color("comment");
};

TEST(CodeBlockBackgroundHighlight, ALargeBlockIsPlainUntilAWorkerHasHighlightedIt)
{
    // Twice the threshold leaves no doubt which side of it the text is on.
    const std::string code = rust_lines(2 * code_block_background_highlight_bytes);
    BackgroundHighlightFixture fixture(code);
    EXPECT_EQ(fixture.glyph_colors().size(), 1u) << "the render highlights nothing itself";

    ASSERT_TRUE(fixture.run_until_redrawn()) << "the window redraws once the colours arrive";
    EXPECT_TRUE(fixture.glyph_colors(false).contains(fixture.keyword));
    fixture.app->update([&](App& cx) {
        const auto& manager = cx.global<syntax::SyntaxManager>();
        // Looked up with a new string of the same text, so the worker's result has to be found by
        // content. It must also equal a highlight made directly, or the two ways would colour
        // differently.
        const auto kept = cached_highlight(manager, syntax::Language::Rust, SharedString(code));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept, syntax::highlight_runs(manager, syntax::Language::Rust, code));
    });
}

TEST(CodeBlockBackgroundHighlight, ABlockBelowTheThresholdIsColouredInItsFirstFrame)
{
    // rust_lines can overshoot by up to a line, here a little over 1000 bytes. Asking for 1100
    // less than the threshold keeps the text below it, and the assertion after this confirms it.
    const std::string code = rust_lines(code_block_background_highlight_bytes - 1100);
    ASSERT_LT(code.size(), code_block_background_highlight_bytes);
    BackgroundHighlightFixture fixture(code);
    EXPECT_TRUE(fixture.glyph_colors().contains(fixture.keyword));
    // An empty background queue shows that the colours came from the render itself and not from a
    // worker.
    EXPECT_EQ(fixture.platform->test_dispatcher()->background_queued(), 0u);
}

TEST(CodeBlockBackgroundHighlight, AGrowingBlockKeepsItsEarlierColoursOverTheUnchangedPart)
{
    const std::string start = rust_lines(2 * code_block_background_highlight_bytes);
    BackgroundHighlightFixture fixture(start);
    fixture.glyph_colors();
    // Lets the colours of the first text arrive, since they are what the longer text starts from.
    fixture.run_until_parked();

    // The generated lines hold no strings, so the string colour can only come from this new tail.
    fixture.show(start + "fn tail() { let s = \"text\"; }\n");
    auto partly = fixture.glyph_colors();
    EXPECT_TRUE(partly.contains(fixture.keyword)) << "the unchanged part keeps its colours";
    EXPECT_FALSE(partly.contains(fixture.string)) << "the new tail is plain until its colours arrive";

    ASSERT_TRUE(fixture.run_until_redrawn());
    EXPECT_TRUE(fixture.glyph_colors(false).contains(fixture.string));
}

TEST(CodeBlockBackgroundHighlight, ColoursOfAnEarlierTextAreNotShownOverWhatChanged)
{
    const std::string common = rust_lines(2 * code_block_background_highlight_bytes);
    BackgroundHighlightFixture fixture(common + "fn tail() { let s = \"text\"; }\n");
    // This draw queues the highlight of the first text, which is still waiting when the text is
    // replaced.
    fixture.glyph_colors();
    // The text changes while its earlier text is being highlighted.
    fixture.show(common + "// fn tail() { let s = \"text\"; }\n");
    // The earlier text's result has not arrived, so there are no colours to carry over yet.
    EXPECT_EQ(fixture.glyph_colors().size(), 1u);

    // Stops at the first redraw, while the changed text's own colours are still to come.
    ASSERT_TRUE(fixture.run_until_redrawn()) << "the earlier text's colours arrive";
    auto partly = fixture.glyph_colors();
    EXPECT_TRUE(partly.contains(fixture.keyword)) << "the part both texts share";
    // In the new text the string stands inside a comment, so its colour here would have been
    // carried over from the earlier text past the point where the two differ.
    EXPECT_FALSE(partly.contains(fixture.string)) << "a string in the earlier text only";

    // Runs the rest of the work, after which the tail must be a comment throughout.
    fixture.run_until_parked();
    auto settled = fixture.glyph_colors(false);
    EXPECT_TRUE(settled.contains(fixture.comment));
    EXPECT_FALSE(settled.contains(fixture.string));
}

// An edit inside a token: until the edited text's colours arrive, the
// earlier token's colour covers only what the two texts share, never the
// edited text after it.
TEST(CodeBlockBackgroundHighlight, ATokenEditedInsideKeepsItsColourOnlyOverTheSharedPart)
{
    const std::string common = rust_lines(2 * code_block_background_highlight_bytes);
    BackgroundHighlightFixture fixture(common + "fn tail() { let s = \"abcdefgh\"; }\n");
    fixture.glyph_colors();
    ASSERT_TRUE(fixture.run_until_redrawn());
    // Eight letters and two quotes. The generated lines have no strings, so the count is that of
    // this one token.
    EXPECT_EQ(fixture.glyphs_coloured(fixture.string), 10u) << "the string and its quotes";

    // The string now ends after "ab", and code follows where it went on.
    fixture.show(common + "fn tail() { let s = \"ab\"; let t = vec![1, 2]; }\n");
    fixture.glyph_colors();
    // The texts part after the quote, a and b: the old one goes on with c, the new one with a
    // closing quote. The old token's colour must stop there, although the token itself was longer.
    EXPECT_EQ(fixture.glyphs_coloured(fixture.string), 3u) << "only the shared quote, a and b";

    ASSERT_TRUE(fixture.run_until_redrawn());
    fixture.glyph_colors(false);
    // The finished highlight adds the closing quote to those three glyphs.
    EXPECT_EQ(fixture.glyphs_coloured(fixture.string), 4u);
}

TEST(CodeBlockBackgroundHighlight, ColoursMadeUnderAnEarlierThemeAreNotShown)
{
    BackgroundHighlightFixture fixture(rust_lines(2 * code_block_background_highlight_bytes));
    // Queues a highlight under the light theme, so the change below comes while that work is
    // waiting.
    fixture.glyph_colors();
    fixture.app->update([](App& cx) {
        cx.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_dark_syntax_theme();
    });
    // Plain glyphs only: there is no highlight for the dark theme yet, and none from the light one
    // may stand in.
    EXPECT_EQ(fixture.glyph_colors().size(), 1u);

    ASSERT_TRUE(fixture.run_until_redrawn());
    auto coloured = fixture.glyph_colors(false);
    // Checks both colours, since a highlight finished with the old theme would also have coloured
    // the text.
    EXPECT_FALSE(coloured.contains(fixture.keyword)) << "light keyword colour";
    EXPECT_TRUE(coloured.contains(theme_color("#c28b12"))) << "dark keyword colour";
}

// Highlighters are built per language when first needed; the worker's copy
// of them must follow, or a language built later never gets its colours.
TEST(CodeBlockBackgroundHighlight, ALanguageBuiltAfterTheFirstHighlightIsColouredToo)
{
    CodeBlockFixture fixture(SharedString(rust_lines(2 * code_block_background_highlight_bytes)),
                             syntax::Language::Rust, true, WhiteSpace::Nowrap);
    fixture.app->update([](App& cx) {
        cx.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_light_syntax_theme();
    });
    const std::uint32_t keyword = light_capture_color("keyword");
    fixture.glyph_colors();
    // Builds the Rust highlighter and then runs the worker's highlight, so a first highlight is
    // complete before a second language is asked for.
    fixture.platform->test_dispatcher()->run_until_parked();
    EXPECT_TRUE(fixture.glyph_colors(false).contains(keyword));

    std::string python;
    // Also above the threshold, so these lines go to the worker and not through the render. Each
    // has a keyword, which gives the keyword colour something to show on.
    for (int i = 0; python.size() < 2 * code_block_background_highlight_bytes; ++i)
        python += fmt::format("def step_{0}(): return {0}{1}\n", i, std::string(1000, ' '));
    *fixture.shown = SharedString(python);
    *fixture.shown_language = syntax::Language::Python;
    // The earlier Rust colours must not be laid over the Python text either, or the keyword colour
    // would still be seen.
    EXPECT_FALSE(fixture.glyph_colors().contains(keyword)) << "plain while Python's highlighter is built";
    // Covers both steps in turn: the build of the highlighter and the highlight that needs it.
    fixture.platform->test_dispatcher()->run_until_parked();
    EXPECT_TRUE(fixture.glyph_colors().contains(keyword));
}

} // namespace
} // namespace headless

namespace headless {
namespace {

// A text highlighted again under the same theme comes from the cache with
// the colours of a fresh highlight; a new theme or language highlights anew.
TEST(CodeBlockHighlightCache, AHitGivesTheColoursOfAFreshHighlight)
{
    // Built directly, with no App or window, so the cache is tested apart from rendering.
    auto manager = syntax::SyntaxManager::build();
    manager.syntax_theme = syntax::default_light_syntax_theme();
    const rizu::SharedString code("fn main() { let x = 1; }");
    const auto first = cached_highlight(manager, syntax::Language::Rust, code);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->runs.empty());
    // Compares the runs themselves, while the checks on again and other_language compare pointers
    // to tell a cache hit from a new result.
    EXPECT_EQ(*first, syntax::highlight_runs(manager, syntax::Language::Rust, code.view()));
    // Makes a separate copy of the text, so getting the same pointer back shows that the cache
    // compares contents and not the string's address.
    const auto again = cached_highlight(manager, syntax::Language::Rust, rizu::SharedString(std::string(code.view())));
    EXPECT_EQ(again, first) << "the same text, held by another string";

    const auto other_language = cached_highlight(manager, syntax::Language::Python, code);
    // The language is part of what is looked up: the same text as Python must not return the Rust
    // entry.
    EXPECT_NE(other_language, first);
    EXPECT_EQ(*other_language, syntax::highlight_runs(manager, syntax::Language::Python, code.view()));

    manager.syntax_theme = syntax::default_dark_syntax_theme();
    const auto dark = cached_highlight(manager, syntax::Language::Rust, code);
    // Compared by value, as the runs carry the theme's colours and a new object with the old
    // colours would be wrong.
    EXPECT_NE(*dark, *first);
    EXPECT_EQ(*dark, syntax::highlight_runs(manager, syntax::Language::Rust, code.view()));
}

// Highlights weigh a few times their text: the cache's bound counts both, so
// a run of large texts pushes out the oldest while the newest stay.
TEST(CodeBlockHighlightCache, KeepsWithinItsBoundInBytesOfTextAndSegments)
{
    auto manager = syntax::SyntaxManager::build();
    manager.syntax_theme = syntax::default_light_syntax_theme();
    std::vector<SharedString> texts;
    std::vector<std::shared_ptr<const syntax::HighlightRuns>> first;
    // Sixteen texts of at least 64 KiB come to 1 MiB of text before the weight of their highlights
    // is added.
    for (int i = 0; i < 16; ++i) {
        // The numbered first line makes each text different; without it all sixteen would share
        // one entry.
        std::string code = fmt::format("// text {}\n", i);
        for (int line = 0; code.size() < 64 * 1024; ++line)
            code += fmt::format("fn step_{0}() {{ let x = {0}; }}\n", line);
        texts.emplace_back(std::move(code));
        // Holding each result keeps its address from being reused, so a different pointer later
        // does mean a new highlight.
        first.push_back(cached_highlight(manager, syntax::Language::Rust, texts.back()));
    }
    // The newest is looked up first, because looking up a text that was pushed out adds it again
    // and could push out others.
    EXPECT_EQ(cached_highlight(manager, syntax::Language::Rust, texts.back()), first.back()) << "the newest is kept";
    EXPECT_NE(cached_highlight(manager, syntax::Language::Rust, texts.front()), first.front()) << "the oldest went";
}

} // namespace
} // namespace headless
