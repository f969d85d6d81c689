/*
 * Drives a text input with simulated clicks, drags and keys and checks its caret, selection, text
 * and clipboard. An InputFixture is made as a single-line field or a text area from a configure
 * callback; tests place the caret with a click or with move_to, send input, and read the result
 * back from the fixture or the renderer. Carets and selections are byte offsets into the real
 * UTF-8 text, also when a mask shows something else. Where the same offset can be drawn on two
 * rows, the cursor's bias and position are checked as well.
 */
#include <gtest/gtest.h>

#include <xstd/utf8.hpp>

#include "text_input_fixture.hpp"

namespace headless_test {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

headless::TextInputProps* with_text(headless::TextInputProps& p, const char* text)
{
    p.default_value = rizu::SharedString(text);
    return &p;
}

InputFixture::Configure text_of(const char* text)
{
    // Only the pointer is captured, so the text must outlive the fixture's use of the callback;
    // the string literals passed here do.
    return [text](headless::TextInputProps& p) { with_text(p, text); };
}

// Characters are 10 px wide, lines 26 px high, the text starts at (0, 0).
TEST(Pointer, ClicksSelectCaretWordAndLine)
{
    struct Case {
        float x;
        std::size_t clicks;
        // No value means that there is no selection at all, which is not the same as an empty one
        // such as {3, 3}.
        std::optional<Range> selection;
        std::size_t caret;
    };
    // "abc def": a click lands before the glyph whose right edge lies past it.
    const Case cases[] = {
        {55, 1, std::nullopt, 5},
        {55, 2, Range{4, 7}, 7},   // inside the second word
        {35, 2, Range{0, 3}, 3},   // between the first word and the space
        {5, 2, Range{0, 3}, 3},    // at the start
        {150, 2, Range{4, 7}, 7},  // at the end
        {55, 4, std::nullopt, 5},  // a fourth click is a single click
        {55, 3, Range{0, 7}, 7},   // the whole line
    };
    for (const Case& c : cases) {
        // A new fixture for a case keeps the click count, caret and selection of the previous one
        // from influencing it.
        InputFixture f(false, text_of("abc def"));
        f.click(c.x, 10, c.clicks);
        EXPECT_EQ(f.selection(), c.selection) << c.x << " x" << c.clicks;
        EXPECT_EQ(f.caret(), c.caret) << c.x << " x" << c.clicks;
    }
    InputFixture two_spaces(false, text_of("ab  cd"));
    // x 35 falls between the two spaces, with no word on either side, so the run of spaces from 2
    // to 4 is selected as one unit.
    two_spaces.click(35, 10, 2);
    EXPECT_EQ(two_spaces.selection(), (Range{2, 4}));
}

TEST(Pointer, TripleClickSelectsTheLineWithoutItsLineFeed)
{
    InputFixture f(true, [](headless::TextInputProps& p) {
        with_text(p, "ab\ncd");
        // Four rows make the input 104 px high, so the later click at y 90 is inside it although
        // the text ends at 52.
        p.min_rows = 4;
    });
    // y 36 is in the second line (26 to 52), which covers bytes 3 to 5, after the line feed at
    // byte 2.
    f.click(5, 36, 3);
    EXPECT_EQ(f.selection(), (Range{3, 5}));
    EXPECT_EQ(f.caret(), 5u);
    f.click(15, 90);
    EXPECT_EQ(f.caret(), 4u) << "below the last line: its last row at the pointer's x";
}

TEST(Pointer, ShiftClickAndDragExtendFromTheAnchor)
{
    InputFixture f(false, text_of("abc def"));
    // Sets the anchor at 5; the shift click then moves only the caret, to 1, which puts the caret
    // before the anchor and marks the selection as reversed.
    f.click(55, 10);
    f.click(15, 10, 1, true);
    EXPECT_EQ(f.selection(), (Range{1, 5}));
    EXPECT_TRUE(f.r().selection.borrow()->is_reversed);
    f.drag(15, 10, 65, 10);
    EXPECT_EQ(f.selection(), (Range{1, 6}));
    EXPECT_EQ(f.caret(), 6u);
    // A new press sets a new anchor at 4, so the earlier selection does not take part.
    f.drag(45, 10, 15, 10);
    EXPECT_EQ(f.selection(), (Range{1, 4})) << "dragging back across the anchor keeps the anchor";
}

// One bullet (three bytes) a character of the text, whatever its length.
InputFixture::Configure masked_text(const char* text)
{
    return [text](headless::TextInputProps& p) {
        with_text(p, text);
        p.is_masked = true;
        p.mask = std::make_shared<std::function<std::string(std::string_view)>>([](std::string_view real) {
            std::string shown;
            // Advances by the decoded length of a character, so é with its two bytes adds one
            // bullet and not two.
            for (std::size_t i = 0; i < real.size(); i += xstd::decode_utf8_at(real, i).len)
                shown += "\xE2\x80\xA2";
            return shown;
        });
    };
}

TEST(Pointer, AMaskedInputMapsClicksAndTheCaretBetweenShownAndRealCharacters)
{
    struct Case {
        const char* text;
        float x;
        // An offset in the real text. With "éé" a click after the first bullet is at byte 3 of the
        // shown text but must give 2, the length of the first é.
        std::size_t caret;
        const char* typed;
    };
    const Case cases[] = {
        {"\xC3\xA9\xC3\xA9", 12, 2, "\xC3\xA9X\xC3\xA9"}, // "éé": after the first bullet
        {"\xC3\xA9\xC3\xA9", 150, 4, "\xC3\xA9\xC3\xA9X"},
        {"ab", 12, 1, "aXb"},
        {"ab", 150, 2, "abX"}, // past the shown text's six bytes: the real end
        {"\xF0\x9F\x98\x80z", 12, 4, "\xF0\x9F\x98\x80Xz"},
    };
    for (const Case& c : cases) {
        InputFixture f(false, masked_text(c.text));
        f.click(c.x, 10);
        EXPECT_EQ(f.caret(), c.caret) << c.text << " at " << c.x;
        // The texts here have two characters, so the caret is drawn at 20 px when the click lies
        // past the end and at 10 px after the first bullet, whatever their byte lengths.
        EXPECT_EQ(f.r().cursor.borrow()->position.x, Pixels(c.x > 100 ? 20 : 10)) << c.text;
        // Typing shows that the text is changed at the mapped offset; an offset taken from the
        // bullets would insert in the wrong place.
        f.type("X");
        EXPECT_EQ(f.text(), c.typed) << c.text << " at " << c.x;
    }

    InputFixture f(false, masked_text("\xC3\xA9\xC3\xA9"));
    f.key("end");
    EXPECT_EQ(f.caret(), 4u);
    f.key("shift-home");
    EXPECT_EQ(f.selection(), (Range{0, 4}));
    // Right collapses the selection to its end, 4, and Left then steps back over one whole é to 2.
    f.key("right");
    f.key("left");
    EXPECT_EQ(f.caret(), 2u);
    EXPECT_EQ(f.r().cursor.borrow()->position.x, Pixels(10));
}

TEST(Pointer, ClickingAPlaceholderPutsTheCaretAtZeroWithoutDragging)
{
    InputFixture f(false, [](headless::TextInputProps& p) { p.placeholder = rizu::SharedString("Search"); });
    // x 35 would be offset 3 in "Search", but the real text is empty, so the caret may only be at
    // 0.
    f.click(35, 10);
    EXPECT_EQ(f.caret(), 0u);
    EXPECT_FALSE(f.r().selection.borrow()->is_dragging);
}

TEST(Keys, GraphemeAndWordMoves)
{
    struct Case {
        const char* text;
        std::size_t start;
        const char* key;
        std::size_t caret;
        const char* after;
    };
    // The e with its accent takes 3 bytes, so one backspace from 3 removes both. Word moves cross
    // spaces as well as the word: ctrl-right from 3 in "foo bar" ends at 7, and ctrl-left from 4
    // in "abc " ends at 0. At the ends of the text the keys change nothing.
    const Case cases[] = {
        {"e\xCC\x81x", 0, "right", 3, "e\xCC\x81x"},       // e and its accent are one grapheme
        {"e\xCC\x81x", 3, "backspace", 0, "x"},
        {"foo.bar baz", 0, "ctrl-right", 7, "foo.bar baz"}, // the full stop is a word character
        {"foo bar", 3, "ctrl-right", 7, "foo bar"},
        {"foo   ", 3, "ctrl-right", 6, "foo   "},
        {"abc def", 7, "ctrl-left", 4, "abc def"},
        {"abc ", 4, "ctrl-left", 0, "abc "},
        {"foo.bar", 7, "ctrl-backspace", 0, ""},
        {"foo bar", 0, "ctrl-delete", 0, " bar"},           // deletes to the word's end
        {"ab", 0, "left", 0, "ab"},
        {"ab", 2, "delete", 2, "ab"},
        {"ab", 1, "end", 2, "ab"},
        {"ab", 1, "home", 0, "ab"},
    };
    for (const Case& c : cases) {
        InputFixture f(false, text_of(c.text));
        f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(c.start, cx); });
        f.key(c.key);
        EXPECT_EQ(f.caret(), c.caret) << c.text << " " << c.key;
        EXPECT_EQ(f.text(), c.after) << c.text << " " << c.key;
    }
}

