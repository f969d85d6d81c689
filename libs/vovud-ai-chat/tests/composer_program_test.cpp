// The new-conversation screen of the real program, driven on an X server of
// the test's own as a person would, against a loopback LM Studio server.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "program_fixture.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Points in the 900 x 576 window, from its screenshots.
struct Spot {
    int x, y;
};
constexpr Spot start_link{467, 351};
constexpr Spot message_text{480, 324};
constexpr Spot model_select{458, 364};
// The list opens under the window's top and keeps its place as a search
// narrows it: the first row found shows right under the search field.
constexpr Spot first_model{458, 75};
constexpr Spot add_files{421, 283};
constexpr Spot quick_prompt{661, 353};
constexpr Spot conversation_quick_prompt{617, 539};
// The left edge of the quick-prompt menu, which opens above the card.
constexpr int quick_menu_left = 352;
// Toasts stack in the top-right corner below the 48 px title bar, 56 px apart.
constexpr int title_bar_height = 48;

class ComposerProgram : public AppWindow {
protected:
    void SetUp() override
    {
        AppWindow::SetUp();
        if (IsSkipped())
            return;
        fs::create_directories(config_file().parent_path());
        std::ofstream(config_file()) << R"({"lm_studio_api_url":")" << m_server.base() << R"(","ollama_api_url":")"
                                      << m_server.base() << R"("})";
        m_server.answer_get("/api/tags", R"({"models":[]})");
        m_server.answer_get("/api/v0/models",
                            R"({"object":"list","data":[{"id":"qwen-local","object":"model","type":"llm",)"
                            R"("publisher":"q","arch":"qwen2","compatibility_type":"gguf","quantization":"Q4",)"
                            R"("state":"loaded","max_context_length":4096}]})");
        m_server.answer_post(local_chat_path,
                             ModelServer::Reply{.chunks = {local_sse_chunk("Streamed"), local_sse_chunk(" reply"),
                                                           local_sse_chunk(" here"), "data: [DONE]\n\n"},
                                                .gap = 150ms});
    }

    // The program on the new-conversation screen, the platform's file
    // dialog replaced by a script that keeps its arguments in
    // `dialog_arguments()` and prints the lines of `dialog_answer()`.
    Geometry open_new_conversation(std::unique_ptr<ChildProcess>& program)
    {
        const fs::path bin = m_root / "bin";
        fs::create_directories(bin);
        {
            std::ofstream script(bin / "zenity");
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << dialog_arguments().string() << "'\ncat '"
                   << dialog_answer().string() << "'\n";
        }
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        program = start({"PATH=" + bin.string() + ":" + std::getenv("PATH")});
        const auto ids = find_windows();
        if (ids.size() != 1)
            return {};
        const Geometry g = geometry(ids[0]);
        settle_screen(10s);
        click(g, start_link.x, start_link.y);
        return g;
    }
    fs::path dialog_answer() const { return m_root / "dialog_answer"; }
    fs::path dialog_arguments() const { return m_root / "dialog_arguments"; }
    // Plain-text files, which the type checks accept.
    std::vector<fs::path> text_files(int count)
    {
        std::vector<fs::path> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(m_root / ("note-" + std::to_string(i) + ".txt"));
            std::ofstream(out.back()) << "note " << i << "\n";
        }
        return out;
    }
    void answer_dialog(const std::vector<fs::path>& paths)
    {
        std::ofstream out(dialog_answer());
        for (const auto& p : paths)
            out << p.string() << "\n";
    }

    // The stored messages' contents, oldest first.
    std::vector<std::string> stored_messages()
    {
        std::vector<std::string> out;
        auto pool = xdb::open_main_db(m_root / "data" / "Vovud-AI-Chat");
        if (!pool)
            return out;
        auto connection = pool->acquire();
        if (!connection)
            return out;
        auto rows = (*connection)->prepare("SELECT content FROM messages ORDER BY id");
        if (!rows)
            return out;
        while (rows->step().value_or(false))
            out.push_back(rows->text(0));
        return out;
    }
    // Toasts stay until closed, each below the one before: whether the text
    // row of the toast at `index` (0 the first) holds text.
    static bool toast_text(const Geometry& g, int index)
    {
        return region_has(g.x + 580, g.y + title_bar_height + 22 + 56 * index, 260, 16, 0x202020, 60);
    }
    static bool toast_shown(const Geometry& g, int index)
    {
        return eventually([&] { return toast_text(g, index); }, 3s);
    }
};

