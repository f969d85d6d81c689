/*
 * Checks the settings of a chat thread, from the plain functions that give labels, slider
 * positions and parsed field texts up to the setters that change a live thread. The fixture tests
 * open a stored conversation, change it inside with_app and read the entity in the same call,
 * because memory follows at once. The database row follows later, so they wait with settle until
 * raw shows the expected "type:value" text. Where several writes are pending, they wait for a
 * later one and then read the earlier ones directly, which relies on writes landing in order.
 */
#include <functional>

#include <gtest/gtest.h>

#include "composer_input.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_choices.hpp"
#include "vovud-ai-chat/chat_window/composer/thread_settings.hpp"
#include "window_fixture.hpp"

namespace vovud_ai_chat {
namespace {

namespace edit = ai_chat_window::xcomponents::xthread::edit_thread;
namespace input_section = ai_chat_window::xcomponents::conversation_input_section;
using edit::SliderKind;
using rizu::App;
using rizu::SharedString;
using xmodels::AIChatWindowState;
using xmodels::ReasoningEffort;
using xmodels::Thread;

TEST(ThreadSettingsTexts, SelectLabelsAndItems)
{
    std::vector<std::string> labels;
    for (const auto& item : edit::message_context_items())
        labels.push_back(item.label);
    // No limit comes first and a limit of zero second, so a limit of n stands at index n + 1: 1 is
    // found at 2 and 10 at 11 below.
    EXPECT_EQ(labels, (std::vector<std::string>{"All previous messages", "No messages", "Last 1 message",
                                                "Last 2 messages", "Last 3 messages", "Last 4 messages",
                                                "Last 5 messages", "Last 6 messages", "Last 7 messages",
                                                "Last 8 messages", "Last 9 messages", "Last 10 messages"}));
    // The label is built for any number, including ones the list does not offer, so a thread that
    // holds 25 still has a text to show.
    EXPECT_EQ(edit::message_context_label(25), "Last 25 messages");
    EXPECT_EQ(edit::message_context_label(-3), "Last -3 messages");
    EXPECT_EQ(edit::message_context_index(std::nullopt), 0u);
    EXPECT_EQ(edit::message_context_index(1), 2u);
    EXPECT_EQ(edit::message_context_index(10), 11u);
    // A limit outside the offered 0 to 10 has no index. The result is nullopt and not 0, because 0
    // would mark "All previous messages" as the chosen item.
    EXPECT_EQ(edit::message_context_index(11), std::nullopt);
    EXPECT_EQ(edit::message_context_index(-1), std::nullopt);

    EXPECT_EQ(edit::reasoning_effort_label(std::nullopt), "No reasoning");
    EXPECT_EQ(edit::reasoning_effort_label(ReasoningEffort::One), "Low reasoning effort");
    EXPECT_EQ(edit::reasoning_effort_label(ReasoningEffort::Two), "Medium reasoning effort");
    EXPECT_EQ(edit::reasoning_effort_label(ReasoningEffort::Three), "High reasoning effort");
    // A missing effort is a choice of its own at index 0, which moves One, Two and Three to 1, 2
    // and 3.
    EXPECT_EQ(edit::reasoning_effort_index(std::nullopt), 0u);
    EXPECT_EQ(edit::reasoning_effort_index(ReasoningEffort::Three), 3u);
}

TEST(ThreadSettingsTexts, SliderCaptionsAndPositions)
{
    struct Case {
        SliderKind kind;
        std::optional<double> stored;
        // Selects the default used when nothing is stored: an unset temperature stands at 1.0 for
        // a stored thread but at 0.5 for a transient one.
        bool transient;
        std::string caption;
    };
    // Captions carry one decimal. A tie rounds away from zero, so 0.25 gives 0.3, where printf's
    // "%.1f" would commonly give 0.2. A value that rounds to zero loses its minus sign, so -0.04
    // shows as 0.0 and not -0.0. The widened 0.7f, slightly below 0.7, still shows as 0.7.
    const Case cases[] = {
        {SliderKind::Temperature, std::nullopt, false, "Temperature: 1.0"},
        {SliderKind::Temperature, std::nullopt, true, "Temperature: 0.5"},
        {SliderKind::Temperature, 0.3, false, "Temperature: 0.3"},
        {SliderKind::Temperature, static_cast<double>(0.7f), false, "Temperature: 0.7"},
        {SliderKind::PresencePenalty, std::nullopt, false, "Presence penalty: 0.0"},
        {SliderKind::PresencePenalty, -1.0, false, "Presence penalty: -1.0"},
        {SliderKind::FrequencyPenalty, -0.0, true, "Frequency penalty: 0.0"},
        {SliderKind::FrequencyPenalty, -0.04, true, "Frequency penalty: 0.0"},
        {SliderKind::TopP, std::nullopt, true, "Top P: 1.0"},
        {SliderKind::TopP, 0.25, false, "Top P: 0.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit::slider_caption(c.kind, edit::slider_position(c.kind, c.stored, c.transient)), c.caption);
    const auto& temperature = edit::slider_range(SliderKind::Temperature);
    EXPECT_EQ(std::vector<std::string_view>(temperature.marks.begin(), temperature.marks.end()),
              (std::vector<std::string_view>{"Factual", "Normal", "Creative"}));
    // This lower bound is what turns the -3.0f of the store test below into -1.0.
    EXPECT_EQ(edit::slider_range(SliderKind::PresencePenalty).minimum, -1.0f);
}

TEST(ThreadSettingsTexts, OutputTokenFieldAndSystemPrompt)
{
    // The two answers are separate. An empty limit can mean a cleared field, as for "", or
    // unreadable text, as for "5x", and only accepted tells them apart.
    struct Case {
        std::string text;
        bool accepted;
        std::optional<std::int64_t> limit;
    };
    // Acceptance stops at the 32-bit range while reading goes further: 2147483648 is refused yet
    // read in full, and only the twenty-digit number is too large to read. Negative numbers are
    // accepted but read as 0. Spaces are refused even at the start, and so is a sign without
    // digits or a second sign.
    const Case cases[] = {
        {"", true, std::nullopt},
        {"100", true, 100},
        {"+7", true, 7},
        {"-5", true, 0},
        {"-", false, std::nullopt},
        {"+", false, std::nullopt},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, 0},
        {"2147483648", false, 2147483648},
        {"1 2", false, std::nullopt},
        {" 5", false, std::nullopt},
        {"   ", false, std::nullopt},
        {"--5", false, std::nullopt},
        {"+-5", false, std::nullopt},
        {"5x", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The streamed text names the failing row, since every row shares these two lines.
        EXPECT_EQ(edit::accepts_output_token_limit(c.text), c.accepted) << c.text;
        EXPECT_EQ(edit::read_output_token_limit(c.text), c.limit) << c.text;
    }
    // A prompt of nothing but white space counts as none. Any other prompt keeps its outer spaces
    // and line breaks, as the next line shows.
    EXPECT_EQ(edit::read_system_prompt("  \n "), std::nullopt);
    EXPECT_EQ(edit::read_system_prompt("  be brief \n"), SharedString("  be brief \n"));
}

// Adds the lookups the tests below share. A test calls open_thread first and keeps the returned
// entity, which is the same one the window's conversation holds, so changes made through either
// are seen by both.
class ThreadSettings : public testing::WindowStoreTest {
protected:
    // The open conversation with one stored thread.
    rizu::Entity<Thread> open_thread()
    {
        // Taking element 0 below relies on open having filled the thread list by the time it
        // returns.
        open(stored("chat"));
        return with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).thread_vec_entity.read(app)[0]; });
    }
    std::int64_t id_of(const rizu::Entity<Thread>& thread)
    {
        return m_app->update([&](App& app) { return thread.read(app).id; });
    }
};

TEST_F(ThreadSettings, EveryChangeReachesTheThreadAtOnceAndTheStoreInOrder)
{
    auto thread = open_thread();
    const auto id = id_of(thread);
    // Kept so that the test can see set_model change this very list entry and not a replacement.
    auto preview = with_app([](App& app, const AIChatWindowState& s) { return s.conversation_preview_vec_entity.read(app)[0]; });
    with_app([&](App& app, const AIChatWindowState& s) {
        edit::set_slider(app, thread, SliderKind::Temperature, 0.7f);
        // Below the slider's range on purpose: it is clamped to -1.0 before it reaches either the
        // thread or the row.
        edit::set_slider(app, thread, SliderKind::PresencePenalty, -3.0f);
        edit::set_slider(app, thread, SliderKind::TopP, 0.4f);
        edit::set_message_context_limit(app, thread, 1);
        edit::set_reasoning_effort(app, thread, ReasoningEffort::Two);
        // The preview list is passed along because the provider is also shown by the
        // conversation's entry there, which must change in the same call.
        edit::set_model(app, thread, SharedString("anthropic"), SharedString("claude"), s.conversation_preview_vec_entity);
        const auto& t = thread.read(app);
        // The slider's float is widened without rounding: 0.7f is 0.69999998807907104 as a double,
        // so a comparison with 0.7 would fail.
        EXPECT_EQ(t.temperature, 0.699999988079071);
        EXPECT_EQ(t.presence_penalty, -1.0);
        EXPECT_EQ(t.message_context_limit, 1);
        EXPECT_EQ(t.model_id, SharedString("claude"));
        EXPECT_EQ(preview.read(app).provider_id, SharedString("anthropic"));
    });
    // A quick run of slider reports leaves the last one stored.
    with_app([&](App& app, const AIChatWindowState&) {
        // These follow the earlier 0.4f for the same column. If an older write could overtake a
        // newer one, the row might end on any of them instead of 0.6f.
        for (float v : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f})
            edit::set_slider(app, thread, SliderKind::TopP, v);
    });
    // The model was the last setting changed in the first batch. Once it is in the row, the
    // earlier changes must be there too, so the checks after the next wait need no waiting of
    // their own.
    ASSERT_TRUE(settle([&] { return raw("threads", "model_id", id) == "text:claude"; }));
    ASSERT_TRUE(settle([&] { return raw("threads", "top_p", id) == "real:0.600000023841858"; }));
    EXPECT_EQ(raw("threads", "temperature", id), "real:0.699999988079071");
    EXPECT_EQ(raw("threads", "presence_penalty", id), "real:-1.0");
    EXPECT_EQ(raw("threads", "message_context_limit", id), "integer:1");
    EXPECT_EQ(raw("threads", "reasoning_effort", id), "text:TWO");
    auto conversation_id = with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).id; });
    // This row is in another table, and the waits above prove only that the thread's row is
    // written, so it gets its own wait.
    ASSERT_TRUE(settle([&] { return raw("conversations", "provider_id", conversation_id) == "text:anthropic"; }));
    // The open conversation keeps its provider; only the row and the entry change.
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_NE(s.conversation.read(app).provider_id, SharedString("anthropic"));
    });
}

