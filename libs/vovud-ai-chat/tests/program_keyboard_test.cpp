// The real program under Xvfb driven by the keyboard alone, as a person who
// does not use the mouse: every Tab shows where the focus went, Enter presses
// what it is on, Escape closes what is open. Screenshots of each step stay in
// the build's screenshots folder.

#include <gtest/gtest.h>

#include <string>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

using ProgramKeyboard = AppWindow;

// The welcome screen's last tab stops, from the end: the three resource
// links, "Open Settings", "Start Conversation".
constexpr int links_from_the_end = 5;

TEST_F(ProgramKeyboard, TheWelcomeScreenIsReachedByTabWithAFocusRingAndEnterStartsAConversation)
{
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    ASSERT_TRUE(m_server.wait_for("/ollama/api/tags", exit_limit)) << program->output();
    settle_screen(10s);
    screenshot("keyboard_welcome_00");

    // Each step moves a ring the person can see.
    std::string before = picture(g.x, g.y, g.width, g.height);
    for (int i = 1; i <= links_from_the_end; ++i) {
        key("shift+Tab");
        settle_screen();
        const std::string now = picture(g.x, g.y, g.width, g.height);
        EXPECT_NE(now, before) << "shift-tab " << i << " shows no focus";
        before = now;
        screenshot("keyboard_welcome_shift_tab_" + std::to_string(i));
    }
    // Forward from the first stop of the window too.
    key("Tab");
    settle_screen();
    EXPECT_NE(picture(g.x, g.y, g.width, g.height), before) << "tab shows no focus";
    screenshot("keyboard_welcome_tab");
    key("shift+Tab");
    settle_screen();
    EXPECT_EQ(picture(g.x, g.y, g.width, g.height), before) << "shift-tab goes back where tab came from";

    // Enter on "Start Conversation": the new-conversation screen.
    const std::string welcome = picture(g.x + g.width / 2 - 150, g.y + g.height / 2 - 60, 300, 120);
    key("Return");
    EXPECT_TRUE(eventually([&] {
        return picture(g.x + g.width / 2 - 150, g.y + g.height / 2 - 60, 300, 120) != welcome;
    })) << program->output();
    settle_screen();
    screenshot("keyboard_welcome_started");

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