TEST(Keys, LeftAndRightStepOverWholeCharactersInEveryInput)
{
    // a, é (2 bytes), 中 (3), 😀 (4), a woman and a laptop joined by ZWJ (11), b.
    const char* text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB" "b";
    // Running sums of the byte lengths: 1, then + 2 = 3, + 3 = 6, + 4 = 10, + 11 = 21 and + 1 =
    // 22. A caret at another offset would split a character or the joined pair.
    const std::vector<std::size_t> stops = {0, 1, 3, 6, 10, 21, 22};
    for (bool area : {false, true}) {
        InputFixture f(area, text_of(text), 400);
        // Guards the literal above, whose final b is a separate string because a hex escape would
        // otherwise take it as one more digit.
        ASSERT_EQ(f.text().size(), 22u);
        for (std::size_t i = 1; i < stops.size(); ++i) {
            f.key("right");
            EXPECT_EQ(f.caret(), stops[i]) << (area ? "area" : "field") << " right " << i;
        }
        // Stops at i = 1 and reads stops[i - 1], so the unsigned index does not go below zero.
        for (std::size_t i = stops.size() - 1; i > 0; --i) {
            f.key("left");
            EXPECT_EQ(f.caret(), stops[i - 1]) << (area ? "area" : "field") << " left " << i;
        }
        f.key("shift-right");
        f.key("shift-right");
        EXPECT_EQ(f.selection(), (Range{0, 3}));
    }
}

