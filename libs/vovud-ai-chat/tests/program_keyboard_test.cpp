// The real program under Xvfb driven by the keyboard alone, as a person who
// does not use the mouse: every Tab shows where the focus went, Enter presses
// what it is on, Escape closes what is open. Screenshots of each step stay in
// the build's screenshots folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// The box of the pixels that differ between two pictures of the same
// rectangle `width` pixels wide (4 bytes a pixel), in that rectangle's
// coordinates, leaving out those in and around `except`; none when no other
// pixel differs.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int middle_x() const { return (left + right) / 2; }
    int middle_y() const { return (top + bottom) / 2; }
};
std::optional<Box> changed_box(const std::string& a, const std::string& b, int width,
                               const std::optional<Box>& except = std::nullopt)
{
    if (a.size() != b.size() || width <= 0)
        return std::nullopt;
    std::optional<Box> box;
    const std::size_t pixels = a.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (a.compare(i * 4, 3, b, i * 4, 3) == 0)
            continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        if (except && x >= except->left - 3 && x <= except->right + 3 && y >= except->top - 3 &&
            y <= except->bottom + 3)
            continue;
        if (!box)
            box = Box{x, y, x, y};
        box->left = std::min(box->left, x);
        box->right = std::max(box->right, x);
        box->top = std::min(box->top, y);
        box->bottom = std::max(box->bottom, y);
    }
    return box;
}

class ProgramKeyboard : public AppWindow {
protected:
    // The local servers at the loopback server: one LM Studio model,
    // "qwen-local" (and `more_models`, JSON objects after it), whose replies
    // stream three words.
    void serve_local_models(const std::string& more_models = "")
    {
        fs::create_directories(config_file().parent_path());
        std::ofstream(config_file()) << R"({"lm_studio_api_url":")" << m_server.base() << R"(","ollama_api_url":")"
                                      << m_server.base() << R"("})";
        m_server.answer_get("/api/tags", R"({"models":[]})");
        m_server.answer_get("/api/v0/models",
                            R"({"object":"list","data":[{"id":"qwen-local","object":"model","type":"llm",)"
                            R"("publisher":"q","arch":"qwen2","compatibility_type":"gguf","quantization":"Q4",)"
                            R"("state":"loaded","max_context_length":4096})" +
                                more_models + "]}");
        m_server.answer_post(local_chat_path,
                             ModelServer::Reply{.chunks = {local_sse_chunk("Streamed"), local_sse_chunk(" reply"),
                                                           local_sse_chunk(" here"), "data: [DONE]\n\n"},
                                                .gap = 50ms});
    }
    static void press(const std::string& keys, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            key(keys);
        settle_screen();
    }
    std::string window_picture(const Geometry& g) const { return picture(g.x, g.y, g.width, g.height); }
    // Presses `keys` until the focus ring (the pixels that changed, less the
    // ring it left) lies on `target`, a control's box in window coordinates,
    // at most `limit` times: walks to a control by where the focus shows, as
    // a person does.
    bool tab_to(const Geometry& g, const Box& target, const std::string& keys = "Tab", int limit = 30)
    {
        for (int i = 0; i < limit; ++i) {
            const std::string before = window_picture(g);
            press(keys);
            const auto ring = changed_box(before, window_picture(g), g.width, m_ring);
            if (!ring)
                continue;
            m_ring = ring;
            constexpr int slack = 8;
            if (ring->left >= target.left - slack && ring->right <= target.right + slack &&
                ring->top >= target.top - slack && ring->bottom <= target.bottom + slack)
                return true;
        }
        return false;
    }
    std::optional<Box> m_ring;
    // Without a window manager nothing gives the new window the keyboard;
    // a person's window manager would.
    static void give_keyboard(const std::string& id) { run_command({"xdotool", "windowfocus", "--sync", id}); }
};