// What shows a thread's settings (the drawer's labels, the composer's
// model) redraws on each change, whatever else happens to redraw.
TEST_F(ThreadSettings, EveryChangeNotifiesTheThread)
{
    auto thread = open_thread();
    int notified = 0;
    // The observer's handle stays in scope for the whole test, so one observation covers all four
    // changes.
    auto watch = m_app->update([&](App& app) {
        return app.observe(thread.entity_id(), [&](App&) { return ++notified, true; });
    });
    // Each lambda has its own type, so std::function gives the array a common one that with_app
    // can call.
    const std::function<void(App&, const AIChatWindowState&)> changes[] = {
        [&](App& app, const AIChatWindowState&) { edit::set_slider(app, thread, SliderKind::Temperature, 0.3f); },
        [&](App& app, const AIChatWindowState&) { edit::set_message_context_limit(app, thread, 4); },
        [&](App& app, const AIChatWindowState&) { edit::set_reasoning_effort(app, thread, ReasoningEffort::One); },
        [&](App& app, const AIChatWindowState& s) {
            edit::set_model(app, thread, SharedString("openai"), SharedString("o3"), s.conversation_preview_vec_entity);
        },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // The count is taken afresh for each change, so a notification from one cannot hide a
        // silent one after it. Only growth is required, because a change may notify more than
        // once.
        const int before = notified;
        with_app(changes[i]);
        EXPECT_GT(notified, before) << "change " << i;
    }
}

