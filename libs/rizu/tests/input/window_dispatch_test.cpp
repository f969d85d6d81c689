/*
 * Checks the input records themselves and then how a window dispatches pointer input. Mouse
 * listeners registered during a draw log the phase they run in, and the flags returned by each
 * send show whether the input was stopped or its default prevented. Further tests follow the state
 * a window keeps between inputs: the hit test, pointer position, modifiers, the active drag and
 * the input rate. They are order-dependent, since later steps build on what earlier inputs left
 * behind.
 */
#include <gtest/gtest.h>

#include "input_fixture.hpp"

namespace {

using namespace rizu_test;

TEST(InputRecords, ValuesCompareAndCarryWhatTheyShould)
{
    EXPECT_EQ((Modifiers{.control = true, .shift = true}).number_of_modifiers(), 2);
    EXPECT_EQ(Modifiers{}.number_of_modifiers(), 0);
    EXPECT_NE(MouseButton::navigate(NavigationDirection::Back), MouseButton::navigate(NavigationDirection::Forward));
    EXPECT_EQ(MouseButton::left(), MouseButton::left());
    EXPECT_NE(MouseButton::left(), MouseButton::right());

    ExternalPaths paths{{"/a", "/b/c", "/d"}};
    ExternalPaths copy = paths;
    EXPECT_EQ(copy.paths, (std::vector<std::filesystem::path>{"/a", "/b/c", "/d"}));

    // Entered, Pending and Submit carry a position. Exited has none, so callers must handle an
    // empty result.
    EXPECT_EQ((FileDropEvent{FileDropEvent::Entered{pt(1, 2), paths}}).position(), pt(1, 2));
    EXPECT_EQ((FileDropEvent{FileDropEvent::Pending{pt(3, 4)}}).position(), pt(3, 4));
    EXPECT_EQ((FileDropEvent{FileDropEvent::Submit{pt(5, 6)}}).position(), pt(5, 6));
    EXPECT_EQ((FileDropEvent{FileDropEvent::Exited{}}).position(), std::nullopt);

    // A file drop travels the mouse route and a modifier change the keyboard route. The keyboard
    // view keeps the concrete type, so as<> succeeds for that type alone.
    EXPECT_TRUE(mouse_event(PlatformInput{FileDropEvent{}}));
    EXPECT_FALSE(keyboard_event(PlatformInput{FileDropEvent{}}));
    auto key = keyboard_event(PlatformInput{ModifiersChangedEvent{}});
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->as<ModifiersChangedEvent>());
    EXPECT_FALSE(key->as<KeyDownEvent>());

    ScrollWheelEvent wheel{pt(1, 2), ScrollDelta::lines({0, -3}), {}, TouchPhase::Ended};
    EXPECT_EQ(debug_string(wheel), "ScrollWheelEvent { position: (1, 2), delta: Lines(0, -3), modifiers: "
                                   "Modifiers { control: false, alt: false, shift: false, platform: false, "
                                   "function: false }, touch_phase: Ended }");
    // Line deltas are scaled by the line height: -3 lines at 20 pixels give -60.
    EXPECT_EQ(wheel.delta.pixel_delta(Pixels(20)), pt(0, -60));
}

// Three listeners that log each mouse press in both phases. Tests steer them through stop_at and
// prevent, which are read when a listener runs, so one draw in the constructor serves all presses.
struct MouseDispatch : ::testing::Test {
    InputFixture f;
    std::vector<std::string> log;
    // Compared with a whole entry such as "middle capture". The empty default equals no entry, so
    // nothing is stopped.
    std::string stop_at;
    bool prevent = false;

    MouseDispatch()
    {
        f.build = [this](Window& w, App&) {
            w.insert_hitbox(rect(0, 0, 100, 100), HitboxBehavior::Normal);
            // Registration order stands for paint order: "bottom" is painted first and "top" last.
            for (std::string name : {"bottom", "middle", "top"}) {
                w.on_mouse_event([this, name](const AnyMouseEvent& e, DispatchPhase phase, Window& window, App&) {
                    // Moves, releases and file drops are ignored, so the log holds presses only.
                    if (!e.as<MouseDownEvent>())
                        return;
                    std::string entry = name + (phase == DispatchPhase::Capture ? " capture" : " bubble");
                    log.push_back(entry);
                    if (prevent)
                        window.prevent_default();
                    if (entry == stop_at)
                        window.stop_propagation();
                });
            }
        };
        f.draw();
    }
    DispatchEventResult press(MouseButton button = MouseButton::left())
    {
        return f.send(MouseDownEvent{button, pt(10, 10), {}, 1, false});
    }
};

