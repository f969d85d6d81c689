/*
 * Edits a text input through typed text, keys, composition updates and direct calls on its
 * renderer, then checks text, caret, selection, marked range and undo history. Ranges passed to
 * the edit calls count UTF-16 units, while the caret, selection and marked range read from the
 * renderer count UTF-8 bytes, so the numbers differ once the text is not ASCII. Undo groups depend
 * on time, which the tests let pass by advancing the dispatcher's clock.
 */
#include <gtest/gtest.h>

#include "text_input_fixture.hpp"

namespace headless_test {
namespace {

TEST(EditPrimitive, TypedTextGoesToTheCaretAndReplacesTheSelection)
{
    InputFixture f;
    f.type("hello");
    EXPECT_EQ(f.text(), "hello");
    EXPECT_EQ(f.caret(), 5u);
    f.key("shift-left");
    f.key("shift-left");
    f.type("P!");
    EXPECT_EQ(f.text(), "helP!");
    EXPECT_EQ(f.caret(), 5u);
    EXPECT_FALSE(f.selection()) << "an edit clears the selection";
}

TEST(EditPrimitive, ReadOnlyAndRejectedEditsChangeNothingAndNotifyNoOne)
{
    // The two passes reach the same result in different ways: the first input is read-only, the
    // second can be edited but its validator refuses text with an x.
    for (bool read_only : {true, false}) {
        auto calls = std::make_shared<int>(0);
        InputFixture f(false, [&, calls](headless::TextInputProps& p) {
            p.default_value = rizu::SharedString("abc");
            p.is_read_only = read_only;
            p.validate = std::make_shared<std::function<bool(std::string_view)>>(
                [](std::string_view t) { return t.find('x') == std::string_view::npos; });
            p.on_input.emplace().push_back(
                std::make_shared<std::function<void(TextInputRenderer&, App&)>>([calls](TextInputRenderer&, App&) { ++*calls; }));
        });
        EXPECT_EQ(*calls, 1) << "the first paint calls the input callbacks once";
        f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window& w) {
            r.replace_text_in_range(Utf16Range{1, 2}, "x", w, cx);
            r.replace_and_mark_text_in_range(std::nullopt, "x", std::nullopt, w, cx);
        });
        EXPECT_FALSE(f.window().invalidator()->is_dirty()) << "read_only=" << read_only;
        EXPECT_EQ(f.text(), "abc");
        EXPECT_TRUE(f.r().history.undo_stack().empty());
        EXPECT_FALSE(f.r().marked_range);
        EXPECT_EQ(f.caret(), 0u);
        EXPECT_EQ(*calls, 1);
        // An accepted edit shows that the validator and the callback are in use: y goes in at
        // caret 0 and the count rises from 1 to 2.
        if (!read_only) {
            f.type("y");
            EXPECT_EQ(f.text(), "yabc");
            EXPECT_EQ(*calls, 2);
        }
    }
}

TEST(EditPrimitive, AnExplicitRangeWinsOverTheCompositionAndEndsIt)
{
    InputFixture f;
    f.type("abcd");
    f.compose("xy", 2);
    EXPECT_EQ(f.text(), "abcdxy");
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window& w) {
        // The marked text is bytes 4 to 6, away from the range given. Only the "a" is replaced;
        // "xy" stays as ordinary text and the caret goes to the end of the "Z".
        r.replace_text_in_range(Utf16Range{0, 1}, "Z", w, cx);
    });
    EXPECT_EQ(f.text(), "Zbcdxy");
    EXPECT_FALSE(f.r().marked_range);
    EXPECT_EQ(f.caret(), 1u);
}

TEST(EditPrimitive, Utf16OffsetsRoundUpToCharacterEndsAndClampAtTheEnd)
{
    struct Case {
        Utf16Range range;
        std::string_view replacement;
        std::string_view expected;
    };
    // "a😀b": the emoji takes two UTF-16 units and four bytes.
    const Case cases[] = {
        {{1, 2}, "", "ab"},     // the second half rounds up past the emoji
        {{2, 2}, "X", "a😀Xb"}, // between the halves: after the emoji
        {{3, 99}, "", "a😀"},   // past the end clamps
        {{0, 0}, "", "a😀b"},   // an empty edit still goes through
    };
    for (const Case& c : cases) {
        InputFixture f;
        f.type("a😀b");
        f.update([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window& w) {
            r.replace_text_in_range(c.range, c.replacement, w, cx);
        });
        EXPECT_EQ(f.text(), c.expected) << c.range.start << ".." << c.range.end;
    }
    InputFixture f;
    f.type("a😀b");
    Utf16Range adjusted;
    // Reading rounds like editing: unit 2 lies inside the emoji, which spans 1 to 3, so the end
    // moves to 3 and the range really read comes back in adjusted.
    auto read = f.update([&](TextInputRenderer& r, TextInputRenderer::Cx&, Window&) {
        return r.text_in_range_utf16({0, 2}, &adjusted);
    });
    EXPECT_EQ(*read, "a😀");
    EXPECT_EQ(adjusted, (Utf16Range{0, 3}));
}

TEST(EditPrimitive, EveryEditLaysOutItsOwnText)
{
    InputFixture f(true);
    f.type("a");
    f.update([](TextInputRenderer& r, TextInputRenderer::Cx& cx, Window& w) {
        // Without a range the text goes to the caret. No frame is drawn between the two edits, so
        // the edit itself must renew the line list and not leave it to the next draw.
        r.replace_text_in_range(std::nullopt, "\n", w, cx);
        r.replace_text_in_range(std::nullopt, "\n", w, cx);
        EXPECT_EQ(r.lines.size(), 3u) << "a second edit in one update sees its own lines";
    });
}

