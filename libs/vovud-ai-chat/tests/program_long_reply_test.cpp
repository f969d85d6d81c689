// The real program under Xvfb with a reply of hundreds of paragraphs: the
// frames lay out only the blocks near what shows, so the reply must show
// whole wherever the list is scrolled to, after small steps and big jumps.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fmt/format.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

class ProgramLongReply : public AppWindow {
protected:
    // Every band of the reply's area shows text: no block is left out where
    // the list shows it.
    static bool bands_show_text(const Geometry& g)
    {
        for (int band = 0; band < 6; ++band)
            if (!region_has_other(g.x + 260, g.y + 70 + band * 55, g.width - 300, 55, theme_background(false)))
                return false;
        return true;
    }
};

TEST_F(ProgramLongReply, ALongReplyShowsWholeWhereverTheListIsScrolled)
{
    store_key(m_server, openai_scene(), "sk-long-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir(), "Long", {&openai_scene()});
    std::vector<std::string> words;
    for (int chunk = 0; chunk < 30; ++chunk) {
        std::string piece;
        for (int i = 0; i < 10; ++i)
            piece += fmt::format("Paragraph {} of a long reply, with a few words more.\n\n", chunk * 10 + i);
        words.push_back(std::move(piece));
    }
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), words)});

    auto program = start();
    const auto g = open_first_conversation(*program);
    ASSERT_TRUE(send_and_await_reply(*program, g, id, "Write at length", joined_words(words, words.size()), 60s));
    settle_screen();
    EXPECT_TRUE(eventually([&] { return bands_show_text(g); })) << program->output();
    screenshot("long_reply_end.png");

    // Small steps up, then a jump of thousands of pixels at once.
    move_to(g, 560, 250);
    run_command({"xdotool", "click", "--repeat", "12", "--delay", "30", "4"});
    settle_screen();
    EXPECT_TRUE(eventually([&] { return bands_show_text(g); })) << program->output();
    screenshot("long_reply_stepped_up.png");
    run_command({"xdotool", "click", "--repeat", "60", "--delay", "1", "4"});
    settle_screen();
    EXPECT_TRUE(eventually([&] { return bands_show_text(g); })) << program->output();
    screenshot("long_reply_jumped_up.png");
    EXPECT_FALSE(program->wait_exit(0ms).has_value()) << program->output();
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// A reply of blobs of base64 (64 KB each without a space, one per chunk)
// streams in, is stored whole and shows in every band, and the window keeps
// answering.
TEST_F(ProgramLongReply, ALineWithoutSpacesShowsWholeAndTheWindowAnswers)
{
    store_key(m_server, openai_scene(), "sk-blob-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir(), "Blob", {&openai_scene()});
    static constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint32_t seed = 7;
    std::vector<std::string> chunks;
    for (int chunk = 0; chunk < 4; ++chunk) {
        std::string piece(64 * 1024, 'A');
        for (char& c : piece) {
            seed = seed * 1664525u + 1013904223u;
            c = digits[seed >> 26];
        }
        chunks.push_back(std::move(piece));
    }
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), chunks)});

    auto program = start();
    const auto g = open_first_conversation(*program);
    const std::string reply = joined_words(chunks, chunks.size());
    ASSERT_TRUE(send_and_await_reply(*program, g, id, "Send a blob", reply, 60s));
    settle_screen();
    EXPECT_TRUE(eventually([&] { return bands_show_text(g); })) << program->output();
    screenshot("blob_reply_end.png");

    move_to(g, 560, 250);
    run_command({"xdotool", "click", "--repeat", "60", "--delay", "1", "4"});
    settle_screen();
    EXPECT_TRUE(eventually([&] { return bands_show_text(g); })) << program->output();
    screenshot("blob_reply_jumped_up.png");
    EXPECT_FALSE(program->wait_exit(0ms).has_value()) << program->output();
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
