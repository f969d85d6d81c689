/*
 * Checks the arithmetic that places the composer, then the title bar actions that create a thread
 * or start a new conversation. The window tests issue actions inside with_app and let the queued
 * work run afterwards, using settle when a result must appear and drain when something must not.
 * Several issue two actions in one with_app call, so the second arrives before the first has
 * finished, and the content tab and open threads show which one won.
 */
#include <gtest/gtest.h>

#include "vovud-ai-chat/chat_window/composer/composer_layout.hpp"
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"
#include "vovud-ai-chat/chat_window/title_bar/title_bar_actions.hpp"
#include "window_fixture.hpp"

namespace vovud_ai_chat {
namespace {

namespace layout = ai_chat_window::xcomponents::conversation_input_section;
namespace title_bar = ai_chat_window::xcomponents::ai_chat_title_bar;
namespace sidebar = ai_chat_window::xcomponents::ai_chat_sidebar;
using layout::EntranceAnimatorStep;
using rizu::App;
using rizu::SharedString;
using xmodels::AIChatWindowState;

TEST(ComposerLayout, CardHeightReserveAndEntrance)
{
    // Rows are held between 1 and 5: an empty text still takes one row, and a sixth adds no
    // height.
    EXPECT_EQ(layout::message_row_count(0), 1u);
    EXPECT_EQ(layout::message_row_count(6), 5u);
    EXPECT_EQ(layout::composer_card_height(1), 156.0f);
    // Each row after the first adds 26: 156 + 4 * 26 = 260. The reserve for three rows below
    // follows the same sum, 156 + 2 * 26 = 208.
    EXPECT_EQ(layout::composer_card_height(5), 260.0f);
    EXPECT_EQ(layout::composer_reserve(true, 3), 208.0f);
    EXPECT_EQ(layout::composer_reserve(false, 3), 0.0f);

    // 576 px window, one row: middle (576 - 48 - 156) / 2 = 186, bottom 372.
    struct Case {
        EntranceAnimatorStep step;
        float progress;
        layout::EntranceFrame frame;
    };
    // Each step starts where the previous one ended, so nothing jumps: the move to the bottom
    // begins at the middle's 186 and 32 and ends at the 372 and 48 that the border step holds.
    // Progress past the end is clamped, so 1.5 gives an alpha of 1.
    const Case cases[] = {
        {EntranceAnimatorStep::EntrancePositionMiddle, 0.0f, {186.0f, 32.0f, 0.0f}},
        {EntranceAnimatorStep::EntrancePositionBottom, 0.0f, {186.0f, 32.0f, 0.0f}},
        {EntranceAnimatorStep::EntrancePositionBottom, 1.0f, {372.0f, 48.0f, 0.0f}},
        {EntranceAnimatorStep::EntranceBorderVisible, 0.0f, {372.0f, 48.0f, 0.0f}},
        {EntranceAnimatorStep::EntranceBorderVisible, 1.5f, {372.0f, 48.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        auto frame = layout::entrance_frame(c.step, c.progress, 576.0f, 156.0f);
        EXPECT_NEAR(frame.top, c.frame.top, 1e-3);
        EXPECT_NEAR(frame.max_width_rem, c.frame.max_width_rem, 1e-3);
        EXPECT_NEAR(frame.border_alpha, c.frame.border_alpha, 1e-3);
    }
    // Halfway in time is 1 - cos(pi/4) of the way.
    auto half = layout::entrance_frame(EntranceAnimatorStep::EntrancePositionBottom, 0.5f, 576.0f, 156.0f);
    // That is 186 + 54.48 = 240.48. The tolerance is wider than above because the factor is
    // written with only five digits.
    EXPECT_NEAR(half.top, 186.0f + 186.0f * 0.29289f, 1e-2);
    EXPECT_EQ(layout::welcome_title_padding(0.0f), 20.0f);
    // The padding shrinks evenly from 20 to 0 and stays at 0 once progress passes 1, never turning
    // negative.
    EXPECT_EQ(layout::welcome_title_padding(0.5f), 10.0f);
    EXPECT_EQ(layout::welcome_title_padding(2.0f), 0.0f);
    // The argument is the number of threads already open, so a third may be added but not a
    // fourth.
    EXPECT_TRUE(title_bar::can_add_thread(2));
    EXPECT_FALSE(title_bar::can_add_thread(3));
}

using TitleBar = testing::WindowStoreTest;

TEST_F(TitleBar, NewThreadOnTheNewConversationScreenMakesTwoThreads)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        // The new conversation takes its settings from here. The temperature is set so that the
        // test can follow it into the second thread.
        s.transient_thread.update(app, [](xmodels::TransientThread& t, auto&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("gpt");
            t.temperature = 0.2;
        });
        title_bar::create_conversation_thread(app, *m_state);
    });
    // Creation ends later than the call, and the switch of tab is the sign that the threads can be
    // read.
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));
    EXPECT_EQ(open_threads(), 2u);
    with_app([&](App& app, const AIChatWindowState& s) {
        const auto& threads = s.conversation.read(app).thread_vec_entity.read(app);
        EXPECT_EQ(threads[1].read(app).temperature, 0.2);
        const auto& t = s.transient_thread.read(app);
        // After the creation the transient thread keeps its model for the next conversation but
        // gives up its temperature.
        EXPECT_EQ(t.model_id, SharedString("gpt"));
        EXPECT_EQ(t.temperature, std::nullopt);
    });

    // A double click makes one conversation.
    with_app([&](App& app, const AIChatWindowState& s) {
        // The first creation moved the tab away, so it is put back before the action is tried
        // again.
        xmodels::set_ai_chat_content_tab(app, s.content_tab, xmodels::AIChatContentTab::new_conversation);
        title_bar::create_conversation_thread(app, *m_state);
        title_bar::create_conversation_thread(app, *m_state);
    });
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));
    // The tab switches after the first creation, so the remaining work is run out to let a wrong
    // second one show. The expected 2 is one conversation from the first part plus one from this
    // pair.
    drain();
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app).size(), 2u);
    });

    // A failed creation: the toast, nothing else.
    ASSERT_TRUE(connection()->execute(R"(DROP TABLE "threads")"));
    with_app([&](App& app, const AIChatWindowState& s) {
        xmodels::set_ai_chat_content_tab(app, s.content_tab, xmodels::AIChatContentTab::new_conversation);
        title_bar::create_conversation_thread(app, *m_state);
    });
    ASSERT_TRUE(settle([&] {
        return with_app([](App& app, const AIChatWindowState& s) { return xtoaster::toast_texts(s.toaster, app); }) ==
               std::vector<std::string>{"Unable to create conversation"};
    }));
    // The user stays on the new conversation screen and can try again.
    EXPECT_EQ(tab(), xmodels::AIChatContentTab::new_conversation);
}

