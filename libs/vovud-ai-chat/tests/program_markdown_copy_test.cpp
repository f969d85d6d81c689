// The real program under Xvfb with a reply that uses every kind of markdown
// a model writes: it is shown in both looks, and text selected in it with the
// mouse reaches the clipboard as it is shown.

#include <gtest/gtest.h>

#include <unistd.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"
#include "vovud-ai-chat/app_state/app_config_state.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window.
constexpr int md_reply_x = 600, md_reply_y = 250;
// With the conversation at its top: the reply's first paragraph, and a point
// past the text of the table's last cell.
constexpr int md_paragraph_x = 335, md_paragraph_y = 253;
constexpr int md_last_cell_x = 640, md_last_cell_y = 342;
// With the conversation at its end: the first word of the code.
constexpr int md_code_word_x = 360, md_code_word_y = 138;

const std::string md_reply = "---\n"
                             "title: Notes\n"
                             "---\n"
                             "Here is **bold** text, a [link](https://example.org/x) and \"quotes\" -- "
                             "fish &amp; chips &copy; 2024...\n"
                             "\n"
                             "| Model | Context |\n"
                             "|---|---|\n"
                             "| small | 8k |\n"
                             "\n"
                             "```python\n"
                             "print(\"hi\")\n"
                             "```\n"
                             "\n"
                             "> [!NOTE]\n"
                             "> Mind the footnote[^1].\n"
                             "\n"
                             "Term\n"
                             ": The definition\n"
                             "\n"
                             "[^1]: The footnote.\n";

class ProgramMarkdownCopy : public AppWindow {
protected:
    // Wheels the conversation up (button 4) or down (5).
    static void scroll_by(const Geometry& g, int button, int steps)
    {
        for (int i = 0; i < steps; ++i)
            click(g, md_reply_x, md_reply_y, button, 50ms);
        settle_screen();
    }
    static void scroll_to_top(const Geometry& g) { scroll_by(g, 4, 15); }
};

TEST_F(ProgramMarkdownCopy, AMarkdownReplyShowsInBothLooksAndCopiesAsShown)
{
    store_key(m_server, openai_scene(), "sk-md-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir(), "Markdown", {&openai_scene()});
    const std::vector<std::string> words{md_reply};
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), words)});

    auto program = start();
    const auto g = open_first_conversation(*program);
    ASSERT_TRUE(send_and_await_reply(*program, g, id, "Show me markdown", joined_words(words, 1)));
    settle_screen();
    screenshot("markdown_reply_first_look_end.png");
    scroll_to_top(g);
    screenshot("markdown_reply_first_look.png");

    // From the first letter of the paragraph into the table's last cell.
    drag(g, md_paragraph_x, md_paragraph_y, md_last_cell_x, md_last_cell_y);
    key("ctrl+c");
    const std::string shown = "Here is bold text, a link and \u201cquotes\u201d \u2013 fish & chips \u00a9 2024\u2026\n"
                              "Model\tContext\n"
                              "small\t8k";
    std::string copied;
    EXPECT_TRUE(eventually([&] { return (copied = clipboard()) == shown; }, 5s)) << copied;
    screenshot("markdown_reply_selected.png");

    // A word of the code block (only spaces and line feeds part words), by
    // double click: highlighted on the code's background and copied.
    scroll_by(g, 5, 15);
    double_click(g, md_code_word_x, md_code_word_y);
    settle_screen();
    key("ctrl+c");
    EXPECT_TRUE(eventually([&] { return (copied = clipboard()) == "print(\"hi\")"; }, 5s)) << copied;
    screenshot("markdown_reply_code_selected.png");

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();

    // The second look shows the stored reply after a restart.
    app::AppConfigState config = app::AppConfigState::load_from(config_file());
    config.theme_variant = app::ThemeVariant::BriselUI;
    ASSERT_TRUE(config.save());
    auto again = start();
    const auto g2 = open_first_conversation(*again);
    settle_screen();
    screenshot("markdown_reply_second_look_end.png");
    scroll_to_top(g2);
    screenshot("markdown_reply_second_look.png");
    send_close(find_windows()[0]);
    EXPECT_EQ(again->wait_exit(exit_limit), 0) << again->output();
    (void)g2;
    (void)g;
}

} // namespace
} // namespace vovud_ai_chat