TEST(Keys, ShiftSelectionIsAnchoredAndMovesCollapseIt)
{
    InputFixture f(false, text_of("abcdef"));
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(3, cx); });
    f.key("shift-right");
    f.key("shift-right");
    f.key("shift-left");
    f.key("shift-left");
    // Moving back to the anchor leaves an empty selection and does not clear it; the copy and
    // backspace below act on that state.
    EXPECT_EQ(f.selection(), (Range{3, 3}));
    f.set_clipboard("before");
    f.key("ctrl-c");
    ASSERT_TRUE(f.platform->read_from_clipboard());
    EXPECT_EQ(f.clipboard(), std::nullopt) << "an empty selection copies an empty text";
    // Backspace uses up the empty selection, so it removes no character, but the selection is gone
    // afterwards.
    f.key("backspace");
    EXPECT_EQ(f.text(), "abcdef");
    EXPECT_FALSE(f.selection());

    f.key("shift-right");
    f.key("shift-right");
    f.key("left");
    EXPECT_EQ(f.caret(), 3u) << "Left collapses to the selection's start";
    f.key("ctrl-a");
    EXPECT_EQ(f.selection(), (Range{0, 6}));
    f.key("right");
    EXPECT_EQ(f.caret(), 6u);
}

TEST(Keys, SoftWrapIsVisitedFromBothSides)
{
    // Eleven characters need 110 px and the input has 100, so the text wraps after "hello " and
    // the second row starts at byte 6.
    InputFixture f(true, text_of("hello world"), 100);
    ASSERT_EQ(f.r().visual_line_count, 2u);
    // Read from the layout and not written as a number, so the test follows the wrap wherever it
    // falls.
    const std::size_t wrap = f.r().lines[0].state->segments()[1].utf8_ix;
    f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(wrap, cx); });
    f.key("right");
    EXPECT_EQ(f.caret(), wrap) << "the first Right only crosses to the lower row";
    EXPECT_EQ(f.r().cursor.borrow()->bias, text::Bias::Right);
    EXPECT_EQ(f.r().cursor.borrow()->position.y, Pixels(26));
    f.key("right");
    EXPECT_EQ(f.caret(), wrap + 1);
    // From wrap + 1 the first Left reaches the start of the lower row, and the second keeps the
    // offset but crosses to the end of the upper row, so the bias turns Left.
    f.key("left");
    f.key("left");
    EXPECT_EQ(f.caret(), wrap);
    EXPECT_EQ(f.r().cursor.borrow()->bias, text::Bias::Left);
    EXPECT_EQ(f.r().cursor.borrow()->position.y, Pixels(0));
}