TEST_F(TitleBar, NewConversationPressedWhileAConversationLoadsKeepsTheNewScreen)
{
    auto a = stored("A");
    auto b = stored("B");
    with_app([&](App& app, const AIChatWindowState&) {
        // Opening only starts a load. The next call comes in the same update, before the load can
        // deliver its threads.
        sidebar::open_conversation_preview(app, *m_state, a);
        title_bar::start_new_conversation(app, *m_state);
    });
    // There is no result to wait for, so all the work is run out to give the outdated load its
    // chance to fill the window.
    drain();
    EXPECT_EQ(tab(), xmodels::AIChatContentTab::new_conversation);
    EXPECT_EQ(open_threads(), 0u) << "the load chosen over fills nothing";

    // The other way round the conversation wins.
    with_app([&](App& app, const AIChatWindowState&) {
        title_bar::start_new_conversation(app, *m_state);
        sidebar::open_conversation_preview(app, *m_state, b);
    });
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));
    // The tab alone would not show which conversation was loaded, so the id is compared too.
    EXPECT_EQ(open_id(), b);
    EXPECT_EQ(open_threads(), 1u);
}

TEST_F(TitleBar, NewConversationDropsTemporariesAndShowsTheNewScreen)
{
    auto temporary = stored("scratch", true);
    open(temporary);
    with_app([&](App& app, const AIChatWindowState&) { title_bar::start_new_conversation(app, *m_state); });
    // The tab changes within the call, without a wait, while the removals checked below finish
    // later.
    EXPECT_EQ(tab(), xmodels::AIChatContentTab::new_conversation);
    ASSERT_TRUE(settle([&] { return raw("conversations", "id", temporary) == "no row"; }));
    // The temporary conversation was the only one, so removing its entry leaves the list empty.
    // This is waited for apart from the row, since one does not prove the other.
    ASSERT_TRUE(settle([&] {
        return with_app([](App& app, const AIChatWindowState& s) {
            return s.conversation_preview_vec_entity.read(app).empty();
        });
    }));
}

} // namespace
} // namespace vovud_ai_chat
