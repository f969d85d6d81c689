/*
 * Drives key, modifier and timer input through a window whose dispatch tree is a workspace root
 * with two focusable children, and checks which listeners hear it and in what order. Drawing runs
 * the build callback, which registers contexts, listeners and the text handler, and the tests then
 * send events along the path from the focused node to the root. Listeners append to one shared
 * log, while typed text collects in a separate string. Tests about held keys move a fake clock and
 * then let the dispatcher run, so the timeouts need no real waiting.
 */
#include <gtest/gtest.h>

#include "input_fixture.hpp"

namespace key_dispatch_test {

namespace {

using namespace rizu_test;

// The action names below end up in the log through action.name(), so expected entries such as
// "composer test::Send" depend on these strings.
struct Send : ActionBase<Send> {
    static constexpr std::string_view action_name = "test::Send";
};
struct Outer : ActionBase<Outer> {
    static constexpr std::string_view action_name = "test::Outer";
};
// Bound to the two-key sequence "g g" without a context, so the first g is held back wherever the
// focus is.
struct Jump : ActionBase<Jump> {
    static constexpr std::string_view action_name = "test::Jump";
};
struct Solo : ActionBase<Solo> {
    static constexpr std::string_view action_name = "test::Solo";
};

// A workspace (root) around a composer that can take focus and text.
struct KeyDispatch : ::testing::Test {
    InputFixture f;
    // Optional because a focus handle needs the app's focus table, which is reachable only inside
    // with_window.
    std::optional<FocusHandle> composer;
    std::optional<FocusHandle> elsewhere;
    std::vector<std::string> log;
    // Shared with the input handler, which is created anew on a draw, so typed text outlives any
    // single handler.
    std::shared_ptr<std::string> typed = std::make_shared<std::string>();
    // Read while drawing, so a change takes effect only after the next draw.
    bool text_input = true;
    // Read when a listener runs, so a test can switch it between two keys without drawing again.
    bool stop_app_in_send = false;

    KeyDispatch()
    {
        // The handles must exist before the first draw, because the build callback dereferences
        // both of them.
        f.with_window([&](Window&, App& app) {
            composer.emplace(app.focus_table());
            elsewhere.emplace(app.focus_table());
        });
        f.build = [this](Window& w, App&) {
            // The root stays open until the last pop_node, which makes the composer and the other
            // focus target its children. Pushes and pops have to balance.
            w.next_dispatch_tree().push_node();
            w.set_key_context(KeyContext::parse("Workspace"));
            listen<Outer>(w, "workspace");
            listen<Send>(w, "workspace");
            key_listener(w, "workspace");

            w.next_dispatch_tree().push_node();
            w.set_focus_id(composer->id());
            w.set_key_context(KeyContext::parse("ConversationInput"));
            listen<Send>(w, "composer");
            listen<Jump>(w, "composer");
            listen<Solo>(w, "composer");
            key_listener(w, "composer");
            // Only a focused composer offers a text handler. With the focus elsewhere, a held key
            // that times out has nowhere to be typed.
            if (w.focused() == composer->id())
                w.handle_input(std::make_unique<RecordingInputHandler>(typed, text_input));
            w.next_dispatch_tree().pop_node();

            // A sibling of the composer with a focus id but no context and no listeners. Focusing
            // it leaves only the root's context and listeners on the path.
            w.next_dispatch_tree().push_node();
            w.set_focus_id(elsewhere->id());
            w.next_dispatch_tree().pop_node();
            w.next_dispatch_tree().pop_node();
        };
        f.with_window([&](Window& w, App& app) {
            // Enter is bound twice, once for each context, so with the composer focused both
            // bindings match. The sequence and the bare modifiers name no context.
            app.bind_keys({KeyBinding::make("enter", Send{}, "ConversationInput"),
                           KeyBinding::make("enter", Outer{}, "Workspace"), KeyBinding::make("g g", Jump{}),
                           KeyBinding::make("shift", Solo{}), KeyBinding::make("control", Solo{})});
            // Focus comes before the draw, since the build callback compares the focused id to
            // decide whether to install the text handler.
            w.focus(composer->id());
        });
        f.draw();
    }

