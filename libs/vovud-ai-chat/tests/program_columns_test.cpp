// Three threads side by side in the real program under Xvfb: the vertical
// layout keeps the composer and its send button in the window and the
// replies' words whole, and its row of columns, wider than the window,
// scrolls sideways with a sideways wheel and with Shift and the wheel.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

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

    // Where the row's scrollbar thumb starts: the first long run of pixels
    // off the background along the window's bottom edge, right of the
    // sidebar (the columns' edges there are a pixel wide).
    static std::optional<int> thumb_start(const Geometry& g)
    {
        const int left = g.x + 304, width = g.width - 304;
        const std::uint32_t background = theme_background(false);
        for (int y = g.height - 11; y < g.height - 4; ++y) {
            const std::string line = picture(left, g.y + y, width, 1);
            int run = 0;
            for (int i = 0; i < width; ++i) {
                const auto* p = reinterpret_cast<const unsigned char*>(line.data()) + 4 * i;
                const std::uint32_t rgb = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                run = near_color(rgb, background, 8) ? 0 : run + 1;
                if (run == 40)
                    return i - 39;
            }
        }
        return std::nullopt;
    }

    // How far `button` (an xdotool click, with Shift held when asked) moves
    // the thumb: negative to the left.
    static int wheel_shift(const Geometry& g, const std::string& button, bool shift)
    {
        const std::optional<int> before = stable([&] { return thumb_start(g); });
        if (shift)
            run_command({"xdotool", "keydown", "shift", "click", "--repeat", "5", "--delay", "30", button, "keyup",
                         "shift"});
        else
            run_command({"xdotool", "click", "--repeat", "5", "--delay", "30", button});
        settle_screen();
        const std::optional<int> after = stable([&] { return thumb_start(g); });
        return before && after ? *after - *before : 0;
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

TEST_F(ProgramColumns, TheRowOfColumnsScrollsWithASidewaysWheelAndWithShiftAndTheWheel)
{
    set_up_providers();
    seed_conversation(data_dir(), "Columns", {&openai_scene(), &anthropic_scene(), &ollama_scene()});
    auto program = start();
    const auto g = open_first_conversation(*program);
    click(g, layout_toggle_x, layout_toggle_y);
    settle_screen();
    screenshot("columns_vertical_row.png");

    // Inside the second column, away from the edges one drags.
    move_to(g, 450, 300);
    ASSERT_TRUE(thumb_start(g)) << "the row is wider than the window and shows its scrollbar";
    // 7 is right, 6 is left; 5 with Shift is right again, 4 left.
    EXPECT_GT(wheel_shift(g, "7", false), 20) << "a sideways wheel scrolls the columns";
    screenshot("columns_wheel_sideways.png");
    EXPECT_LT(wheel_shift(g, "6", false), -20) << "and back";
    EXPECT_GT(wheel_shift(g, "5", true), 20) << "Shift and the wheel scroll the columns";
    screenshot("columns_shift_wheel.png");
    EXPECT_LT(wheel_shift(g, "4", true), -20) << "and back";
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
