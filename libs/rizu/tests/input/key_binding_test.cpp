/*
 * Follows a key press from binding text to the chosen action. KeyBinding turns text into
 * keystrokes, an action and an optional context predicate; Keymap matches keys against its
 * bindings and answers with bindings, pending keys or replays; PendingKeystrokes holds an
 * unfinished sequence between presses, together with its focus and deadline. ActionManager, tested
 * last, finds actions by name, alias or type. The actions carry no data, so results are compared
 * by action name, in order of precedence.
 */
#include <gtest/gtest.h>

#include <rizu/action_registry.hpp>
#include <rizu/key_binding.hpp>
#include <rizu/pending_keystrokes.hpp>

#include <rizu-test/test_dispatcher.hpp>

namespace key_binding_test {

namespace {

using rizu::KeyBinding;
using rizu::KeyContext;
using rizu::Keymap;
using rizu::Keystroke;

struct Send : rizu::ActionBase<Send> {
    static constexpr std::string_view action_name = "test::Send";
};
struct Newline : rizu::ActionBase<Newline> {
    static constexpr std::string_view action_name = "test::Newline";
};
struct GoToLine : rizu::ActionBase<GoToLine> {
    static constexpr std::string_view action_name = "test::GoToLine";
};
struct Insert : rizu::ActionBase<Insert> {
    static constexpr std::string_view action_name = "test::Insert";
};

// The parse result is dereferenced unchecked, so pass only valid keystroke text.
Keystroke key(const char* text) { return *Keystroke::parse(text); }
// Sets the character to the key itself, like a plain printable press, so that a replay can be
// checked for its text.
Keystroke typed(const char* text)
{
    auto k = key(text);
    k.key_char = k.key;
    return k;
}

std::vector<KeyContext> stack(std::initializer_list<const char*> texts)
{
    std::vector<KeyContext> out;
    for (auto text : texts)
        out.push_back(KeyContext::parse(text));
    return out;
}

// Keeps the order of the bindings, which the tests read as precedence.
template <typename Bindings>
std::vector<std::string_view> names(const Bindings& bindings)
{
    std::vector<std::string_view> out;
    for (const auto& b : bindings)
        out.push_back(b.action().name());
    return out;
}

using Names = std::vector<std::string_view>;

TEST(KeyBinding, SplitsSequencesAndReadsPlusAsDash)
{
    // The run of three spaces separates two keystrokes and adds no empty one.
    auto binding = KeyBinding::make("ctrl-k   ctrl-g", GoToLine{});
    ASSERT_EQ(binding.keystrokes().size(), 2u);
    EXPECT_EQ(binding.keystrokes()[1].keystroke, key("ctrl-g"));
    // A plus between modifier and key reads as a dash, but a plus that is itself the key stays
    // one, alone or after a modifier.
    EXPECT_EQ(KeyBinding::make("cmd+n", Send{}).keystrokes()[0].keystroke, key("cmd-n"));
    EXPECT_EQ(KeyBinding::make("+", Send{}).keystrokes()[0].keystroke.key, "+");
    EXPECT_EQ(KeyBinding::make("ctrl-+", Send{}).keystrokes()[0].keystroke, key("ctrl-+"));

    auto bad = KeyBinding::create("ctrl-k a-b", std::make_unique<Send>());
    ASSERT_FALSE(bad.has_value());
    // The error names the one keystroke that failed, not the whole text; ctrl-k before it was
    // fine.
    EXPECT_EQ(bad.error().keystroke, "a-b");
}

TEST(KeyBindingDeathTest, StartUpTablesAbortOnBrokenText)
{
    // Death messages are matched as regular expressions, so braces and parentheses are escaped.
    EXPECT_DEATH(KeyBinding::make("a-b", Send{}), "InvalidKeystrokeError \\{ keystroke: \"a-b\" \\}");
    EXPECT_DEATH(KeyBinding::make("enter", Send{}, "(Editor"), "expected a '\\)'");
}

TEST(Keymap, DeeperContextsRunFirstAndLaterBindingsWinTies)
{
    Keymap keymap;
    keymap.add_bindings({
        KeyBinding::make("enter", Send{}, "ConversationInput"),
        KeyBinding::make("enter", Newline{}, "TextInput"),
        KeyBinding::make("enter", Insert{}),
    });
    auto contexts = stack({"ConversationInput", "TextInput"});
    // Depth counts context levels from 1, outermost first. Send holds at level 1 and Newline at 2.
    // Insert has no predicate and gets the full depth, 2, so it ties with Newline and comes first
    // because it was added later.
    EXPECT_EQ(keymap.bindings()[0].depth(contexts), 1u);
    EXPECT_EQ(keymap.bindings()[1].depth(contexts), 2u);
    EXPECT_EQ(keymap.bindings()[2].depth(contexts), 2u);
    auto found = keymap.match_key_bindings(std::vector{key("enter")}, contexts);
    EXPECT_FALSE(found.pending);
    EXPECT_EQ(names(found.bindings), (Names{"test::Insert", "test::Newline", "test::Send"}));

    // A predicate never applies without a key context on the path.
    EXPECT_EQ(names(keymap.match_key_bindings(std::vector{key("enter")}, {}).bindings), Names{"test::Insert"});
}

TEST(Keymap, NoActionDisablesLowerPrecedenceBindings)
{
    Keymap keymap;
    keymap.add_bindings({
        KeyBinding::make("enter", Send{}, "ConversationInput"),
        KeyBinding::make("enter", rizu::NoAction{}, "TextInput"),
        KeyBinding::make("ctrl-k ctrl-g", GoToLine{}),
        KeyBinding::make("ctrl-k ctrl-g", rizu::NoAction{}, "TextInput"),
    });
    auto contexts = stack({"ConversationInput", "TextInput"});
    // For enter, NoAction at depth 2 outranks Send at depth 1, so nothing is left to run. For the
    // sequence both bindings have depth 2 and the later NoAction wins, so ctrl-k does not wait for
    // a second key.
    EXPECT_TRUE(keymap.match_key_bindings(std::vector{key("enter")}, contexts).bindings.empty());
    EXPECT_FALSE(keymap.match_key_bindings(std::vector{key("ctrl-k")}, contexts).pending);
    // Under Other the TextInput predicate fails, NoAction drops out and the sequence can start
    // again.
    EXPECT_TRUE(keymap.match_key_bindings(std::vector{key("ctrl-k")}, stack({"Other"})).pending);
}

TEST(Keymap, RecordsPositionsPerActionAndRaisesTheVersionOnEveryBatch)
{
    Keymap keymap;
    keymap.add_bindings({KeyBinding::make("enter", Send{}), KeyBinding::make("a", Newline{}),
                         KeyBinding::make("ctrl-enter", Send{})});
    EXPECT_EQ(keymap.version(), 1u);
    auto positions = keymap.binding_indices(rizu::type_id_of<Send>());
    // Positions count through the whole list: Newline sits at 1, which leaves 0 and 2 for Send.
    EXPECT_EQ(std::vector(positions.begin(), positions.end()), (std::vector<std::size_t>{0, 2}));
    keymap.add_bindings({});
    EXPECT_EQ(keymap.version(), 2u);
}

TEST(Keymap, TwoKeystrokeSequencesPendCompleteAndReplay)
{
    Keymap keymap;
    keymap.add_bindings({KeyBinding::make("g", Insert{}), KeyBinding::make("g g", GoToLine{}),
                         KeyBinding::make("x", Send{})});
    // A later single-key binding shadows an earlier sequence it starts.
    Keymap shadowed;
    shadowed.add_bindings({KeyBinding::make("g g", GoToLine{}), KeyBinding::make("g", Insert{})});
    EXPECT_TRUE(shadowed.match_keystroke({}, key("g"), {}).pending.empty());

    // Here g is bound alone and also starts g g. The sequence was added later, so the key is held:
    // no binding runs yet, and pending_also_matched records that the shorter binding matched too.
    auto first = keymap.match_keystroke({}, key("g"), {});
    EXPECT_EQ(first.pending.size(), 1u);
    EXPECT_TRUE(first.pending_also_matched);
    EXPECT_TRUE(first.bindings.empty());

    // The caller hands the pending keys back in with each call, so first.pending can be continued
    // in three separate ways: by g, by x and by a flush.
    auto second = keymap.match_keystroke(first.pending, key("g"), {});
    EXPECT_TRUE(second.pending.empty());
    EXPECT_EQ(names(second.bindings), Names{"test::GoToLine"});

    // A key that cannot continue replays the first one and then runs alone.
    auto other = keymap.match_keystroke(first.pending, key("x"), {});
    ASSERT_EQ(other.replays.size(), 1u);
    EXPECT_EQ(other.replays[0].keystroke, key("g"));
    EXPECT_EQ(names(other.replays[0].bindings), Names{"test::Insert"});
    EXPECT_EQ(names(other.bindings), Names{"test::Send"});

    // A flush ends the wait without another key, so g runs its own binding.
    auto flushed = keymap.flush_pending_keystrokes(first.pending, {});
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(names(flushed[0].bindings), Names{"test::Insert"});
}

// Shares a keymap with two sequences and a clock that the tests advance by hand, passing the
// current time into each call. The focus is a default id, which differs from std::nullopt, the
// value for nothing focused.
class PendingKeystrokesTest : public ::testing::Test {
protected:
    PendingKeystrokesTest()
    {
        keymap.add_bindings({KeyBinding::make("j k", Send{}), KeyBinding::make("ctrl-k ctrl-g", GoToLine{})});
    }

