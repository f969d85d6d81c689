// The real program under Xvfb: the chat window is drawn again where the
// Settings window stood once it closes (no compositor keeps its pixels).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "program_fixture.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

using RedrawProgram = AppWindow;

// The title bar's Settings button, from the window's top-right corner.
constexpr int settings_from_right = 141, settings_y = 24;

TEST_F(RedrawProgram, ClosingSettingsLeavesNoTraceOnTheChatWindow)
{
    auto program = start();
    const auto windows = find_windows();
    ASSERT_EQ(windows.size(), 1u) << program->output();
    const Geometry main = geometry(windows[0]);
    const int button_x = main.width - settings_from_right;
    // The pointer rests on the button before the picture is taken, so the
    // press changes nothing under it.
    move_to(main, button_x, settings_y);
    std::vector<std::pair<int, int>> grid;
    // Below the button's tooltip, which the press takes away.
    for (int y = main.y + 100; y < main.y + main.height; y += 23)
        for (int x = main.x + 8; x < main.x + main.width; x += 31)
            grid.emplace_back(x, y);
    auto sample = [&] {
        std::vector<std::uint32_t> out;
        for (auto [x, y] : grid)
            out.push_back(pixel(x, y));
        return out;
    };
    auto differing = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += !near_color(a[i], b[i], 8);
        return n;
    };
    // The reference is the chat window once drawn and at rest, however long
    // its first frames take.
    EXPECT_EQ(settled_pixel(main.x + main.width - 5, main.y + main.height - 5, theme_background(false)),
              theme_background(false));
    const auto before = stable(sample);

    click(main, button_x, settings_y);
    const auto settings_ids = find_windows("^Settings$", window_limit);
    ASSERT_EQ(settings_ids.size(), 1u) << program->output();
    std::size_t covered = 0;
    ASSERT_TRUE(eventually([&] { return (covered = differing(before, stable(sample))) > grid.size() / 20; },
                           exit_limit))
        << "the Settings window stands over the chat window";

    send_close(settings_ids[0]);
    ASSERT_TRUE(eventually([] { return windows_named("^Settings$").empty(); }, exit_limit)) << program->output();
    // The uncovered part is drawn again; traces would stay however long we wait.
    std::vector<std::uint32_t> after;
    eventually([&] { return differing(before, after = stable(sample)) == 0; }, 20s);
    screenshot("settings_closed.png");
    std::string stale;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (!near_color(before[i], after[i], 8))
            stale += fmt::format(" ({}, {}): {:06x} for {:06x}", grid[i].first - main.x, grid[i].second - main.y,
                                 after[i], before[i]);
    EXPECT_EQ(differing(before, after), 0u) << "of " << covered << " covered points;" << stale;

    send_close(windows[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