    // Registers a logging listener for one action type on the node currently being built. The name
    // is captured by value because the listener runs long after this call has returned.
    template <typename A>
    void listen(Window& w, std::string name)
    {
        w.on_action<A>([this, name](const A& action, DispatchPhase phase, Window&, App& app) {
            // Logging the bubble phase alone gives one entry per listener reached, ordered from
            // the focused node to the root.
            if (phase != DispatchPhase::Bubble)
                return;
            log.push_back(name + " " + std::string(action.name()));
            if (stop_app_in_send && action.action_type() == type_id_of<Send>())
                app.stop_propagation();
        });
    }
    // Logs presses through the listener for any input and releases through the typed one, so both
    // ways of registering are exercised. Other inputs, such as modifier changes, leave no entry.
    void key_listener(Window& w, std::string name)
    {
        w.on_key_event([this, name](const AnyInputEvent& e, DispatchPhase phase, Window&, App&) {
            if (phase != DispatchPhase::Bubble)
                return;
            if (const auto* down = e.as<KeyDownEvent>())
                log.push_back(name + " down " + down->keystroke.key);
        });
        w.on_key_event<KeyUpEvent>([this, name](const KeyUpEvent& up, DispatchPhase phase, Window&, App&) {
            if (phase == DispatchPhase::Bubble)
                log.push_back(name + " up " + up.keystroke.key);
        });
    }
    // Asks for no draw itself. A test that depends on the rebuilt tree calls f.draw() afterwards.
    void focus(const FocusHandle& handle)
    {
        f.with_window([&](Window& w, App& app) { w.focus(handle.id(), app); });
    }
};

// The workspace listens for Send too, yet its entry is missing: the composer's listener ends that
// action, and the second binding then runs Outer. When the Send listener stops propagation on the
// app, Outer is skipped as well, and the keystroke observer is told about Send.
TEST_F(KeyDispatch, BoundKeyRunsItsActionsDeepestContextFirst)
{
    std::vector<std::string> observed;
    auto subscription = f.with_window([&](Window& w, App&) {
        return w.observe_keystrokes([&](const KeystrokeEvent& e, Window&, App&) {
            observed.push_back(e.keystroke.key + " " + (e.action ? std::string(e.action->name()) : "-"));
            return true;
        });
    });

    DispatchEventResult result = f.send(key("enter"));
    // Both bindings run; the handled key is consumed so the platform types
    // nothing, and the key listeners see a stopped key.
    EXPECT_EQ(log, (std::vector<std::string>{"composer test::Send", "workspace test::Outer"}));
    EXPECT_FALSE(result.propagate);
    EXPECT_TRUE(observed.empty());

    log.clear();
    stop_app_in_send = true;
    f.send(key("enter"));
    EXPECT_EQ(log, (std::vector<std::string>{"composer test::Send"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"enter test::Send"}));
}

// The observer reports a context stack of 2, for Workspace and ConversationInput.
TEST_F(KeyDispatch, UnboundKeyReachesKeyListenersAndObserversAndPropagates)
{
    std::vector<std::string> observed;
    auto subscription = f.with_window([&](Window& w, App&) {
        return w.observe_keystrokes([&](const KeystrokeEvent& e, Window&, App&) {
            observed.push_back(e.keystroke.key + " " + std::to_string(e.context_stack.size()));
            return true;
        });
    });
    EXPECT_TRUE(f.send(key("x")).propagate);
    EXPECT_EQ(log, (std::vector<std::string>{"composer down x", "workspace down x"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"x 2"}));

    // A key release runs the key listeners only.
    log.clear();
    observed.clear();
    f.send(KeyUpEvent{*Keystroke::parse("enter")});
    EXPECT_EQ(log, (std::vector<std::string>{"composer up enter", "workspace up enter"}));
    EXPECT_TRUE(observed.empty());
}

// The root also listens for Send, but the binding for Send needs the ConversationInput context,
// which is off the path after the blur. Only the Workspace binding for enter matches.
TEST_F(KeyDispatch, WithNothingFocusedTheKeyGoesToTheRoot)
{
    f.with_window([](Window& w, App&) { w.blur(); });
    f.send(key("enter"));
    EXPECT_EQ(log, (std::vector<std::string>{"workspace test::Outer"}));
}

// An interceptor runs ahead of the bindings, so stopping there keeps Send and Outer from running
// while the key listeners still hear the press. The release never reaches the interceptor, hence a
// single intercepted entry.
TEST_F(KeyDispatch, InterceptorThatStopsTheKeySkipsBindings)
{
    std::vector<std::string> intercepted;
    auto subscription = f.with_window([&](Window&, App& app) {
        return app.intercept_keystrokes([&](const KeystrokeEvent& e, Window&, App& app) {
            intercepted.push_back(e.keystroke.key);
            app.stop_propagation();
            return true;
        });
    });
    f.send(key("enter"));
    f.send(KeyUpEvent{*Keystroke::parse("enter")});
    EXPECT_EQ(intercepted, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(log, (std::vector<std::string>{"composer down enter", "workspace down enter", "composer up enter",
                                             "workspace up enter"}));
}

// Enter has two matching bindings here, yet neither action runs: the flag on the event sends the
// key straight to the key listeners.
TEST_F(KeyDispatch, CharacterInputPreferredByTheFocusedInputSkipsBindings)
{
    f.send(key("enter", /*prefer_character_input=*/true));
    EXPECT_EQ(log, (std::vector<std::string>{"composer down enter", "workspace down enter"}));
}

// A modifier acts as a key only when it goes down and up with nothing else pressed in between. The
// action therefore runs on release, and shift-a in the middle cancels it.
TEST_F(KeyDispatch, ModifierPressedAndReleasedAloneIsAKeystroke)
{
    auto modifiers = [&](Modifiers m) { f.send(ModifiersChangedEvent{m, false}); };
    Modifiers none;
    Modifiers shift{.shift = true};
    Modifiers control{.control = true};
    Modifiers both{.control = true, .shift = true};

    modifiers(shift);
    modifiers(none);
    EXPECT_EQ(log, (std::vector<std::string>{"composer test::Solo"}));

    log.clear();
    modifiers(shift);
    f.send(key("shift-a"));
    modifiers(none);
    EXPECT_EQ(log, (std::vector<std::string>{"composer down a", "workspace down a"}));

    // Shift tapped while Control is held: the release of Control counts.
    log.clear();
    // Four changes produce one Solo. Letting go of Shift while Control is still down does not
    // count as a keystroke.
    modifiers(control);
    modifiers(both);
    modifiers(control);
    modifiers(none);
    EXPECT_EQ(log, (std::vector<std::string>{"composer test::Solo"}));
}

TEST(ModifierListeners, RunFromTheFocusedNodeToTheRootUntilStopped)
{
    InputFixture f;
    std::optional<FocusHandle> focus;
    std::vector<std::string> log;
    f.with_window([&](Window& w, App& app) {
        focus.emplace(app.focus_table());
        w.focus(focus->id());
    });
    bool stop = false;
    f.build = [&](Window& w, App&) {
        // The name is copied into each listener because the loop variable is gone by the time
        // events arrive, whereas log and stop are captured by reference and outlive the draw.
        for (std::string name : {"root", "middle", "focused"}) {
            w.next_dispatch_tree().push_node();
            w.on_modifiers_changed([&, name](const ModifiersChangedEvent& e, Window& window, App&) {
                log.push_back(name + (e.modifiers.alt ? " alt" : " none"));
                if (stop && name == "middle")
                    window.stop_propagation();
            });
        }
        // Applies to the innermost open node, so it must come before the pops.
        w.set_focus_id(focus->id());
        for (int i = 0; i < 3; ++i)
            w.next_dispatch_tree().pop_node();
    };
    f.draw();
    EXPECT_TRUE(f.send(ModifiersChangedEvent{{.alt = true}, false}).propagate);
    stop = true;
    EXPECT_FALSE(f.send(ModifiersChangedEvent{{}, false}).propagate);
    // The first event passes all three nodes. The second stops at "middle", so "root" has no
    // "none" entry.
    EXPECT_EQ(log, (std::vector<std::string>{"focused alt", "middle alt", "root alt", "focused none", "middle none"}));
}

// The hold lasts 1000 ms: nothing is typed at 999, and one more millisecond types the g. Observers
// are notified twice, when the key becomes pending and when it is released from pending.
TEST_F(KeyDispatch, PrintableStartOfASequenceIsHeldBackAndTypedOnceAfterTheTimeout)
{
    int notified = 0;
    auto subscription = f.with_window([&](Window& w, App&) {
        return w.observe_pending_input([&](Window&, App&) { return ++notified, true; });
    });
    DispatchEventResult held = f.send(key("g"));
    // The platform must not type it: the window types it itself if the sequence fails.
    EXPECT_FALSE(held.propagate);
    EXPECT_TRUE(f.window().has_pending_input());
    EXPECT_EQ(f.window().pending_keystrokes().size(), 1u);
    EXPECT_EQ(notified, 1);

    f.dispatcher.advance_clock(std::chrono::milliseconds(999));
    f.dispatcher.run_until_parked();
    EXPECT_EQ(*typed, "");
    f.dispatcher.advance_clock(std::chrono::milliseconds(1));
    f.dispatcher.run_until_parked();
    EXPECT_EQ(*typed, "g");
    EXPECT_FALSE(f.window().has_pending_input());
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"composer down g", "workspace down g"}));
}

