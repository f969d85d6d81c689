// The real program under Xvfb with a reply that is mostly one large code
// block: a block that large is highlighted off the main thread, so it shows
// plain code while it streams and its colours once they arrive.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fmt/format.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"
#include "syntax/capture_names.hpp"
#include "syntax/syntax_theme.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window.
constexpr int code_first_row_x = 80, code_first_row_y = 120;
constexpr int code_composer_x = 380, code_composer_y = 498;

class ProgramCodeReply : public AppWindow {
protected:
    fs::path data_dir() const { return m_root / "data" / "Vovud-AI-Chat"; }
};

TEST_F(ProgramCodeReply, ALargeStreamedCodeBlockShowsItsColoursOnceTheyArrive)
{
    store_key(m_server, openai_scene(), "sk-code-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir(), "Code", {&openai_scene()});
    // About 24 KB of code in 48 chunks of ten lines. Each chunk goes out
    // with a space after it, so every chunk opens with its line break: the
    // space then ends a line instead of indenting the next chunk's first one.
    std::vector<std::string> words{"Here is the file:\n\n```javascript"};
    for (int chunk = 0; chunk < 48; ++chunk) {
        std::string piece;
        for (int i = 0; i < 10; ++i)
            piece += fmt::format("\nconst value_{0} = compute(\"text\", {0}); // step", chunk * 10 + i);
        words.push_back(std::move(piece));
    }
    words.push_back("\n```\n");
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), words)});

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    ASSERT_TRUE(m_server.wait_for("/ollama/api/tags", 20s)) << program->output();
    sleep_for(1s);
    click(g, code_first_row_x, code_first_row_y, 1, 1s);
    click(g, code_composer_x, code_composer_y);
    type_text("Write the file");
    key("Return");
    const std::string reply = joined_words(words, words.size());
    ASSERT_TRUE(eventually([&] {
        auto stored = stored_messages(data_dir(), id);
        return stored && stored->size() == 2 && stored->back().text.value_or("") == reply;
    }, 60s)) << program->output();

    // The keyword colour of the light code theme, on the code the list shows.
    const std::uint32_t keyword =
        rgb_of(*syntax::capture_names_table(syntax::default_light_syntax_theme(), "keyword")->color);
    EXPECT_TRUE(eventually([&] { return locate(g, keyword, 8).has_value(); })) << program->output();
    settle_screen();
    screenshot("code_reply_coloured.png");

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
