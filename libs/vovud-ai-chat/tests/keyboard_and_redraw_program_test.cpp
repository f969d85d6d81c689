// The real program under Xvfb, driven from the keyboard where a person
// would: the sidebar row menu chosen with the arrows and Return; and the
// chat window drawn again where the Settings window stood once it closes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "program_fixture.hpp"
#include "vovud-ai-chat/xdb/conversation.hpp"
#include "vovud-ai-chat/xdb/main_db.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

class KeyboardProgram : public AppWindow {
protected:
    fs::path data_folder() const { return m_root / "data" / "Vovud-AI-Chat"; }

    std::vector<std::int64_t> seed_conversations(const std::vector<std::string>& names)
    {
        std::vector<std::int64_t> ids;
        auto pool = xdb::open_main_db(data_folder());
        EXPECT_TRUE(pool);
        if (!pool)
            return ids;
        auto connection = pool->acquire();
        EXPECT_TRUE(connection);
        if (!connection)
            return ids;
        for (const auto& name : names) {
            auto id = xdb::conversation::create_conversation(**connection, std::nullopt, false, false);
            EXPECT_TRUE(id);
            EXPECT_TRUE(xdb::conversation::update_conversation_name(**connection, *id, name));
            ids.push_back(*id);
            sleep_for(20ms);
        }
        return ids;
    }
    std::optional<xmodels::ConversationPreview> stored_preview(std::int64_t id)
    {
        auto pool = xdb::open_main_db(data_folder());
        if (!pool)
            return std::nullopt;
        auto previews = xdb::conversation::read_conversation_previews(*pool);
        if (!previews)
            return std::nullopt;
        for (const auto& p : *previews)
            if (p.id == id)
                return p;
        return std::nullopt;
    }
};

// Rows of the default 300 px sidebar, in the window's client area.
constexpr int menu_row_x = 120;
int menu_row_y(int index) { return 120 + 36 * index; }

TEST_F(KeyboardProgram, TheRowMenuActsOnReturnForTheHighlightedEntry)
{
    const auto ids = seed_conversations({"Pasta recipes", "Rust lifetimes"});
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t rust = ids[1];
    auto program = start();
    const auto windows = find_windows();
    ASSERT_EQ(windows.size(), 1u) << program->output();
    const Geometry g = geometry(windows[0]);
    sleep_for(2s);

    // Down, Return: the first entry stars the conversation.
    click(g, menu_row_x, menu_row_y(0), 3);
    key("Down");
    key("Return");
    EXPECT_TRUE(eventually([&] {
        auto p = stored_preview(rust);
        return p && p->is_pinned.value_or(false);
    })) << program->output();

    // Down, Down, Return: "Rename" opens its drawer; Save stores the name.
    click(g, menu_row_x, menu_row_y(0), 3);
    key("Down");
    key("Down");
    sleep_for(300ms);
    screenshot("keyboard_menu_rename_highlighted.png");
    key("Return");
    sleep_for(600ms);
    screenshot("keyboard_menu_rename_drawer.png");
    click(g, 677, 140);
    key("End");
    type_text(" by keyboard");
    click(g, 845, 196);
    EXPECT_TRUE(eventually([&] {
        auto p = stored_preview(rust);
        return p && p->name && p->name->view() == "Rust lifetimes by keyboard";
    })) << program->output();

    // Up from nothing highlighted, Return: "Delete" opens its dialog.
    click(g, menu_row_x, menu_row_y(0), 3);
    key("Up");
    key("Return");
    sleep_for(600ms);
    screenshot("keyboard_menu_delete_dialog.png");

    send_close(windows[0]);
    EXPECT_EQ(program->wait_exit(10s), 0) << program->output();
}

// The title bar's Settings button, from the window's top-right corner.
constexpr int settings_from_right = 141, settings_y = 24;


TEST_F(KeyboardProgram, ClosingSettingsLeavesNoTraceOnTheChatWindow)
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
