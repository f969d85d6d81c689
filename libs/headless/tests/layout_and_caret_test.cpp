#include <gtest/gtest.h>

#include "text_input_fixture.hpp"

namespace headless_test {
namespace {

TEST(Layout, RowCountFollowsRowsMinAndMax)
{
    struct Case {
        std::optional<std::uint64_t> rows, min_rows, max_rows;
        const char* text;
        std::size_t expected;
    };
    // The number of text lines is raised to the minimum and cut to the maximum, and a set row
    // count overrules both: 2 is kept against a minimum of 5 and three lines of text.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 5, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 5},
        {std::nullopt, 3, std::nullopt, "one", 3},
        {std::nullopt, 4, 2, "one", 4}, // min wins over a smaller max
        {std::nullopt, std::nullopt, std::nullopt, "", 1},
        {2, 5, 1, "1\n2\n3", 2},
        {0, std::nullopt, std::nullopt, "", 1}, // zero rows would leave no room
    };
    for (const Case& c : cases) {
        InputFixture f(true, [&](headless::TextInputProps& p) {
            p.default_value = rizu::SharedString(c.text);
            p.rows = c.rows;
            p.min_rows = c.min_rows;
            p.max_rows = c.max_rows;
        });
        EXPECT_EQ(f.r().row_count, c.expected) << c.text;
    }
}

TEST(Layout, PlaceholderAndMaskAreDimmedUnlessStyled)
{
    // The float one step below 0.4f. The alpha is compared exactly, so 0.4f itself would fail.
    const float dimmed = 0.39999998f;
    struct Case {
        bool masked;
        bool styled;
        float alpha;
        const char* shown;
    };
    const Case cases[] = {
        {false, false, dimmed, "Search"},
        {false, true, 1.0f, "Search"},
        {true, false, dimmed, "***"},
        {true, true, 1.0f, "***"},
    };
    for (const Case& c : cases) {
        InputFixture f(false, [&](headless::TextInputProps& p) {
            p.placeholder = rizu::SharedString("Search");
            if (c.masked) {
                p.is_masked = true;
                // The mask ignores the text it is given and returns three characters even for an
                // empty input, so the length check, 3 against 6, tells it from the placeholder.
                p.mask = std::make_shared<std::function<std::string(std::string_view)>>(
                    [](std::string_view) { return std::string("***"); });
                // A style with nothing set is enough: that it exists turns the dimming off.
                if (c.styled)
                    p.masked_style.emplace();
            } else if (c.styled) {
                p.placeholder_style.emplace();
            }
        });
        const auto& line = f.r().lines.at(0);
        EXPECT_EQ(line.state->len(), std::string_view(c.shown).size());
        ASSERT_FALSE(line.style_runs.empty());
        EXPECT_EQ(line.style_of(line.style_runs[0]).color.a, c.alpha) << c.masked << c.styled;
    }
    InputFixture empty_placeholder(false, [](headless::TextInputProps& p) { p.placeholder = rizu::SharedString(""); });
    EXPECT_FALSE(empty_placeholder.r().is_placeholder_shown());
}

TEST(Layout, TheRevealScrollKeepsTheCaretVisible)
{
    InputFixture f;
    f.type("abcdefghijklmnopqrstuvwxyz0123"); // 300 px in a 198 px viewport
    EXPECT_EQ(f.r().scroll_handle.offset().x, Pixels(198 - 300));
    f.key("home");
    EXPECT_EQ(f.r().scroll_handle.offset().x, Pixels(0));
    f.key("end");
    // Moves the view by hand while the caret stays at the end; the draw that follows must leave it
    // there.
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx&, Window&) { r.scroll_handle.set_offset({}); });
    f.draw();
    EXPECT_EQ(f.r().scroll_handle.offset().x, Pixels(0)) << "scrolled away: no snapping back until the caret moves";

    InputFixture area(true, [](headless::TextInputProps& p) { p.rows = 2; });
    area.type("1\n2\n3\n4");
    EXPECT_EQ(area.r().scroll_handle.offset().y, Pixels(52 - 4 * 26)) << "the caret's bottom at the bottom edge";
    EXPECT_EQ(area.r().visible_range, (headless::VisibleRange{1, 4}));
    area.key("ctrl-home");
    EXPECT_EQ(area.r().scroll_handle.offset().y, Pixels(0));
}

// The caret quads of the last presented frame: 2 px wide, in the caret colour.
std::size_t caret_quads(InputFixture& f)
{
    std::size_t n = 0;
    // Width alone is not enough: the fill must be opaque and strongly coloured too, so a caret
    // that is in the scene but see-through does not count.
    for (const Quad& q : f.window().rendered_frame().scene.quads())
        if (q.bounds.size.width == ScaledPixels(2) && q.fill.color.a == 1.0f && q.fill.color.s > 0.5f)
            ++n;
    return n;
}