// Stopping in the capture phase also cancels the whole bubble phase: a stop at "middle capture"
// leaves two entries, while a stop at "middle bubble" leaves five of the six. The result
// propagates only when nothing was stopped.
TEST_F(MouseDispatch, CaptureRunsInPaintOrderThenBubbleBackUntilStopped)
{
    struct Case {
        std::string stop;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {"",
         {"bottom capture", "middle capture", "top capture", "top bubble", "middle bubble", "bottom bubble"}},
        {"middle capture", {"bottom capture", "middle capture"}},
        {"middle bubble", {"bottom capture", "middle capture", "top capture", "top bubble", "middle bubble"}},
    };
    for (const Case& c : cases) {
        log.clear();
        stop_at = c.stop;
        DispatchEventResult result = press();
        EXPECT_EQ(log, c.expected) << c.stop;
        EXPECT_EQ(result.propagate, c.stop.empty()) << c.stop;
        EXPECT_FALSE(result.default_prevented);
    }
    // Listeners live on: the list went back into the frame.
    EXPECT_EQ(f.window().rendered_frame().mouse_listeners.size(), 3u);
}

// The second press reports false although the first was prevented, so the flag must be reset for
// each input.
TEST_F(MouseDispatch, DefaultPreventionIsPerInput)
{
    prevent = true;
    EXPECT_TRUE(press().default_prevented);
    prevent = false;
    EXPECT_FALSE(press().default_prevented);
}

TEST_F(MouseDispatch, HitTestAndCursorChangeOnlyWhenWhatIsUnderThePointerChanges)
{
    f.with_window([](Window& w, App&) { w.set_hovered(true); });
    // The baseline is taken after the hover change, so only resets caused by the moves are
    // counted.
    std::size_t resets = f.surface->cursor_resets.size();
    f.send(MouseMoveEvent{pt(10, 10), std::nullopt, {}});
    EXPECT_EQ(f.window().mouse_hit_test().ids.size(), 1u);
    EXPECT_EQ(f.surface->cursor_resets.size(), resets + 1);
    // Both points lie in the same 100 by 100 hitbox, so the hit test is unchanged and the cursor
    // is left alone. The move to (200, 200) leaves the hitbox and causes the second reset.
    f.send(MouseMoveEvent{pt(20, 20), std::nullopt, {}});
    EXPECT_EQ(f.surface->cursor_resets.size(), resets + 1);
    f.send(MouseMoveEvent{pt(200, 200), std::nullopt, {}});
    EXPECT_TRUE(f.window().mouse_hit_test().ids.empty());
    EXPECT_EQ(f.surface->cursor_resets.size(), resets + 2);
}

// The rows run in order on one window, and some check that a flag stays put. The right press keeps
// the keyboard state set by "a", the left press clears it, the modifier change sets it again and
// the button release leaves it.
TEST_F(MouseDispatch, PointerAndKeyboardStateFollowTheInputs)
{
    Modifiers shift{.shift = true};
    Modifiers alt{.alt = true};
    struct Case {
        PlatformInput input;
        bool keyboard_after;
    };
    std::vector<Case> cases;
    cases.push_back({key("a"), true});
    cases.push_back({MouseDownEvent{MouseButton::right(), pt(1, 1), {}, 1, false}, true});
    cases.push_back({MouseDownEvent{MouseButton::left(), pt(1, 1), {}, 1, false}, false});
    cases.push_back({ModifiersChangedEvent{shift, true}, true});
    cases.push_back({MouseUpEvent{MouseButton::left(), pt(2, 2), {}, 1}, true});
    for (auto& c : cases) {
        f.send(c.input);
        EXPECT_EQ(f.window().last_input_was_keyboard(), c.keyboard_after) << c.input.index();
    }
    // The release in the last row carried no modifiers, which replaced the shift from the row
    // before. Caps lock is not part of that record, so it stays on.
    EXPECT_EQ(f.window().modifiers(), Modifiers{});
    EXPECT_TRUE(f.window().capslock());

    f.send(MouseMoveEvent{pt(30, 40), std::nullopt, shift});
    EXPECT_EQ(f.window().mouse_position(), pt(30, 40));
    EXPECT_EQ(f.window().modifiers(), shift);
    // Leaving the window updates the modifiers but not the position.
    f.send(MouseExitEvent{pt(500, 500), std::nullopt, alt});
    EXPECT_EQ(f.window().mouse_position(), pt(30, 40));
    EXPECT_EQ(f.window().modifiers(), alt);
}