TEST(History, TypingWithinOneSecondIsOneGroupAndAPauseStartsAnother)
{
    InputFixture f;
    f.type("a");
    f.dispatcher.advance_clock(std::chrono::seconds(1)); // exactly the interval: same group
    f.type("b");
    // One millisecond past the interval, so c gets its own group: the first undo takes back c
    // alone, the second a and b together.
    f.dispatcher.advance_clock(std::chrono::milliseconds(1001));
    f.type("c");
    f.key("ctrl-z");
    EXPECT_EQ(f.text(), "ab");
    f.key("ctrl-z");
    EXPECT_EQ(f.text(), "");
    f.key("ctrl-y");
    EXPECT_EQ(f.text(), "ab");
    EXPECT_EQ(f.caret(), 2u);
    f.key("ctrl-y");
    EXPECT_EQ(f.text(), "abc");
}

TEST(History, RedoAfterNewTypingReappliesAtTheRecordedClampedPlace)
{
    InputFixture f;
    f.type("hello");
    // The pause puts " world" in a group of its own; typed at once, it would be undone together
    // with "hello".
    f.dispatcher.advance_clock(std::chrono::seconds(2));
    f.type(" world");
    f.key("ctrl-z");
    EXPECT_EQ(f.text(), "hello");
    f.key("backspace");
    f.key("backspace");
    EXPECT_EQ(f.text(), "hel");
    // The group was recorded at byte 5, but the text now has 3 bytes, so it goes in at 3.
    f.key("ctrl-y");
    EXPECT_EQ(f.text(), "hel world") << "the stack keeps the undone group; its range clamps to the text";
}

TEST(History, UndoOnAnEmptyHistoryLeavesCaretAndSelection)
{
    InputFixture f(false, [](headless::TextInputProps& p) { p.default_value = rizu::SharedString("abc"); });
    f.key("shift-right");
    f.key("ctrl-z");
    EXPECT_EQ(f.selection(), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(f.caret(), 1u);
}

TEST(InputMethod, CompositionOverASelectionThenCommit)
{
    InputFixture f;
    f.type("abc");
    f.key("shift-left");
    f.compose("n", 1);
    EXPECT_EQ(f.text(), "abn") << "the first update replaces the selection";
    EXPECT_EQ(f.r().marked_range, (headless::ByteRange{2, 3}));
    f.compose("ni", 2);
    EXPECT_EQ(f.text(), "abni") << "later updates replace only the marked text";
    EXPECT_EQ(f.caret(), 2u) << "the caret stays where the composition began";
    // The commit replaces the marked bytes 2 to 4 with one character of three bytes, so the caret
    // lands at 2 + 3 = 5.
    f.type("你");
    EXPECT_EQ(f.text(), "ab你");
    EXPECT_FALSE(f.r().marked_range);
    EXPECT_EQ(f.caret(), 5u);
    EXPECT_FALSE(f.selection());
}

TEST(InputMethod, CaretInsideMarkedTextAfterCjkAndAnEmptyUpdate)
{
    InputFixture f;
    f.type("日本");
    // Each of these characters is three bytes and one UTF-16 unit. The marked text is thus bytes 6
    // to 12 or units 2 to 4, and the caret offset of 1 means byte 9 or unit 3.
    f.compose("かな", 1);
    EXPECT_EQ(f.r().marked_range, (headless::ByteRange{6, 12}));
    EXPECT_EQ(f.selection(), (std::pair<std::size_t, std::size_t>{9, 9})) << "one character into the marked text";
    // The handler is taken out of the window to be questioned and is put back before the next
    // composition. The plain pointer below does not own it, so it is not used after the handler
    // has been moved back.
    auto handler = f.test_window->take_input_handler();
    auto* input = dynamic_cast<headless::TextInputHandler*>(handler.get());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->marked_text_range(), (Utf16Range{2, 4}));
    EXPECT_EQ(input->selected_text_range(), (Utf16Range{3, 3}));
    // The candidate window opens at the composition, in window coordinates.
    auto bounds = input->bounds_for_range({2, 2});
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->origin.x, Pixels(40));
    EXPECT_EQ(input->character_index_for_point({Pixels(41), Pixels(5)}), 2u);
    // The frame of the composition placed the candidate window at its caret.
    ASSERT_FALSE(f.test_window->ime_positions.empty());
    EXPECT_EQ(f.test_window->ime_positions.back(), input->bounds_for_range({3, 3}));
    f.test_window->set_input_handler(std::move(handler));
    const std::size_t placed = f.test_window->ime_positions.size();
    f.compose("かな", 2);
    ASSERT_EQ(f.test_window->ime_positions.size(), placed + 1) << "the caret moved within the composition";
    EXPECT_GT(f.test_window->ime_positions.back().origin.x, f.test_window->ime_positions[placed - 1].origin.x);

    // An empty update removes the marked text and ends the composition; the text typed before it
    // stays.
    f.compose("", 0);
    f.draw();
    EXPECT_EQ(f.test_window->ime_positions.size(), placed + 1) << "no composition, no placement";
    EXPECT_EQ(f.text(), "日本");
    EXPECT_FALSE(f.selection());
}

} // namespace
} // namespace headless_test
