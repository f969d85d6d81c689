// The real program under Xvfb with a reply nested thousands of levels deep:
// it is shown while it streams, stored, and shown again after a restart.

#include <gtest/gtest.h>

#include <unistd.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

std::string deep_times(const std::string& piece, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

class ProgramDeepReply : public AppWindow {
protected:
    // The program runs, its one window is there, and the reply's area shows
    // something on the plain background.
    void expect_alive_and_drawing(ChildProcess& program, const Geometry& g)
    {
        EXPECT_FALSE(program.wait_exit(0ms).has_value()) << program.output();
        EXPECT_EQ(windows_named("^Vovud AI Chat$").size(), 1u);
        EXPECT_TRUE(eventually([&] {
            return region_has_other(g.x + 260, g.y + 60, g.width - 300, 360, theme_background(false));
        })) << program.output();
    }
};

TEST_F(ProgramDeepReply, AReplyNestedThousandsDeepIsShownStoredAndShownAgainAfterARestart)
{
    store_key(m_server, openai_scene(), "sk-deep-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir(), "Deep", {&openai_scene()});
    // Nested divs, unclosed bold tags and nested list markers, each in a
    // word of its own so that the reply streams in a few pieces.
    const std::vector<std::string> words{"Deep reply\n\n" + deep_times("<div>", 2400) + "\n\n",
                                         "a " + deep_times("<b>", 1300) + "\n\n", deep_times("- ", 3000) + "end"};
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), words)});

    auto program = start();
    const auto g = open_first_conversation(*program);
    ASSERT_TRUE(send_and_await_reply(*program, g, id, "Nest deep", joined_words(words, words.size())));
    expect_alive_and_drawing(*program, g);
    screenshot("deep_reply_streamed.png");
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();

    auto again = start();
    const auto g2 = open_first_conversation(*again);
    expect_alive_and_drawing(*again, g2);
    screenshot("deep_reply_reopened.png");
    send_close(find_windows()[0]);
    EXPECT_EQ(again->wait_exit(exit_limit), 0) << again->output();
}

} // namespace
} // namespace vovud_ai_chat