TEST_F(ThreadSettings, TextEditsAreSavedAfterAPauseOrWhenTheDrawerCloses)
{
    auto thread = open_thread();
    const auto id = id_of(thread);
    {
        // Each block has its own save object, like a drawer opened twice, so nothing waiting in
        // the first can help the second.
        edit::ThreadTextSave save(thread);
        with_app([&](App& app, const AIChatWindowState&) {
            // Every keystroke reaches the thread, but only the final text should reach the row:
            // after "1", "10" and "-5" the thread holds 0.
            save.set_output_token_limit_text(app, "1");
            save.set_output_token_limit_text(app, "10");
            save.set_output_token_limit_text(app, "-5");
            EXPECT_EQ(thread.read(app).output_token_limit, 0);
            save.set_system_prompt_text(app, " terse ");
        });
        EXPECT_TRUE(save.is_waiting());
        // Runs the work that is ready without moving the clock. The row is still null afterwards,
        // which shows that the write waits for the pause and not just for its turn.
        m_platform->test_dispatcher()->run_until_parked();
        EXPECT_EQ(raw("threads", "output_token_limit", id), "null:");
        m_platform->test_dispatcher()->advance_clock(edit::ThreadTextSave::pause);
        ASSERT_TRUE(settle([&] { return raw("threads", "system_prompt", id) == "text: terse "; }));
        // Read without a wait: the limit was edited before the prompt, so it is expected in the
        // row once the prompt is.
        EXPECT_EQ(raw("threads", "output_token_limit", id), "integer:0");
    }
    {
        edit::ThreadTextSave save(thread);
        with_app([&](App& app, const AIChatWindowState&) {
            // The first block left " terse " and 0 in the row, so the nulls checked below prove
            // that blank texts clear stored values.
            save.set_system_prompt_text(app, "   ");
            save.set_output_token_limit_text(app, "");
            // Closed before the pause ended.
            save.flush(app);
        });
        // With no pause pending any more, the writes awaited below come from the flush itself.
        EXPECT_FALSE(save.is_waiting());
        ASSERT_TRUE(settle([&] { return raw("threads", "system_prompt", id) == "null:"; }));
        EXPECT_EQ(raw("threads", "output_token_limit", id), "null:");
    }
}

