// Three threads side by side in the real program under Xvfb: the vertical
// layout keeps the composer and its send button in the window and the
// replies' words whole.

#include <gtest/gtest.h>

#include <unistd.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window.
constexpr int send_x = 862, send_y = 539;

class ProgramColumns : public AppWindow {
protected:
    // How many pixels of the window show `color`.
    static std::size_t count_of(const Geometry& g, std::uint32_t color, int tolerance = 8)
    {
        const std::string bytes = picture(g.x, g.y, g.width, g.height);
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 16 |
                                      static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                      static_cast<unsigned char>(bytes[i]);
            n += near_color(rgb, color, tolerance);
        }
        return n;
    }

    void set_up_providers() { set_up_scene_providers(m_server, config_file(), "columns"); }
};

TEST_F(ProgramColumns, TheVerticalLayoutKeepsTheSendButtonInTheWindow)
{
    set_up_providers();
    const std::vector<const SceneProvider*> providers{&openai_scene(), &anthropic_scene(), &ollama_scene()};
    const auto id = seed_conversation(data_dir(), "Columns", providers);
    const std::vector<std::string> words{"Considerably", "lengthy", "vocabulary", "arrives", "unbroken", "everywhere"};
    for (const auto* p : providers)
        m_server.answer_post(p->reply_path, {.chunks = reply_chunks(*p, words)});
    auto program = start();
    const auto g = open_first_conversation(*program);
    click(g, composer_x, composer_y);
    type_text("Three columns");
    key("Return");
    ASSERT_TRUE(eventually([&] {
        auto stored = stored_messages(data_dir(), id);
        return stored && stored->size() == 6 && stored->back().text.value_or("") == joined_words(words, words.size());
    })) << program->output();
    settle_screen();
    screenshot("columns_horizontal.png");
    // Beside the arrow, on the disc.
    const std::uint32_t send_blue = pixel(g.x + send_x - 8, g.y + send_y);
    const std::size_t whole_button = count_of(g, send_blue);
    ASSERT_GT(whole_button, 300u) << "the send button's disc";

    click(g, layout_toggle_x, layout_toggle_y);
    settle_screen();
    screenshot("columns_vertical.png");
    EXPECT_GE(count_of(g, send_blue), whole_button * 9 / 10) << "the whole send button is in the window";

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