    Keymap keymap;
    rizu::PendingKeystrokes pending;
    rizu_test::TestDispatcher clock;
    std::optional<rizu::FocusId> focus = rizu::FocusId{};
};

TEST_F(PendingKeystrokesTest, PrintableStartOfASequenceTimesOutAfterOneSecondAndReplays)
{
    auto first = pending.key_down(keymap, {}, typed("j"), focus, clock.now(), /*text_input=*/true);
    EXPECT_TRUE(first.pending);
    ASSERT_TRUE(pending.deadline());
    EXPECT_EQ(*pending.deadline() - clock.now(), std::chrono::seconds(1));

    // At 999 ms expire returns no value and the sequence stays open; at exactly 1000 ms the
    // deadline counts as reached.
    clock.advance_clock(std::chrono::milliseconds(999));
    EXPECT_FALSE(pending.expire(keymap, {}, focus, clock.now()));
    clock.advance_clock(std::chrono::milliseconds(1));
    auto replays = pending.expire(keymap, {}, focus, clock.now());
    ASSERT_TRUE(replays);
    ASSERT_EQ(replays->size(), 1u);
    EXPECT_EQ((*replays)[0].keystroke.key_char, "j");
    // No binding exists for j alone, so the replay carries just the keystroke and its character.
    EXPECT_TRUE((*replays)[0].bindings.empty());
    EXPECT_FALSE(pending.has_pending());
}

TEST_F(PendingKeystrokesTest, SecondKeystrokeCompletesWithoutATimer)
{
    auto first = pending.key_down(keymap, {}, key("ctrl-k"), focus, clock.now(), false);
    EXPECT_TRUE(first.pending);
    EXPECT_FALSE(pending.deadline());
    // Five seconds is well past the limit of the test above, but with no deadline set the sequence
    // stays open.
    clock.advance_clock(std::chrono::seconds(5));
    auto second = pending.key_down(keymap, {}, key("ctrl-g"), focus, clock.now(), false);
    EXPECT_FALSE(second.pending);
    EXPECT_EQ(names(second.bindings), Names{"test::GoToLine"});
    EXPECT_FALSE(pending.has_pending());
}

TEST_F(PendingKeystrokesTest, MovedFocusDiscardsTheSequence)
{
    pending.key_down(keymap, {}, key("ctrl-k"), focus, clock.now(), false);
    // Focus went from an id to nothing, so ctrl-k is dropped without a replay. Then ctrl-g is
    // matched alone, and no binding consists of it.
    auto next = pending.key_down(keymap, {}, key("ctrl-g"), std::nullopt, clock.now(), false);
    EXPECT_TRUE(next.bindings.empty());
    EXPECT_TRUE(next.replays.empty());

    // Begun with nothing focused, the sequence survives focusing something.
    pending.key_down(keymap, {}, key("ctrl-k"), std::nullopt, clock.now(), false);
    EXPECT_EQ(names(pending.key_down(keymap, {}, key("ctrl-g"), focus, clock.now(), false).bindings),
              Names{"test::GoToLine"});

    pending.key_down(keymap, {}, typed("j"), focus, clock.now(), true);
    clock.advance_clock(std::chrono::seconds(1));
    auto replays = pending.expire(keymap, {}, std::nullopt, clock.now());
    ASSERT_TRUE(replays);
    // Expiry follows the same focus rule. The result has a value because the deadline was reached,
    // but its list is empty because j was discarded, not replayed.
    EXPECT_TRUE(replays->empty());
}

struct Quit : rizu::ActionBase<Quit> {
    static constexpr std::string_view action_name = "action::Quit";
};
// Its alias equals the name of Quit, so the two cannot be registered together.
struct OldQuit : rizu::ActionBase<OldQuit> {
    static constexpr std::string_view action_name = "action::Exit";
    static constexpr std::array<std::string_view, 1> deprecated_aliases{"action::Quit"};
};
struct Renamed : rizu::ActionBase<Renamed> {
    static constexpr std::string_view action_name = "action::Renamed";
    static constexpr std::array<std::string_view, 1> deprecated_aliases{"action::Old"};
};
// Claims the same alias as Renamed, to make two aliases clash.
struct AlsoOld : rizu::ActionBase<AlsoOld> {
    static constexpr std::string_view action_name = "action::AlsoOld";
    static constexpr std::array<std::string_view, 1> deprecated_aliases{"action::Old"};
};

TEST(ActionManager, FindsActionsByNameAliasAndType)
{
    rizu::ActionRegistrations list;
    list.add<Quit, Renamed>();
    rizu::ActionManager manager(list.records());
    EXPECT_EQ(manager.name_of(rizu::type_id_of<Quit>()), "action::Quit");
    EXPECT_EQ(manager.alias_target("action::Old"), "action::Renamed");
    auto built = manager.build_action("action::Old", xstd::json::Value());
    ASSERT_TRUE(built.has_value());
    // An action built through its alias reports its current name.
    EXPECT_EQ((*built)->name(), "action::Renamed");
    EXPECT_FALSE(manager.build_action("action::Nope", {}).has_value());
    // The three framework actions come first, then the registered ones in list order. An alias
    // stands before the name of its own action: action::Old, then action::Renamed.
    EXPECT_EQ(std::vector(manager.all_names().begin(), manager.all_names().end()),
              (Names{"no_action::NoAction", "focus_tab::Tab", "focus_tab::ShiftTab", "action::Quit", "action::Old",
                     "action::Renamed"}));
}

TEST(ActionManagerDeathTest, DuplicateNamesStopWithTheirMessages)
{
    // The arguments matter only for their types, read through decltype. List and manager are built
    // inside the lambda so that the abort happens within EXPECT_DEATH.
    auto build = [](auto... actions) {
        rizu::ActionRegistrations list;
        list.add<decltype(actions)...>();
        rizu::ActionManager manager(list.records());
    };
    // Three clashes with three messages: a name used twice, an alias equal to an earlier name, and
    // an alias used twice. The last two also name the later action, whose alias caused the clash.
    EXPECT_DEATH(build(Quit{}, Quit{}),
                 "Action with name `action::Quit` already registered \\(might be registered in "
                 "`#\\[action\\(deprecated_aliases = \\[\\.\\.\\.\\]\\)\\]`\\.");
    EXPECT_DEATH(build(Quit{}, OldQuit{}),
                 "Action with name `action::Quit` already registered\\. `action::Quit` is specified in "
                 "`#\\[action\\(deprecated_aliases = \\[\\.\\.\\.\\]\\)\\]` for action `action::Exit`\\.");
    EXPECT_DEATH(build(Renamed{}, AlsoOld{}),
                 "Action with name `action::Old` already registered\\. `action::Old` is specified in "
                 "`#\\[action\\(deprecated_aliases = \\[\\.\\.\\.\\]\\)\\]` for action `action::AlsoOld`\\.");
}

} // namespace

} // namespace key_binding_test