TEST_F(ComposerProgram, RefusalsKeepTheTextAndAChosenModelStreamsItsReplyIntoTheConversation)
{
    std::unique_ptr<ChildProcess> program;
    const Geometry g = open_new_conversation(program);
    ASSERT_GT(g.width, 0) << program->output();
    screenshot("composer_1_new_conversation.png");

    EXPECT_FALSE(toast_text(g, 0));
    click(g, message_text.x, message_text.y);
    key("Return");
    EXPECT_TRUE(toast_shown(g, 0)) << "Please enter a message";
    screenshot("composer_2_empty_message.png");

    EXPECT_FALSE(toast_text(g, 1));
    type_text("Hello there");
    key("Return");
    EXPECT_TRUE(toast_shown(g, 1)) << "Please select a model";
    screenshot("composer_3_no_model.png");
    EXPECT_TRUE(m_server.posted(local_chat_path).empty());
    // The text stays in the composer.
    key("ctrl+a");
    key("ctrl+c");
    EXPECT_EQ(clipboard(), "Hello there");
    key("End");

    click(g, model_select.x, model_select.y);
    // The loopback server's model, found through the list's search field.
    type_text("qwen");
    settle_screen();
    screenshot("composer_4_model_list.png");
    click(g, first_model.x, first_model.y);
    screenshot("composer_5_model_chosen.png");
    click(g, message_text.x, message_text.y);
    key("Return");
    ASSERT_TRUE(eventually([&] { return !m_server.posted(local_chat_path).empty(); }));
    EXPECT_NE(m_server.posted(local_chat_path).front().find("Hello there"), std::string::npos);
    ASSERT_TRUE(eventually([&] {
        const auto stored = stored_messages();
        return stored.size() >= 2 && stored[1].find("Streamed reply here") != std::string::npos;
    })) << program->output();
    EXPECT_NE(stored_messages()[0].find("Hello there"), std::string::npos);
    settle_screen();
    screenshot("composer_6_reply.png");

    // The thread's settings drawer, from the composer of the conversation:
    // it dims the screen behind it.
    const std::uint32_t content = pixel(g.x + 350, g.y + 150);
    click(g, 537, 540);
    EXPECT_TRUE(eventually([&] { return pixel(g.x + 350, g.y + 150) != content; }, 3s)) << "no drawer";
    settle_screen();
    screenshot("composer_9_thread_drawer.png");
}

TEST_F(ComposerProgram, FourFilesAreRefusedAndThreeAreAttached)
{
    const auto files = text_files(4);
    answer_dialog(files);
    std::unique_ptr<ChildProcess> program;
    const Geometry g = open_new_conversation(program);
    ASSERT_GT(g.width, 0) << program->output();

    EXPECT_FALSE(toast_text(g, 0));
    const std::uint32_t card = pixel(g.x + add_files.x + 60, g.y + add_files.y);
    click(g, add_files.x, add_files.y);
    EXPECT_TRUE(toast_shown(g, 0)) << "Please select 3 files only";
    // The dialog's window names the action and the program.
    std::ifstream arguments(dialog_arguments());
    const std::string given((std::istreambuf_iterator<char>(arguments)), std::istreambuf_iterator<char>());
    EXPECT_NE(given.find("--title=Attach Files - Vovud AI Chat\n"), std::string::npos) << given;
    settle_screen();
    screenshot("composer_7_four_files.png");
    EXPECT_EQ(pixel(g.x + add_files.x + 60, g.y + add_files.y), card) << "no chip";

    answer_dialog({files[0], files[1], files[2]});
    click(g, add_files.x, add_files.y);
    settle_screen();
    screenshot("composer_8_three_files.png");
    EXPECT_TRUE(region_has(g.x + add_files.x + 20, g.y + add_files.y - 10, 400, 20, 0x202020, 60)) << "chip labels";
}