TEST(Caret, BlinksAfter300ThenEvery500AndIgnoresStaleSteps)
{
    InputFixture f;
    f.type("a");
    EXPECT_TRUE(f.r().cursor.borrow()->is_visible);
    EXPECT_EQ(caret_quads(f), 1u);
    // Times from the first edit: its step is due at 300 ms, but the edit at 200 replaces it with
    // one due at 500. At 350 the caret must still be shown, at 510 it is hidden, and 500 ms later
    // it is back.
    f.advance(std::chrono::milliseconds(200));
    f.type("b"); // restarts: the first task's step is stale now
    f.advance(std::chrono::milliseconds(150));
    f.draw();
    EXPECT_TRUE(f.r().cursor.borrow()->is_visible) << "350 ms after the first edit, 150 after the second";
    f.advance(std::chrono::milliseconds(160));
    f.draw();
    EXPECT_FALSE(f.r().cursor.borrow()->is_visible);
    EXPECT_EQ(caret_quads(f), 0u);
    f.advance(std::chrono::milliseconds(500));
    f.draw();
    EXPECT_TRUE(f.r().cursor.borrow()->is_visible);

    // Focus is lost while the caret is shown, so the test also covers that it gets hidden and does
    // not just stop where it was.
    f.app->update([&](App& cx) { cx.window(f.handle.id)->blur(); });
    f.draw();
    f.advance(std::chrono::milliseconds(500));
    f.draw();
    EXPECT_FALSE(f.r().cursor.borrow()->is_visible) << "an unfocused input stops with the caret hidden";
    f.advance(std::chrono::milliseconds(2000));
    EXPECT_FALSE(f.r().cursor.borrow()->is_visible);
}

// An edit shows whole in the frame drawn for it (text, caret, what the
// owner's callback changed): no further frame follows once it is shown. Typed
// text is input: where the platform paces frames it is built at once too.
TEST(Caret, AnEditDrawsOneFrameWithTheCaretInPlace)
{
    for (const auto [area, paced] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(paced ? "paced" : "asked only when told");
        InputFixture f(area);
        f.test_window->paced = paced;
        // Frames asked for until none is drawn any more.
        auto settle = [&] {
            // Tasks and frame requests run in turn, as one can lead to the other. Eight rounds are
            // a fixed bound: an input that kept redrawing would show in the frame count instead of
            // hanging the test.
            for (int i = 0; i < 8; ++i) {
                f.dispatcher.run_until_parked();
                f.test_window->simulate_request_frame();
            }
        };
        settle();
        const std::uint64_t before = f.window().frame_count();
        ASSERT_TRUE(f.test_window->simulate_text_input("ab"));
        EXPECT_EQ(f.window().frame_count(), before + 1) << "built at once";
        settle();
        EXPECT_EQ(f.window().frame_count(), before + 1) << (area ? "text area" : "text field");
        const auto c = f.r().cursor.borrow();
        EXPECT_EQ(c->position.x, Pixels(20));
        std::optional<float> caret_x;
        for (const Quad& q : f.window().rendered_frame().scene.quads())
            if (q.bounds.size.width == ScaledPixels(2) && q.fill.color.a == 1.0f && q.fill.color.s > 0.5f)
                caret_x = q.bounds.origin.x.value;
        ASSERT_TRUE(caret_x) << "the caret is drawn solid after an edit";
        // The caret's position is relative to its parent, so the parent's x is added to the 20 px
        // of two characters.
        EXPECT_EQ(*caret_x, c->parent_position.x.value + 20);
    }
}

// Each blink switches the caret in the frame already drawn and presents it
// again: the tree is not laid out, prepainted or painted per blink.
TEST(Caret, BlinksWithoutDrawingTheWindowAgain)
{
    InputFixture f;
    f.type("a");
    f.draw();
    ASSERT_TRUE(f.test_window->simulate_request_frame());
    const std::uint64_t frames = f.window().frame_count();
    auto presented_carets = [&] {
        // Looks at what the window was last given to show, since the frame count cannot tell
        // whether a blink got there.
        std::size_t n = 0;
        for (const Quad& q : f.test_window->presented.back())
            if (q.bounds.size.width == ScaledPixels(2) && q.fill.color.a == 1.0f && q.fill.color.s > 0.5f)
                ++n;
        return n;
    };
    EXPECT_EQ(presented_carets(), 1u);
    const std::size_t presents = f.test_window->presented.size();
    // Passes the first wait of 300 ms by 10, so blink 0 hides the caret. Each later round adds 500
    // ms: odd blinks show it again, and after the sixth, blink 5, it is shown.
    f.advance(std::chrono::milliseconds(310));
    for (int blink = 0; blink < 6; ++blink) {
        if (blink > 0)
            f.advance(std::chrono::milliseconds(500));
        f.test_window->simulate_request_frame();
        EXPECT_EQ(presented_carets(), blink % 2 == 0 ? 0u : 1u) << "blink " << blink;
    }
    EXPECT_EQ(f.window().frame_count(), frames);
    EXPECT_EQ(f.test_window->presented.size(), presents + 6) << "one present per blink";
    // Requests between blinks find nothing to do.
    f.test_window->simulate_request_frame();
    f.test_window->simulate_request_frame();
    EXPECT_EQ(f.test_window->presented.size(), presents + 6);

    // A frame drawn for another reason keeps the caret's phase.
    f.draw();
    EXPECT_EQ(caret_quads(f), 1u) << "shown after an even number of blinks";
}