TEST(Keys, UpAndDownKeepTheGoalColumn)
{
    InputFixture f(true, text_of("abcdef\nab\nabcdef"));
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(5, cx); });
    // The caret is drawn after move_to so that the vertical move starts from its drawn position.
    f.draw();
    // The rows start at bytes 0, 7 and 10. Column 5 does not exist in "ab", so the caret stops at
    // 7 + 2 = 9, while the remembered column brings it to 10 + 5 = 15 on the next Down.
    f.key("down");
    EXPECT_EQ(f.caret(), 9u) << "the end of the shorter row";
    f.key("down");
    EXPECT_EQ(f.caret(), 15u) << "back at the column the run started from";
    f.key("down");
    EXPECT_EQ(f.caret(), 16u) << "down from the last row goes to the end";
    f.key("up");
    f.key("up");
    f.key("up");
    EXPECT_EQ(f.caret(), 0u) << "up from the first row goes to the start";

    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(1, cx); });
    f.draw();
    // The anchor stays at 1 and the caret moves to column 1 of the second row, 7 + 1 = 8; going
    // back up returns it to the anchor.
    f.key("shift-down");
    EXPECT_EQ(f.selection(), (Range{1, 8}));
    f.key("shift-up");
    EXPECT_EQ(f.selection(), (Range{1, 1}));
}

TEST(Keys, UpAndDownFromARowThatCannotMoveGoToTheTextsEnds)
{
    struct Case {
        bool area_of_one_row;
        std::size_t start;
        const char* key;
        std::size_t caret;
    };
    // In "hello\nworld" offset 8 is column 2 of the second row, which starts at 6; Up therefore
    // gives 2, and Down, with no row below, gives the end at 11.
    const Case cases[] = {
        {true, 0, "down", 5},
        {true, 2, "down", 5},
        {true, 5, "up", 0},
        {true, 3, "up", 0},
        {false, 8, "down", 11}, // "hello\nworld": from the last row to the end
        {false, 8, "up", 2},
        {false, 2, "up", 0},
    };
    for (const Case& c : cases) {
        InputFixture f(true, text_of(c.area_of_one_row ? "hello" : "hello\nworld"));
        f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(c.start, cx); });
        f.draw();
        f.key(c.key);
        EXPECT_EQ(f.caret(), c.caret) << c.start << " " << c.key;
    }
    InputFixture f(true, text_of("hello"));
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(5, cx); });
    f.draw();
    // The caret is already at the end, so Down has nowhere to go; the typed X shows that the
    // insertion point is still valid.
    f.key("down");
    f.type("X");
    EXPECT_EQ(f.text(), "helloX");
}

// Rows of 100 px, 10 px a character: "abcdefgh " | "ijklmnop " | "qrstuvwx".
TEST(Keys, UpAndDownFromASoftWrapStartOnTheRowTheCaretIsDrawnOn)
{
    InputFixture f(true, text_of("abcdefgh ijklmnop qrstuvwx"), 100);
    ASSERT_EQ(f.r().visual_line_count, 3u);
    // The drawn row, from the caret's y over the 26 px row height. The offset alone cannot tell
    // it, since the wrap offset belongs to two rows.
    auto row = [&] { return static_cast<int>(f.r().cursor.borrow()->position.y.value / 26); };
    const std::size_t wrap = f.r().lines[0].state->segments()[1].utf8_ix;
    f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(wrap, cx); });
    f.draw();
    ASSERT_EQ(row(), 0) << "bias Left: drawn at the end of the upper row";
    // The wrap offset is also the start of row 1; a move counted from there would skip to row 2.
    f.key("down");
    EXPECT_EQ(row(), 1);
    f.key("down");
    EXPECT_EQ(row(), 2);
    f.key("up");
    EXPECT_EQ(row(), 1);
    f.key("up");
    EXPECT_EQ(row(), 0);
    EXPECT_NE(f.caret(), 0u) << "the first row is reached, not the text's start";

    f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(wrap, cx); });
    f.draw();
    // The same offset counted as row 1 would go up to row 0 instead of to the start of the text.
    f.key("up");
    EXPECT_EQ(f.caret(), 0u) << "at the end of the first row, Up goes to the start";

    f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(wrap, cx); });
    // Right keeps the offset but changes the bias, so the next Up starts from row 1 and ends on
    // row 0, not at the text's start.
    f.key("right"); // only crosses to the lower row
    ASSERT_EQ(f.caret(), wrap);
    ASSERT_EQ(row(), 1);
    f.key("up");
    EXPECT_EQ(row(), 0);
    f.key("down");
    f.key("down");
    EXPECT_EQ(row(), 2);
}

