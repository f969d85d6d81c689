// The sidebar of the real program under Xvfb, driven with xdotool: a seeded
// database's rows, a row's context menu, renaming by typing, starring, the
// search field and the title bar's toggle.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fmt/format.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

class SidebarProgram : public AppWindow {
protected:
    fs::path data_folder() const { return m_root / "data" / "Vovud-AI-Chat"; }

    // Conversations stored before the start, the last one most recent.
    std::vector<std::int64_t> seed(const std::vector<std::string>& names)
    {
        std::vector<std::int64_t> ids;
        auto pool = xdb::open_main_db(data_folder());
        EXPECT_TRUE(pool) << (pool ? "" : pool.error().message());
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
            // Distinct update times give a fixed order.
            sleep_for(20ms);
        }
        return ids;
    }

    // Whether the stored conversation comes to pass `test` in time.
    template <typename Test>
    bool stored_comes_to(std::int64_t id, Test test)
    {
        return eventually([&] {
            auto p = stored_conversation(data_folder(), id);
            return p && test(*p);
        });
    }

    // Types at the end of the open rename drawer's field and saves.
    void append_to_name_and_save(const Geometry& g, const std::string& text)
    {
        click(g, 677, 140);
        key("End");
        type_text(text);
        click(g, 845, 196);
    }
};

// Points of the window's client area, for the default 300 px sidebar.
constexpr int row_x = 120;
constexpr int search_y = 80;
int row_y(int index) { return 120 + 36 * index; }

TEST_F(SidebarProgram, RightClickRenameStarAndSearchARow)
{
    const auto ids = seed({"Pasta recipes", "Rust lifetimes", "Trip to Rome"});
    ASSERT_EQ(ids.size(), 3u);
    const std::int64_t rust = ids[1];
    auto program = start();
    const auto windows = find_windows();
    ASSERT_EQ(windows.size(), 1u) << program->output();
    const Geometry g = geometry(windows[0]);
    settle_screen();
    screenshot("sidebar_rows.png");

    // The menu opens at the pointer: Star, Rename, Delete.
    click(g, row_x, row_y(1), 3);
    settle_screen();
    screenshot("sidebar_menu.png");
    click(g, row_x + 40, row_y(1) + 60);
    settle_screen();
    screenshot("sidebar_rename.png");

    // The drawer's field holds the name; typing at its end and Save store it.
    append_to_name_and_save(g, " and borrows");
    EXPECT_TRUE(stored_comes_to(rust, [](const auto& p) { return p.name == "Rust lifetimes and borrows"; }))
        << program->output();

    // Star moves the row to the top.
    click(g, row_x, row_y(1), 3);
    click(g, row_x + 40, row_y(1) + 26);
    EXPECT_TRUE(stored_comes_to(rust, [](const auto& p) { return p.starred; })) << program->output();
    settle_screen();
    screenshot("sidebar_starred.png");

    // Typing in the search field leaves the one match.
    click(g, row_x, search_y);
    type_text("borrow");
    settle_screen();
    screenshot("sidebar_search.png");
    const int left = g.x + 40;
    const std::uint32_t text = 0x60646c;
    EXPECT_TRUE(region_has(left, g.y + row_y(0) - 8, 200, 16, text, 48));
    EXPECT_FALSE(region_has(left, g.y + row_y(1) - 8, 200, 16, text, 48));
    EXPECT_FALSE(region_has(left, g.y + row_y(2) - 8, 200, 16, text, 48));

    // The title bar's toggle slides the sidebar away.
    click(g, 44, 24);
    move_to(g, 600, 400);
    settle_screen();
    screenshot("sidebar_collapsed.png");
    EXPECT_FALSE(region_has(left, g.y + row_y(0) - 8, 200, 16, text, 48));

    send_close(windows[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// The row menu from the keyboard: the arrows highlight, Return chooses.
TEST_F(SidebarProgram, TheRowMenuActsOnReturnForTheHighlightedEntry)
{
    const auto ids = seed({"Pasta recipes", "Rust lifetimes"});
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t rust = ids[1];
    auto program = start();
    const auto windows = find_windows();
    ASSERT_EQ(windows.size(), 1u) << program->output();
    const Geometry g = geometry(windows[0]);
    settle_screen(10s);

    // Down, Return: the first entry stars the conversation.
    click(g, row_x, row_y(0), 3);
    key("Down");
    key("Return");
    EXPECT_TRUE(stored_comes_to(rust, [](const auto& p) { return p.starred; })) << program->output();

    // Down, Down, Return: "Rename" opens its drawer; Save stores the name.
    click(g, row_x, row_y(0), 3);
    key("Down");
    key("Down");
    settle_screen();
    screenshot("keyboard_menu_rename_highlighted.png");
    key("Return");
    settle_screen();
    screenshot("keyboard_menu_rename_drawer.png");
    append_to_name_and_save(g, " by keyboard");
    EXPECT_TRUE(stored_comes_to(rust, [](const auto& p) { return p.name == "Rust lifetimes by keyboard"; }))
        << program->output();

    // Up from nothing highlighted, Return: "Delete" opens its dialog.
    click(g, row_x, row_y(0), 3);
    key("Up");
    key("Return");
    settle_screen();
    screenshot("keyboard_menu_delete_dialog.png");

    send_close(windows[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