TEST_F(KeyDispatch, CompletedSequenceRunsItsActionAndTypesNothing)
{
    EXPECT_FALSE(f.send(key("g")).propagate);
    EXPECT_FALSE(f.send(key("g")).propagate);
    EXPECT_EQ(log, (std::vector<std::string>{"composer test::Jump"}));
    // Going past the timeout shows that completing the sequence also ended the wait, so the first
    // g is not typed late.
    f.dispatcher.advance_clock(std::chrono::seconds(2));
    f.dispatcher.run_until_parked();
    EXPECT_EQ(*typed, "");
    EXPECT_FALSE(f.window().has_pending_input());
}

TEST_F(KeyDispatch, BrokenSequenceReplaysTheHeldKeyBeforeTheNewOne)
{
    f.send(key("g"));
    DispatchEventResult result = f.send(key("x"));
    // The held "g" is typed by the window; "x" goes on to the platform.
    EXPECT_EQ(*typed, "g");
    EXPECT_TRUE(result.propagate);
    EXPECT_EQ(log, (std::vector<std::string>{"composer down g", "workspace down g", "composer down x",
                                             "workspace down x"}));
    // The replay has already typed g once. Running past its old deadline must not type it a second
    // time.
    f.dispatcher.advance_clock(std::chrono::seconds(2));
    f.dispatcher.run_until_parked();
    EXPECT_EQ(*typed, "g");
}