TEST(Keys, PageDownMovesTheRowsThatFit)
{
    InputFixture f(true, [](headless::TextInputProps& p) {
        with_text(p, "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9");
        p.rows = 3;
    });
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(0, cx); });
    f.draw();
    f.key("pagedown");
    // A line is two characters and a line feed, 3 bytes, so three rows down is offset 9.
    EXPECT_EQ(f.caret(), 9u) << "78 px of 26 px rows: three rows down";
    f.key("pageup");
    EXPECT_EQ(f.caret(), 0u);
}

TEST(Keys, EnterSwitchesAndPastes)
{
    InputFixture area(true, text_of("ab"));
    area.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window&) { r.move_to(1, cx); });
    area.key("shift-enter");
    EXPECT_EQ(area.text(), "a\nb");
    // Sends the Enter action to the window without a key press, so the action itself is seen to
    // insert a line feed at the caret.
    area.app->update([&](App& cx) { cx.window(area.handle.id)->dispatch_action(headless::text_input::Enter{}, cx); });
    EXPECT_EQ(area.text(), "a\n\nb");
    area.set_clipboard("x\r\ny");
    area.key("ctrl-v");
    EXPECT_EQ(area.text(), "a\n\nx\r\nyb") << "a text area pastes unchanged";

    InputFixture off(true, text_of("ab"));
    off.switches.is_shift_enter_enabled = false;
    // The switch is set after the fixture was built, so a draw is needed before the key for the
    // input to take it up.
    off.draw();
    off.key("shift-enter");
    EXPECT_EQ(off.text(), "ab");

    InputFixture field(false, text_of(""));
    field.set_clipboard("x\r\ny\nz");
    field.key("ctrl-v");
    // Only the line feed is replaced; the carriage return before it stays in the text.
    EXPECT_EQ(field.text(), "x\r y z") << "a text field turns line feeds into spaces";
}

TEST(Keys, CopyAndCutKeepLineFeeds)
{
    InputFixture f(true, text_of("one\ntwo"));
    f.key("ctrl-a");
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), "one\ntwo");
    EXPECT_EQ(f.text(), "one\ntwo");
    f.set_clipboard("kept");
    // Left collapses the selection to its start, so the caret is at 0 and the cut that follows has
    // nothing to take.
    f.key("left");
    f.key("ctrl-x");
    EXPECT_EQ(f.clipboard(), "kept") << "no selection: the clipboard stays";
    // Extends from 0 to the end of the whole text, past the line feed, as the cut of both lines
    // shows.
    f.key("shift-end");
    f.key("ctrl-x");
    EXPECT_EQ(f.clipboard(), "one\ntwo");
    EXPECT_EQ(f.text(), "");
}

TEST(Keys, ReadOnlyInputsTakeNoKeysOrClicks)
{
    InputFixture f(false, [](headless::TextInputProps& p) {
        with_text(p, "abc");
        p.is_read_only = true;
    });
    f.key("end");
    f.click(25, 10);
    EXPECT_EQ(f.caret(), 0u);
    // Fails only when the input reports the text as taken and the content has changed as well; the
    // next check covers the content alone.
    EXPECT_FALSE(f.test_window->simulate_text_input("x") && f.text() != "abc");
    EXPECT_EQ(f.text(), "abc");
}

} // namespace
} // namespace headless_test
