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
    sleep_for(2s);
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
    const auto before = sample();

    click(main, button_x, settings_y);
    const auto settings_ids = find_windows("^Settings$", 10s);
    ASSERT_EQ(settings_ids.size(), 1u) << program->output();
    sleep_for(1s);
    const std::size_t covered = differing(before, sample());
    ASSERT_GT(covered, grid.size() / 20) << "the Settings window stands over the chat window";

    send_close(settings_ids[0]);
    ASSERT_TRUE(eventually([] { return windows_named("^Settings$").empty(); }, 5s)) << program->output();
    // Nothing else asks the chat window for a frame meanwhile.
    sleep_for(500ms);
    screenshot("settings_closed.png");
    const auto after = sample();
    std::string stale;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (!near_color(before[i], after[i], 8))
            stale += fmt::format(" ({}, {}): {:06x} for {:06x}", grid[i].first - main.x, grid[i].second - main.y,
                                 after[i], before[i]);
    EXPECT_EQ(differing(before, after), 0u) << "of " << covered << " covered points;" << stale;

    send_close(windows[0]);
    EXPECT_EQ(program->wait_exit(10s), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