TEST_F(KeyDispatch, MovingTheFocusDiscardsPendingKeystrokes)
{
    f.send(key("g"));
    // Discarding differs from replaying: the held g is neither typed nor shown to the key
    // listeners.
    focus(*elsewhere);
    EXPECT_FALSE(f.window().has_pending_input());
    f.send(key("g"));
    // Matched alone: pending again rather than completing the sequence.
    EXPECT_TRUE(f.window().has_pending_input());
    EXPECT_TRUE(log.empty());
    f.dispatcher.advance_clock(std::chrono::seconds(2));
    f.dispatcher.run_until_parked();
    // The input that takes text is not focused: nothing is typed.
    EXPECT_EQ(*typed, "");
}

TEST_F(KeyDispatch, WithoutTextInputAPendingKeyWaitsForTheNextKey)
{
    text_input = false;
    // The draw is needed for the build callback to create a handler with the new text_input value.
    f.with_window([](Window& w, App& app) { w.draw(app); });
    f.send(key("g"));
    f.dispatcher.advance_clock(std::chrono::seconds(5));
    f.dispatcher.run_until_parked();
    EXPECT_TRUE(f.window().has_pending_input());
    f.send(key("g"));
    EXPECT_EQ(log.front(), "composer test::Jump");
}

// Key a arrives at 0 ms and b at 600. At 1200 only 600 ms have passed since b, so both stay held,
// and at 1600 the full 1000 ms have passed and "ab" is typed.
TEST_F(KeyDispatch, TimeoutCountsFromTheLastPendingKeystroke)
{
    f.with_window([](Window&, App& app) { app.bind_keys({KeyBinding::make("a b c", Jump{})}); });
    f.send(key("a"));
    f.dispatcher.advance_clock(std::chrono::milliseconds(600));
    f.send(key("b"));
    f.dispatcher.advance_clock(std::chrono::milliseconds(600));
    f.dispatcher.run_until_parked();
    EXPECT_EQ(*typed, "");
    EXPECT_EQ(f.window().pending_keystrokes().size(), 2u);
    f.dispatcher.advance_clock(std::chrono::milliseconds(400));
    f.dispatcher.run_until_parked();
    EXPECT_EQ(*typed, "ab");
}

// Dispatch is deferred, as the empty log inside the callback shows, but the target is fixed at the
// call. The first Jump goes to the composer, and the second starts at a node whose path has no
// Jump listener.
TEST_F(KeyDispatch, ActionSentByCodeTakesTheFocusOfItsMoment)
{
    f.with_window([&](Window& w, App& app) {
        w.dispatch_action(Jump{}, app);
        w.focus(elsewhere->id(), app);
        w.dispatch_action(Jump{}, app);
        EXPECT_TRUE(log.empty());
    });
    EXPECT_EQ(log, (std::vector<std::string>{"composer test::Jump"}));
}

// Jump has a listener only on the composer, while Outer has one on the root, which lies on both
// paths. The second focus target adds no context, so one entry remains.
TEST_F(KeyDispatch, ActionAvailabilityFollowsTheFocusedPath)
{
    f.with_window([&](Window& w, App&) {
        EXPECT_TRUE(w.is_action_available(type_id_of<Jump>()));
        EXPECT_TRUE(w.is_action_available(type_id_of<Outer>()));
    });
    focus(*elsewhere);
    f.draw();
    f.with_window([&](Window& w, App&) {
        EXPECT_FALSE(w.is_action_available(type_id_of<Jump>()));
        EXPECT_TRUE(w.is_action_available(type_id_of<Outer>()));
        ASSERT_EQ(w.context_stack().size(), 1u);
        EXPECT_TRUE(w.context_stack()[0].contains("Workspace"));
    });
}

} // namespace

} // namespace key_dispatch_test