TEST_F(ComposerProgram, APipeAndAFileOverTheLimitAreRefusedAndTheWindowGoesOn)
{
    const auto files = text_files(1);
    const fs::path pipe = m_root / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Sparse: 2 GB of nothing on disk.
    const fs::path huge = m_root / "huge.txt";
    std::ofstream(huge) << "text";
    fs::resize_file(huge, 2ull * 1024 * 1024 * 1024);
    answer_dialog({pipe, huge, files[0]});
    std::unique_ptr<ChildProcess> program;
    const Geometry g = open_new_conversation(program);
    ASSERT_GT(g.width, 0) << program->output();

    click(g, add_files.x, add_files.y);
    EXPECT_TRUE(toast_shown(g, 0)) << "the pipe: Please select supported files";
    // The first text takes two lines: the second toast sits lower than after a one-line one.
    EXPECT_TRUE(eventually([&] { return region_has(g.x + 580, g.y + title_bar_height + 22 + 56, 260, 60, 0x202020, 60); }, 3s))
        << "the large file: Please select files up to 32 MB";
    EXPECT_TRUE(region_has(g.x + add_files.x + 20, g.y + add_files.y - 10, 400, 20, 0x202020, 60)) << "a chip";
    settle_screen();
    screenshot("composer_10_pipe_and_large_file.png");
    // Nothing was copied into the files folder.
    EXPECT_FALSE(fs::exists(m_root / "data" / "Vovud-AI-Chat" / "files") &&
                 !fs::is_empty(m_root / "data" / "Vovud-AI-Chat" / "files"));
    // Still answering: the window closes and the program ends.
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// The menu of the first start's prompts opens at the card's left edge; the
// names that stay after a letter is typed are shorter, and the menu keeps
// its place.
TEST_F(ComposerProgram, TheQuickPromptMenuKeepsItsPlaceWhenFiltered)
{
    std::unique_ptr<ChildProcess> program;
    const Geometry g = open_new_conversation(program);
    ASSERT_GT(g.width, 0) << program->output();
    settle_screen();
    // A strip over the menu's left edge, left of its texts and caret.
    // Its lower part, which stays while rows go: it opens upwards.
    auto left_edge = [&] { return picture(g.x + quick_menu_left - 8, g.y + 180, 16, 56); };
    const std::string closed = left_edge();
    click(g, quick_prompt.x, quick_prompt.y);
    settle_screen();
    screenshot("quick_prompt_open.png");
    const std::string opened = left_edge();
    ASSERT_NE(opened, closed) << "the menu's edge is where the screenshots show it";
    type_text("T");
    settle_screen();
    screenshot("quick_prompt_filtered.png");
    EXPECT_EQ(left_edge(), opened);
}

// The quick-prompt menu opens beside the composer's card (above it while
// there is room), so the text being written stays readable, on the
// new-conversation screen and in the open conversation: the card's text row
// looks the same with the menu open as once it closed.
TEST_F(ComposerProgram, TheQuickPromptMenuLeavesTheComposerCardReadable)
{
    std::unique_ptr<ChildProcess> program;
    const Geometry g = open_new_conversation(program);
    ASSERT_GT(g.width, 0) << program->output();
    // The dark pixels of the card's text row, right of the caret's place at
    // the row's start: its words, which the menu's soft shadow leaves be.
    auto text_row = [&](int y) {
        std::string dark = picture(g.x + 380, g.y + y - 8, 450, 16);
        for (std::size_t i = 0; i + 3 < dark.size(); i += 4)
            dark[i / 4] = (static_cast<unsigned char>(dark[i]) + static_cast<unsigned char>(dark[i + 1]) +
                           static_cast<unsigned char>(dark[i + 2])) < 3 * 128;
        dark.resize(dark.size() / 4);
        return dark;
    };
    // Opens the menu from `button`, then closes it with the pointer away,
    // where no tooltip shows: whether the row read the same both times.
    auto row_stays = [&](Spot button, int row_y, const std::string& shot) {
        click(g, button.x, button.y);
        settle_screen();
        screenshot(shot);
        const std::string open = text_row(row_y);
        move_to(g, 150, 500);
        key("Escape");
        settle_screen();
        // A caret's blink or a shadow's edge may touch a few pixels; a
        // menu over the row changes a good share of them.
        const std::string closed = text_row(row_y);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < open.size() && i < closed.size(); ++i)
            differ += open[i] != closed[i];
        return open.size() == closed.size() && differ * 50 < open.size();
    };
    click(g, message_text.x, message_text.y);
    type_text("Words that stay readable while the menu is open");
    key("Home");
    EXPECT_TRUE(row_stays(quick_prompt, message_text.y, "quick_prompt_beside_new_card.png"))
        << "the menu covers the card's text";

    click(g, model_select.x, model_select.y);
    type_text("qwen");
    click(g, first_model.x, first_model.y);
    click(g, message_text.x, message_text.y);
    key("End");
    key("Return");
    ASSERT_TRUE(eventually([&] { return stored_messages().size() >= 2; })) << program->output();
    settle_screen();
    click(g, composer_x, composer_y);
    type_text("More words that stay readable while the menu is open");
    key("Home");
    EXPECT_TRUE(row_stays(conversation_quick_prompt, composer_y, "quick_prompt_beside_conversation_card.png"))
        << "the menu covers the card's text";
}

} // namespace
} // namespace vovud_ai_chat