// A file drag is translated into ordinary mouse input: entering and moving become moves with the
// left button held, and the drop becomes a release with one click. Leaving is delivered as a file
// drop record instead.
TEST(FileDrop, DesktopDragBecomesTheWindowsDragAndEndsAtTheDrop)
{
    InputFixture f;
    std::vector<std::string> seen;
    f.build = [&](Window& w, App&) {
        w.on_mouse_event([&](const AnyMouseEvent& e, DispatchPhase phase, Window& window, App&) {
            if (phase != DispatchPhase::Bubble)
                return;
            // Sampled while the listener runs, which shows the order of events: the drag is still
            // active during the release, but already gone when the exit arrives.
            bool dragging = window.active_drag().has_value();
            if (const auto* move = e.as<MouseMoveEvent>())
                seen.push_back(fmt::format("move {} left={} drag={}", move->position.x.value,
                                           move->pressed_button == MouseButton::left(), dragging));
            else if (const auto* up = e.as<MouseUpEvent>())
                seen.push_back(fmt::format("up {} clicks={} drag={}", up->position.x.value, up->click_count, dragging));
            else if (e.as<FileDropEvent>())
                seen.push_back(fmt::format("exited drag={}", dragging));
        });
    };
    f.draw();
    Modifiers shift{.shift = true};
    // A non-empty value is set first, so that a translated record overwriting the modifiers would
    // show up below.
    f.send(ModifiersChangedEvent{shift, false});

    f.send(FileDropEvent{FileDropEvent::Entered{pt(10, 5), ExternalPaths{{"/a.txt", "/b.png"}}}});
    const auto& drag = f.window().active_drag();
    ASSERT_TRUE(drag);
    ASSERT_TRUE(drag->payload);
    // The payload is type-erased, so its type is asserted before the cast.
    ASSERT_EQ(drag->payload->type_id(), type_id_of<ExternalPaths>());
    EXPECT_EQ(static_cast<ExternalPaths*>(drag->payload->get())->paths.size(), 2u);
    EXPECT_EQ(drag->cursor_offset, pt(10, 5));
    // Kept only to compare identity. The drag still owns the payload.
    AnyValue* first_payload = drag->payload.get();

    // A second drag entering keeps the first and discards its paths.
    f.send(FileDropEvent{FileDropEvent::Entered{pt(11, 5), ExternalPaths{{"/c"}}}});
    EXPECT_EQ(f.window().active_drag()->payload.get(), first_payload);

    f.send(FileDropEvent{FileDropEvent::Pending{pt(12, 5)}});
    EXPECT_EQ(f.window().mouse_position(), pt(12, 5));
    // Read before the drop, so the later comparison proves that the drop itself caused a draw.
    std::uint64_t frames = f.window().frame_count();
    f.send(FileDropEvent{FileDropEvent::Submit{pt(13, 5)}});
    EXPECT_FALSE(f.window().active_drag());
    // Redrawn without the drag.
    EXPECT_GT(f.window().frame_count(), frames);
    // Translated records leave the window's modifiers alone.
    EXPECT_EQ(f.window().modifiers(), shift);

    f.send(FileDropEvent{FileDropEvent::Entered{pt(1, 1), ExternalPaths{{"/d"}}}});
    f.send(FileDropEvent{FileDropEvent::Exited{}});
    EXPECT_FALSE(f.window().active_drag());

    // Six file drop events give six entries, one for each. The second Entered still shows up as a
    // move, although its paths were discarded.
    EXPECT_EQ(seen, (std::vector<std::string>{"move 10 left=true drag=true", "move 11 left=true drag=true",
                                              "move 12 left=true drag=true", "up 13 clicks=1 drag=true",
                                              "move 1 left=true drag=true", "exited drag=false"}));
}

// Inputs are 15 ms apart, so five span 60 ms and six span 75 ms, both inside the window. Only six
// reach the limit, and the high rate then holds at 999 ms after the last input but not at 1001.
TEST(InputRate, SixDirtyingInputsWithin100msKeepTheWindowPresentingForASecond)
{
    for (int inputs : {5, 6}) {
        // A new fixture for each count keeps the five inputs of the first round out of the second.
        InputFixture f;
        f.build = [](Window& w, App&) {
            // Refreshing in the bubble phase makes each move dirty the window, which is what gets
            // an input counted.
            w.on_mouse_event([](const AnyMouseEvent&, DispatchPhase phase, Window& window, App&) {
                if (phase == DispatchPhase::Bubble)
                    window.refresh();
            });
        };
        f.draw();
        for (int i = 0; i < inputs; ++i) {
            if (i > 0)
                f.dispatcher.advance_clock(std::chrono::milliseconds(15));
            f.send(MouseMoveEvent{pt(float(i), 0), std::nullopt, {}});
        }
        // The clock has not moved since the last send, so this is the time of the last input.
        Instant last = f.app->background_executor().now();
        auto& tracker = f.window().input_rate_tracker();
        EXPECT_EQ(tracker.is_high_rate(last + std::chrono::milliseconds(999)), inputs == 6) << inputs;
        EXPECT_FALSE(tracker.is_high_rate(last + std::chrono::milliseconds(1001)));
    }
}

// Eight moves at the same instant would exceed the limit of six, but no listener dirties the
// window, so the rate stays low.
TEST(InputRate, InputsThatChangeNothingAreNotCounted)
{
    InputFixture f;
    f.draw();
    for (int i = 0; i < 8; ++i)
        f.send(MouseMoveEvent{pt(float(i), 0), std::nullopt, {}});
    EXPECT_FALSE(f.window().input_rate_tracker().is_high_rate(f.app->background_executor().now()));
}

} // namespace