TEST_F(ThreadSettings, TheNewConversationsThreadChangesOnlyInMemory)
{
    // No conversation is opened here. This entity belongs to the window state and has its own set
    // of setters, which take no preview list even for the model.
    auto transient = with_app([](App&, const AIChatWindowState& s) { return s.transient_thread; });
    with_app([&](App& app, const AIChatWindowState&) {
        edit::set_transient_model(app, transient, SharedString("openai"), SharedString("gpt"));
        edit::set_transient_reasoning_effort(app, transient, ReasoningEffort::Three);
        // Zero is a real limit, "No messages", and must not be confused with an unset one, which
        // means all of them.
        edit::set_transient_message_context_limit(app, transient, 0);
        // The texts are read by the same rules as a stored thread's: "-5" becomes 0 and a lone tab
        // becomes no prompt.
        edit::set_transient_output_token_limit_text(app, transient, "-5");
        edit::set_transient_system_prompt_text(app, transient, "\t");
        edit::set_transient_slider(app, transient, SliderKind::PresencePenalty, -1.0f);
        const auto& t = transient.read(app);
        EXPECT_EQ(t.model_id, SharedString("gpt"));
        EXPECT_EQ(t.reasoning_effort, ReasoningEffort::Three);
        EXPECT_EQ(t.message_context_limit, 0);
        EXPECT_EQ(t.output_token_limit, 0);
        EXPECT_EQ(t.system_prompt, std::nullopt);
        EXPECT_EQ(t.presence_penalty, -1.0);
        // Moving one slider leaves the others unset, so they keep following their defaults.
        EXPECT_EQ(t.temperature, std::nullopt);
    });
}