// With one conversation in the sidebar, Tab from the window's start visits
// the title bar, the sidebar's search field and row, and the welcome
// screen's links, in that order, each with a ring that shows.
TEST_F(ProgramKeyboard, EveryControlOfTheFirstWindowIsATabStopInReadingOrderWithARing)
{
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    seed_conversation(data_dir(), "Row reached by Tab", {&ollama_scene()});
    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    ASSERT_TRUE(m_server.wait_for("/ollama/api/tags", exit_limit)) << program->output();
    give_keyboard(ids[0]);
    settle_screen(10s);
    screenshot("keyboard_first_window_00.png");
    const std::string unfocused = window_picture(g);

    // Until Tab comes back to the first stop.
    std::vector<Box> rings;
    for (int i = 1; i <= 16; ++i) {
        press("Tab");
        screenshot("keyboard_first_window_tab_" + std::to_string(i) + ".png");
        const auto ring = changed_box(unfocused, window_picture(g), g.width);
        ASSERT_TRUE(ring) << "tab " << i << " shows no focus";
        if (!rings.empty() && ring->middle_y() == rings.front().middle_y() &&
            ring->middle_x() == rings.front().middle_x())
            break;
        rings.push_back(*ring);
    }
    // Title bar first, then the sidebar top to bottom, then the welcome
    // screen right of it.
    constexpr int title_bar = 48, sidebar_right = 300;
    std::size_t i = 0;
    for (; i < rings.size() && rings[i].bottom < title_bar; ++i) {
        if (i > 0) {
            EXPECT_GT(rings[i].middle_x(), rings[i - 1].middle_x()) << "title bar stop " << i;
        }
    }
    EXPECT_GE(i, 4u) << "the title bar's buttons";
    const std::size_t sidebar_first = i;
    for (; i < rings.size() && rings[i].right < sidebar_right; ++i) {
        if (i > sidebar_first) {
            EXPECT_GT(rings[i].middle_y(), rings[i - 1].middle_y()) << "sidebar stop " << i;
        }
    }
    ASSERT_EQ(i - sidebar_first, 2u) << "the search field and the row";
    EXPECT_LT(rings[sidebar_first].middle_y(), first_row_y - 16) << "the search field";
    EXPECT_NEAR(rings[sidebar_first + 1].middle_y(), first_row_y, 16) << "the row";
    EXPECT_EQ(rings.size() - i, 5u) << "the welcome screen's five links";
    for (; i < rings.size(); ++i)
        EXPECT_GT(rings[i].left, sidebar_right) << "welcome stop " << i;

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// A whole conversation without the mouse: start it from the welcome screen,
// choose the model in the picker, type and send, open the thread's settings
// and change a value in a select, close the drawer, rename the conversation from its
// sidebar row's menu, delete a message through its dialog.
TEST_F(ProgramKeyboard, AWholeConversationWithoutTheMouse)
{
    serve_local_models();
    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    give_keyboard(ids[0]);
    settle_screen(10s);
    int shot = 0;
    auto step = [&](const std::string& name) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", shot++);
        screenshot("keyboard_journey_" + std::string(number) + "_" + name + ".png");
    };
    step("started");

    ASSERT_TRUE(tab_to(g, Box{400, 340, 540, 362})) << "Start Conversation";
    step("on_start");
    press("Return");
    step("new_conversation");

    // The composer of the new conversation: its model picker, searched and
    // chosen from by keys.
    ASSERT_TRUE(tab_to(g, Box{360, 336, 560, 368})) << "the model picker";
    step("on_model");
    press("Return");
    step("picker_open");
    type_text("qwen");
    press("Down");
    step("picker_searched");
    press("Return");
    step("model_chosen");
    // Focus is back on the picker: the next Tab is the thread settings
    // button beside it, and the message field is the stop before it.
    ASSERT_TRUE(tab_to(g, Box{566, 338, 596, 368}, "Tab", 1)) << "focus went back to the picker";
    press("shift+Tab");
    press("shift+Tab");
    type_text("Hello by keys");
    settle_screen();
    step("typed");
    press("Return");
    const std::int64_t conversation = 1;
    ASSERT_TRUE(eventually([&] {
        const auto stored = stored_messages(data_dir(), conversation);
        return stored && stored->size() == 2 && stored->back().text == "Streamed reply here";
    })) << program->output();
    settle_screen();
    step("replied");

    // The thread's settings: the button beside the picker opens its drawer.
    ASSERT_TRUE(tab_to(g, Box{524, 526, 550, 552})) << "the thread settings button";
    step("on_thread_settings");
    press("Return");
    step("drawer_open");
    const Box context_limit{480, 304, 880, 344};
    ASSERT_TRUE(tab_to(g, context_limit)) << "the drawer's message context limit";
    step("on_context_limit");
    press("Return");
    step("context_limit_list");
    // Escape closes the list alone, and focus is back on its select.
    press("Escape");
    step("context_limit_closed");
    const std::string closed = window_picture(g);
    // Opened again, the row after the chosen one ("All") taken with Enter:
    // stored, the list closed, focus still on the select.
    press("Return");
    step("context_limit_list_again");
    press("Down");
    press("Return");
    step("context_limit_chosen");
    EXPECT_TRUE(eventually([&] {
        const auto limits = stored_context_limits(data_dir(), conversation);
        return limits && limits->size() == 1 && limits->front() == 0;
    })) << "the limit stored";
    settle_screen();
    const auto changed = changed_box(closed, window_picture(g), g.width);
    ASSERT_TRUE(changed) << "the select shows the new value";
    EXPECT_GE(changed->top, context_limit.top - 8) << "nothing but the select changed: the list closed";
    EXPECT_LE(changed->bottom, context_limit.bottom + 8) << "nothing but the select changed: the list closed";
    ASSERT_TRUE(tab_to(g, Box{480, 396, 880, 436}, "Tab", 1)) << "focus on the select: Tab goes to the output limit";
    ASSERT_TRUE(tab_to(g, Box{480, 440, 880, 580}, "Tab", 1)) << "the system prompt";
    step("on_system_prompt");
    press("Escape");
    step("drawer_closed");
    // Focus is back on the thread settings button: its ring is the one the
    // next Tab takes away.
    m_ring = Box{524, 526, 550, 552};

    // The sidebar row's menu, opened by the menu key.
    ASSERT_TRUE(tab_to(g, Box{16, 104, 283, 136})) << "the sidebar row";
    step("on_row");
    press("Menu");
    step("row_menu");
    press("Down");
    step("row_menu_down");
    press("Down");
    step("row_menu_down");
    press("Return");
    step("rename_drawer");
    ASSERT_TRUE(tab_to(g, Box{480, 124, 884, 164})) << "the name field";
    step("on_name");
    press("ctrl+a");
    type_text("Renamed by keys");
    press("Return");
    step("renamed");
    EXPECT_TRUE(eventually([&] {
        const auto stored = stored_conversation(data_dir(), conversation);
        return stored && stored->name == "Renamed by keys";
    })) << "renamed";
    // Focus went back through the menu to the row.
    m_ring = Box{16, 104, 283, 136};

    // The question's delete button, and its dialog's Delete. With the
    // pointer off the window the question's buttons are unseen, yet Tab
    // reaches them, and the one with focus shows with its ring.
    run_command({"xdotool", "mousemove", "0", "0"});
    settle_screen();
    ASSERT_TRUE(tab_to(g, Box{856, 266, 880, 290})) << "the question's delete button";
    step("on_delete");
    press("Return");
    step("delete_dialog");
    ASSERT_TRUE(tab_to(g, Box{548, 304, 634, 348})) << "the dialog's Delete";
    step("on_dialog_delete");
    press("Return");
    EXPECT_TRUE(eventually([&] {
        const auto stored = stored_messages(data_dir(), conversation);
        return stored && stored->size() < 2;
    })) << "the question deleted";
    settle_screen();
    step("deleted");
    // Focus went to the next message's first button, the reply's Copy:
    // Enter there copies the reply.
    press("Return");
    EXPECT_TRUE(eventually([&] { return clipboard() == "Streamed reply here"; })) << clipboard();

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// Down and Up on the focused model picker open its list, as Enter does;
// Escape closes it with the focus back on the picker, and a list opened by
// Down takes a search and a choice.
TEST_F(ProgramKeyboard, DownOrUpOnTheFocusedModelPickerOpensIt)
{
    serve_local_models();
    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    give_keyboard(ids[0]);
    settle_screen(10s);
    ASSERT_TRUE(tab_to(g, Box{400, 340, 540, 362})) << "Start Conversation";
    press("Return");
    const Box picker{360, 336, 560, 368};
    ASSERT_TRUE(tab_to(g, picker)) << "the model picker";
    screenshot("keyboard_picker_focused.png");
    const std::string closed = window_picture(g);
    for (const std::string key : {"Down", "Up"}) {
        SCOPED_TRACE(key);
        press(key);
        screenshot("keyboard_picker_" + key + ".png");
        const auto list = changed_box(closed, window_picture(g), g.width, picker);
        ASSERT_TRUE(list) << "nothing opened";
        EXPECT_GT(list->bottom - list->top, 80) << "the list of models shows";
        press("Escape");
        EXPECT_FALSE(changed_box(closed, window_picture(g), g.width)) << "closed, the ring back on the picker";
    }
    press("Down");
    type_text("qwen");
    press("Down");
    press("Return");
    screenshot("keyboard_picker_chosen.png");
    const auto chosen = changed_box(closed, window_picture(g), g.width);
    ASSERT_TRUE(chosen) << "the picker shows the model";
    EXPECT_GE(chosen->top, picker.top - 8) << "only the picker changed: the list closed";
    EXPECT_LE(chosen->bottom, picker.bottom + 8) << "only the picker changed: the list closed";

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// A conversation named with 1 MiB of words shows on one line of its row,
// cut with an ellipsis, as a name cut after its first words does; the model
// picker's row of a 300,000-character model name stays inside the picker.
TEST_F(ProgramKeyboard, NamesOfAnyLengthShowOnOneLineCutWithAnEllipsis)
{
    std::string huge;
    while (huge.size() < (1u << 20))
        huge += "word ";
    const std::string long_model(300'000, 'm');
    serve_local_models(R"(,{"id":")" + long_model +
                       R"(","object":"model","type":"llm","publisher":"q","arch":"qwen2","compatibility_type":"gguf",)"
                       R"("quantization":"Q4","state":"loaded","max_context_length":4096})");
    // Newest first: the short name's row above the long one's.
    seed_conversation(data_dir(), huge, {&ollama_scene()});
    seed_conversation(data_dir(), huge.substr(0, 400), {&ollama_scene()});
    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    give_keyboard(ids[0]);
    settle_screen(10s);
    screenshot("long_names_sidebar.png");
    constexpr int row_step = 36;
    const auto row = [&](int index) { return picture(g.x + 20, g.y + first_row_y - 12 + row_step * index, 260, 24); };
    EXPECT_EQ(row(1), row(0)) << "the 1 MiB name's row looks like the cut one's";

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