TEST(Caret, RightAlignedCaretSitsInsideTheEnd)
{
    InputFixture f(false, [](headless::TextInputProps& p) {
        p.default_value = rizu::SharedString("ab");
        p.text_align = 2;
    });
    f.key("end");
    const auto& quads = f.window().rendered_frame().scene.quads();
    ASSERT_FALSE(quads.empty());
    bool found = false;
    for (const Quad& q : quads)
        if (q.bounds.size.width == ScaledPixels(2))
            found = found || q.bounds.origin.x == ScaledPixels(198);
    EXPECT_TRUE(found) << "the line ends at 200; the caret is drawn 2 px to its left";
}

TEST(Caret, SelectionRowsCoverTheSelectedRows)
{
    InputFixture f(true, [](headless::TextInputProps& p) { p.default_value = rizu::SharedString("abcd\nef\ngh"); });
    // From x 25 in the first row, which gives byte 2, to y 62 in the third, which spans 52 to 78
    // and starts at byte 8. There x 15 gives one character further, byte 9.
    f.drag(25, 10, 15, 62);
    auto sel = f.r().selection.borrow();
    EXPECT_EQ(sel->start.utf8_ix, 2u);
    EXPECT_EQ(sel->end.utf8_ix, 9u);
    ASSERT_EQ(sel->selected_rows.size(), 3u);
    EXPECT_EQ(sel->start.position.x, Pixels(20));
    EXPECT_EQ(sel->end.position, (Point<Pixels>{Pixels(10), Pixels(52)}));
}

} // namespace
} // namespace headless_test

namespace headless_test {
namespace {

TEST(Layout, SpanStylesColourTheDisplayedTextAndStaleRunsAreCut)
{
    InputFixture f(false, [](headless::TextInputProps& p) { p.default_value = rizu::SharedString("keyword rest"); });
    const Hsla red = hsla(0, 1, 0.5f, 1);
    std::size_t seen_len = 0;
    f.update([&](TextInputRenderer& r, TextInputRenderer::Cx&, Window&) {
        r.span_styles = std::make_shared<std::function<std::vector<SpanStyleRun>(const TextInputRenderer&, App&)>>(
            [&](const TextInputRenderer& self, App&) {
                seen_len = self.text().len();
                SpanStyle style;
                style.color = red;
                // Still the old length after the text shrinks: must not run past it.
                return std::vector<SpanStyleRun>{{style, 7}};
            });
        // The text has not changed, so the layout is marked stale by hand; the next draw then lays
        // out again and asks the callback for its runs.
        r.is_layout_valid = false;
    });
    f.draw();
    EXPECT_EQ(seen_len, 12u);
    {
        // These references point into the current lines. The block ends their use before the edit
        // below lays the text out again.
        const auto& line = f.r().lines.at(0);
        const auto& runs = line.style_runs;
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].len, 7u);
        EXPECT_EQ(line.style_of(runs[0]).color, red);
        EXPECT_EQ(runs[1].len, 5u);
        EXPECT_NE(line.style_of(runs[1]).color, red) << "text past the runs keeps the input's style";
    }
    // With everything selected, the typed text replaces all 12 bytes with 3, so the run of 7 must
    // be cut to 3.
    f.key("ctrl-a");
    f.type("key");
    const auto& line = f.r().lines.at(0);
    const auto& runs = line.style_runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].len, 3u);
    EXPECT_EQ(line.style_of(runs[0]).color, red);
}

TEST(Layout, TheTextAreaHandsItsScrollbarSettingsToItsScrollbar)
{
    // The thumb of a 2-row area over 8 lines: the only 8 px wide quad.
    auto thumb_top = [](std::optional<headless::ScrollbarSettings> vertical) {
        InputFixture area(true, [vertical](headless::TextInputProps& p) {
            p.rows = 2;
            p.vertical_scrollbar = vertical;
        });
        // Eight lines are 208 px against 52 in view, so there is something to scroll. Going back
        // to the top puts the thumb at the start of its track, where a top inset moves it by its
        // full size.
        area.type("1\n2\n3\n4\n5\n6\n7\n8");
        area.key("ctrl-home");
        std::optional<float> top;
        for (const Quad& q : area.window().rendered_frame().scene.quads())
            if (q.bounds.size.width == ScaledPixels(8))
                top = q.bounds.origin.y.value;
        return top;
    };
    const auto plain = thumb_top(std::nullopt);
    headless::ScrollbarSettings inset;
    inset.insets = Edges<AbsoluteLength>{AbsoluteLength(Pixels(10)), AbsoluteLength(Pixels(0)),
                                         AbsoluteLength(Pixels(0)), AbsoluteLength(Pixels(0))};
    const auto shortened = thumb_top(inset);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(shortened);
    // Taking the difference removes the thumb's place in the window and leaves the inset.
    EXPECT_FLOAT_EQ(*shortened - *plain, 10);
}

} // namespace
} // namespace headless_test