TEST_F(ThreadSettings, TheComposersModelChoiceMovesThreadConversationAndEntry)
{
    auto thread = open_thread();
    const auto id = id_of(thread);
    auto conversation_id = with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).id; });
    with_app([&](App& app, const AIChatWindowState& s) {
        // The thread is named by id and not by entity. Unlike edit::set_model above, this also
        // moves the open conversation to the new provider.
        input_section::choose_composer_model(app, *m_state, id, SharedString("x-ai"), SharedString("grok"));
        EXPECT_EQ(s.conversation.read(app).provider_id, SharedString("x-ai"));
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).provider_id, SharedString("x-ai"));
        EXPECT_EQ(thread.read(app).model_id, SharedString("grok"));
        // A thread no longer there: the conversation still follows.
        input_section::choose_composer_model(app, *m_state, 9999, SharedString("open-ai"), SharedString("gpt"));
        EXPECT_EQ(s.conversation.read(app).provider_id, SharedString("open-ai"));
        // The unknown id 9999 must not fall back to the open thread, which keeps the first choice.
        EXPECT_EQ(thread.read(app).model_id, SharedString("grok"));
    });
    // Waits for the second choice, so the first one's thread writes are expected to be in already.
    // The rows then differ on purpose: the conversation has open-ai, the thread still x-ai.
    ASSERT_TRUE(settle([&] { return raw("conversations", "provider_id", conversation_id) == "text:open-ai"; }));
    EXPECT_EQ(raw("threads", "model_id", id), "text:grok");
    EXPECT_EQ(raw("threads", "provider_id", id), "text:x-ai");
}

TEST_F(ThreadSettings, QuickPromptsFilterByNameAndReplaceTheComposerText)
{
    auto prompts = m_app->update([](App& app) { return xmodels::VecEntity<xdb::prompt::Prompt>::create(app); });
    m_app->update([&](App& app) {
        prompts.push(app, {1, SharedString("Summarize"), SharedString("Sum it up")});
        // Its content begins with "sum" but its name does not match, so finding it below would
        // mean that contents are searched.
        prompts.push(app, {2, SharedString("Translate"), SharedString("summary in French")});
        prompts.push(app, {3, SharedString("smart reply"), SharedString("reply")});
        prompts.push(app, {4, SharedString("Sum"), SharedString("x")});
    });
    auto ids = [&](std::optional<std::string> search) {
        return m_app->update([&](App& app) {
            std::vector<std::int64_t> out;
            auto text = search ? std::optional(SharedString(*search)) : std::nullopt;
            for (const auto& e : input_section::quick_prompt_entries(app, prompts, text))
                out.push_back(e.id);
            return out;
        });
    };
    EXPECT_EQ(ids(std::nullopt), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // An empty search acts like no search: everything is listed in its stored order.
    EXPECT_EQ(ids(""), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Names only, letters in order with gaps; equal scores keep the order.
    EXPECT_EQ(ids("sum"), (std::vector<std::int64_t>{1, 4}));
    // The better match goes ahead of list order: "smart reply" has the letters nearly side by
    // side, while "Summarize" spreads them out. Case plays no part.
    EXPECT_EQ(ids("smr"), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(ids("french"), (std::vector<std::int64_t>{}));

    auto input = m_app->update([](App& app) { return testing::make_composer_input(app, "draft text"); });
    m_app->update([&](App& app) {
        // The whole draft is replaced, not added to. The caret goes to the start and no selection
        // is left, so typing next does not overwrite the prompt.
        input_section::choose_quick_prompt(app, input, SharedString("Sum it up"));
        EXPECT_EQ(input.read(app).text_string(), "Sum it up");
        EXPECT_EQ(input.read(app).caret_index(), 0u);
        EXPECT_FALSE(text::selection_range(input.read(app).selection));
    });
}

} // namespace
} // namespace vovud_ai_chat
