// The conversation screen of the real program under Xvfb: three threads on
// three loopback models, driven with the pointer and the keyboard.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_fixture.hpp"
#include "rizu-linux/credentials.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xdb/pool.hpp"

// Last: Xlib's macros clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vovud_ai_chat {
namespace {

using namespace program_test;
using rizu::SharedString;

const char* const screen_models[] = {"vovud/alpha", "vovud/beta", "vovud/gamma"};
constexpr const char* screen_chat_path = "/open-router/api/v1/chat/completions";

// One streamed event of the loopback router: a piece of the reply's text.
std::string router_text(const std::string& model, const std::string& text)
{
    nlohmann::json event = {{"id", "gen-1"},
                            {"created", 1741476542},
                            {"model", model},
                            {"choices", {{{"index", 0}, {"delta", {{"content", text}}}, {"finish_reason", nullptr}}}}};
    return "data: " + event.dump() + "\n\n";
}

std::string router_end(const std::string& model)
{
    nlohmann::json event = {{"id", "gen-1"},
                            {"created", 1741476542},
                            {"model", model},
                            {"choices", {{{"index", 0}, {"delta", nlohmann::json::object()}, {"finish_reason", "stop"}}}}};
    return "data: " + event.dump() + "\n\ndata: [DONE]\n\n";
}

// The screen's pixels of a rectangle (screen coordinates), to tell whether
// it changed.
std::string screen_region(int x, int y, int width, int height)
{
    std::string bytes;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return bytes;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        bytes.assign(image->data, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return bytes;
}

class ConversationScreen : public AppWindow {
protected:
    void SetUp() override
    {
        AppWindow::SetUp();
        if (IsSkipped())
            return;
        const std::string key = "sk-router-" + std::to_string(getpid());
        ASSERT_TRUE(rizu_linux::write_credentials(m_server.base() + "/open-router#Vovud-ai-chat", "Bearer",
                                                  std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())));
        nlohmann::json models = {{"data", nlohmann::json::array()}};
        for (const char* model : screen_models)
            models["data"].push_back({{"id", model}, {"name", std::string("Loopback: ") + model}, {"created", 1},
                                      {"description", "loopback"}, {"context_length", 8000}});
        m_server.answer_get("/open-router/api/v1/models", models.dump());
    }

    // A conversation with one thread per model, each holding `history` pairs
    // of messages, written through the store before the program starts.
    void seed(int history)
    {
        auto pool = xdb::open_main_db(m_root / "data" / "Vovud-AI-Chat");
        ASSERT_TRUE(pool) << pool.error().to_string();
        auto connection = pool->acquire();
        ASSERT_TRUE(connection);
        auto conversation = xdb::conversation::create_conversation(**connection, std::string_view("open-router"), false, false);
        ASSERT_TRUE(conversation);
        ASSERT_TRUE(xdb::conversation::update_conversation_name(**connection, *conversation, "Three models"));
        m_conversation = *conversation;
        m_threads.clear();
        for (const char* model : screen_models) {
            xmodels::TransientThread settings;
            settings.provider_id = SharedString("open-router");
            settings.model_id = SharedString(model);
            auto thread = xdb::thread::create_thread(**connection, *conversation, settings);
            ASSERT_TRUE(thread);
            m_threads.push_back(*thread);
            for (int i = 0; i < history; ++i) {
                ASSERT_TRUE(xdb::message::create_message(**connection, *thread, xmodels::Role::User,
                                                         ai::Content(SharedString(fmt::format("Question {}", i)))));
                ASSERT_TRUE(xdb::message::create_message(
                    **connection, *thread, xmodels::Role::Assistant,
                    ai::Content(SharedString(fmt::format("Answer {} from {}.\n\nA second paragraph.", i, model)))));
            }
        }
    }

    // Starts the program at 1260 x 860, opens the seeded conversation from
    // the sidebar and waits until the models are known.
    void open_seeded()
    {
        // The places below assume this sidebar width (the window's own
        // default is 300).
        fs::create_directories(config_file().parent_path());
        std::ofstream(config_file()) << R"({"ai_chat_sidebar_width":483.0})";
        m_program = start();
        const auto ids = find_windows();
        ASSERT_EQ(ids.size(), 1u) << m_program->output();
        m_window = ids[0];
        ASSERT_EQ(run_command({"xdotool", "windowsize", m_window, "1260", "860"}), 0);
        ASSERT_EQ(run_command({"xdotool", "windowmove", m_window, "10", "10"}), 0);
        ASSERT_TRUE(eventually([&] { return geometry(m_window).width == 1260; }));
        m_g = geometry(m_window);
        ASSERT_TRUE(m_server.wait_for("/open-router/api/v1/models", exit_limit)) << m_program->output();
        settle_screen(10s);
        click(m_g, 120, 110);
        settle_screen(10s);
    }

    // The messages of a thread as the store has them.
    std::vector<xmodels::Message> stored_messages(std::int64_t thread)
    {
        auto pool = xdb::open_main_db(m_root / "data" / "Vovud-AI-Chat");
        if (!pool)
            return {};
        auto messages = xdb::message::read_messages(*pool, std::span(&thread, 1));
        return messages ? *messages : std::vector<xmodels::Message>{};
    }
    std::string stored_text(std::int64_t thread, std::size_t ix)
    {
        auto messages = stored_messages(thread);
        if (ix >= messages.size() || !messages[ix].content || !messages[ix].content->is_text())
            return "";
        return std::string(messages[ix].content->as_text()->view());
    }

    void TearDown() override
    {
        if (m_program) {
            m_server.release_stalls();
            if (!m_window.empty())
                send_close(m_window);
            m_program->wait_exit(exit_limit);
        }
        AppWindow::TearDown();
    }

    std::unique_ptr<ChildProcess> m_program;
    std::string m_window;
    Geometry m_g;
    std::int64_t m_conversation = 0;
    std::vector<std::int64_t> m_threads;
};

// Where things are in the 1260 x 860 window, for a column `c` whose list
// follows its end: the last reply's action bar wraps to two rows.
int bar_x(int c, int button) { return 528 + c * 259 + button * 40; }
constexpr int bar_first_row = 592, bar_second_row = 632;
int thread_trash_x(int c) { return 694 + c * 260; }
constexpr int thread_bar_y = 670;

// Pixels that are plainly red (the danger colour of marks and icons).
int reddish(int x, int y, int width, int height)
{
    const auto bytes = screen_region(x, y, width, height);
    int count = 0;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const auto b = static_cast<unsigned char>(bytes[i]), g = static_cast<unsigned char>(bytes[i + 1]),
                   r = static_cast<unsigned char>(bytes[i + 2]);
        count += r > 150 && g < 110 && b < 130;
    }
    return count;
}

TEST_F(ConversationScreen, OneSendStreamsThreeRepliesThenStopRegenerateCopyAndDeleteAThread)
{
    seed(1);
    const std::string a = screen_models[0], b = screen_models[1], c = screen_models[2];
    m_server.answer_post(screen_chat_path, {.chunks = {router_text(a, "Alpha streams"), router_text(a, " its first words."), "",
                                                       router_text(a, " More from alpha."), "", router_text(a, " Never."),
                                                       router_end(a)},
                                            .gap = 50ms, .when_posted = a});
    m_server.answer_post(screen_chat_path, {.chunks = {router_text(b, "**Beta** answers"), router_text(b, " in full."), "",
                                                       router_text(b, " The end."), router_end(b)},
                                            .gap = 50ms, .when_posted = b});
    m_server.answer_post(
        screen_chat_path,
        {.chunks = {router_text(c, "Gamma begins"), "",
                    "data: {\"error\":{\"code\":502,\"message\":\"Provider returned error: upstream overloaded\"}}\n\n"},
         .gap = 50ms, .when_posted = c});
    open_seeded();
    const auto toast_area = [&] { return screen_region(m_g.x + m_g.width - 330, m_g.y + 10, 320, 60); };
    const auto before_toast = toast_area();

    click(m_g, 700, 783);
    type_text("Hello there");
    key("Return");
    ASSERT_TRUE(eventually([&] { return m_server.posted(screen_chat_path).size() == 3; })) << m_program->output();
    for (const char* model : screen_models) {
        const auto bodies = m_server.posted(screen_chat_path);
        EXPECT_EQ(std::ranges::count_if(bodies, [&](const std::string& body) {
                      return body.find(std::string("\"") + model + "\"") != std::string::npos &&
                             body.find("Hello there") != std::string::npos;
                  }),
                  1)
            << model;
    }

    // Stalled half way: each column shows its text so far and a spinner
    // that turns.
    for (int column = 0; column < 3; ++column) {
        const int x = m_g.x + bar_x(column, 0) - 12, y = m_g.y + 545;
        const auto first = screen_region(x, y, 30, 22);
        EXPECT_TRUE(eventually([&] { return screen_region(x, y, 30, 22) != first; }, exit_limit)) << "no spinner in column " << column;
    }
    screenshot("conversation_three_streaming.png");

    // Typed into the composer and pointed at the sidebar while the columns
    // stream: each part of the window draws what it holds.
    click(m_g, 700, 783);
    type_text("typed meanwhile");
    move_to(m_g, 200, 122);
    settle_screen(1s);
    screenshot("conversation_typed_while_streaming.png");
    key("ctrl+a");
    key("BackSpace");
    move_to(m_g, 300, 600);

    // Beta finishes, gamma fails with its mark and a toast, alpha stalls again.
    m_server.release_stalls();
    const auto beta_reply = "**Beta** answers in full. The end.";
    ASSERT_TRUE(eventually([&] { return stored_text(m_threads[1], 3) == beta_reply; })) << m_program->output();
    const int mark_y = m_g.y + 550;
    EXPECT_TRUE(eventually([&] { return reddish(m_g.x + bar_x(2, 0) - 12, mark_y, 40, 40) > 20; }));
    EXPECT_TRUE(eventually([&] { return reddish(m_g.x + bar_x(1, 0) - 12, mark_y, 40, 40) == 0; }));
    EXPECT_TRUE(eventually([&] { return toast_area() != before_toast; })) << "no toast";
    screenshot("conversation_failed_reply.png");

    // Stop: the spinner goes, the text stays and can be copied.
    click(m_g, bar_x(0, 1), bar_second_row);
    move_to(m_g, 300, 600);
    const int spin_x = m_g.x + bar_x(0, 0) - 12, spin_y = m_g.y + 545;
    // At rest once the stop is drawn; a spinner never rests.
    const auto stopped = stable([&] { return screen_region(spin_x, spin_y, 30, 22); }, 10s);
    sleep_for(300ms);
    EXPECT_TRUE(screen_region(spin_x, spin_y, 30, 22) == stopped) << "the spinner still turns";
    screenshot("conversation_stopped.png");
    click(m_g, bar_x(0, 0), bar_first_row);
    EXPECT_TRUE(eventually([&] { return clipboard() == "Alpha streams its first words. More from alpha."; }, 5s))
        << clipboard();
    // Copy gives the markdown, not the text shown.
    click(m_g, bar_x(1, 0), bar_first_row);
    EXPECT_TRUE(eventually([&] { return clipboard() == beta_reply; }, 5s)) << clipboard();

    // Regenerate is usable after Stop and replaces the reply in place.
    m_server.answer_post(screen_chat_path, {.chunks = {router_text(a, "Alpha again,"), router_text(a, " anew."), router_end(a)},
                                            .when_posted = a});
    click(m_g, bar_x(0, 0), bar_second_row);
    ASSERT_TRUE(eventually([&] { return m_server.posted(screen_chat_path).size() == 4; })) << m_program->output();
    EXPECT_NE(m_server.posted(screen_chat_path)[3].find(a), std::string::npos);
    EXPECT_TRUE(eventually([&] { return stored_text(m_threads[0], 3) == "Alpha again, anew."; })) << m_program->output();
    EXPECT_EQ(stored_messages(m_threads[0]).size(), 4u);
    settle_screen();
    screenshot("conversation_regenerated.png");

    // Deleting the third thread takes its column away.
    click(m_g, thread_trash_x(2), thread_bar_y);
    screenshot("conversation_delete_thread_dialog.png");
    click(m_g, m_g.width / 2 + 136, m_g.height / 2 + 37);
    EXPECT_TRUE(eventually([&] {
        auto pool = xdb::open_main_db(m_root / "data" / "Vovud-AI-Chat");
        if (!pool)
            return false;
        auto threads = xdb::thread::read_conversation_threads(*pool, m_conversation);
        return threads && threads->size() == 2;
    }));
    // Two columns share the width: gamma's failed reply is gone with it.
    EXPECT_TRUE(eventually([&] { return reddish(m_g.x + bar_x(2, 0) - 12, mark_y, 40, 40) == 0; }));
    screenshot("conversation_thread_deleted.png");
}

// The list follows the end of a growing reply, holds still once scrolled up,
// and follows again back at the end.
TEST_F(ConversationScreen, TheListFollowsTheEndUntilScrolledUp)
{
    seed(12);
    std::vector<std::string> chunks;
    const std::string a = screen_models[0];
    for (int k = 0; k < 120; ++k)
        chunks.push_back(router_text(a, fmt::format("Line {} of a long reply.\n\n", k)));
    chunks.push_back(router_end(a));
    // Slower under a sanitizer, so that the reply is still going when the
    // list has come to rest there too.
    m_server.answer_post(screen_chat_path,
                         {.chunks = chunks, .gap = 150ms * rizu_test::sanitizer_slowdown, .when_posted = a});
    for (const char* model : {screen_models[1], screen_models[2]})
        m_server.answer_post(screen_chat_path,
                             {.chunks = {router_text(model, "Short."), router_end(model)}, .when_posted = model});
    open_seeded();
    click(m_g, 700, 783);
    type_text("Write a lot");
    key("Return");
    ASSERT_TRUE(eventually([&] { return m_server.posted(screen_chat_path).size() == 3; })) << m_program->output();

    // The upper part of the first column, away from the spinner at the end.
    const auto upper = [&] { return screen_region(m_g.x + 485, m_g.y + 60, 230, 330); };
    move_to(m_g, 560, 300);
    auto before = upper();
    EXPECT_TRUE(eventually([&] { return upper() != before; }, exit_limit)) << "the list does not follow the end";
    screenshot("conversation_following.png");

    // The second column, done streaming, stays at its end meanwhile.
    const auto second = [&] { return screen_region(m_g.x + 745, m_g.y + 60, 230, 560); };
    const auto second_before = second();
    run_command({"xdotool", "click", "--repeat", "15", "--delay", "20", "4"});
    // Once the wheel's steps are handled and drawn the list rests while the
    // reply goes on. A slow program may pause between steps, so a picture
    // that held still alone does not show that it is done.
    before = settled(upper, 10s);
    ASSERT_EQ(stored_text(m_threads[0], 25).find("Line 119 of a long reply."), std::string::npos)
        << "the reply ended before the list was seen at rest";
    sleep_for(1500ms);
    EXPECT_TRUE(upper() == before) << "the list moved while scrolled up";
    EXPECT_TRUE(second() == second_before) << "scrolling one column moved another";
    screenshot("conversation_scrolled_up.png");

    // Past the end, which has grown meanwhile.
    run_command({"xdotool", "click", "--repeat", "200", "--delay", "5", "5"});
    before = upper();
    EXPECT_TRUE(eventually([&] { return upper() != before; }, exit_limit)) << "the list does not follow the end again";
    EXPECT_LT(m_server.posted(screen_chat_path).size(), 4u);
    EXPECT_TRUE(eventually([&] { return stored_text(m_threads[0], 25).find("Line 119 of a long reply.") != std::string::npos; }, exit_limit));
    settle_screen();
    screenshot("conversation_followed_to_the_end.png");
}

// Edit, bookmark and delete from the action bars of the three columns.
TEST_F(ConversationScreen, EditBookmarkAndDeleteMessages)
{
    seed(1);
    open_seeded();
    // The drawer's text area and its buttons, right of the sidebar.
    constexpr int drawer_text_x = 868, drawer_text_y = 184, drawer_save_x = 1203, drawer_save_y = 277;
    constexpr int drawer_close_x = 1220, drawer_close_y = 39;

    // Edit alpha's answer: a one-text message stays plain text.
    click(m_g, bar_x(0, 2), bar_first_row);
    click(m_g, drawer_text_x, drawer_text_y);
    key("ctrl+a");
    type_text("Edited by hand");
    screenshot("conversation_edit_drawer.png");
    click(m_g, drawer_save_x, drawer_save_y);
    EXPECT_TRUE(eventually([&] { return stored_text(m_threads[0], 1) == "Edited by hand"; })) << stored_text(m_threads[0], 1);

    // The token count of beta's answer, as a tooltip.
    move_to(m_g, bar_x(1, 4), bar_first_row);
    settle_screen();
    screenshot("conversation_token_tooltip.png");

    // Bookmark beta's answer: the title bar's drawer shows its card.
    click(m_g, bar_x(1, 1), bar_first_row);
    EXPECT_TRUE(eventually([&] {
        auto messages = stored_messages(m_threads[1]);
        return messages.size() == 2 && messages[1].is_pinned.value_or(false);
    }));
    move_to(m_g, 300, 600);
    settle_screen();
    click(m_g, 1022, 23);
    settle_screen();
    screenshot("conversation_bookmarks_drawer.png");
    click(m_g, drawer_close_x, drawer_close_y);

    // Delete gamma's answer: its column keeps the question.
    click(m_g, bar_x(2, 2), bar_second_row);
    settle_screen();
    screenshot("conversation_delete_message_dialog.png");
    click(m_g, m_g.width / 2 + 136, m_g.height / 2 + 37);
    EXPECT_TRUE(eventually([&] { return stored_messages(m_threads[2]).size() == 1; }));
    settle_screen();
    screenshot("conversation_message_deleted.png");
}

// The edges between the columns along row `y` of the window, where the
// screen shows a grey line one pixel wide between white.
std::vector<int> column_edges(const Geometry& g, int y)
{
    const int from = 490, width = 1250 - from;
    const auto bytes = screen_region(g.x + from, g.y + y, width, 1);
    std::vector<int> edges;
    const auto level = [&](int i) {
        return static_cast<int>(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i) * 4 + 1]));
    };
    const int pixels = std::min(width, static_cast<int>(bytes.size() / 4));
    for (int i = 1; i + 1 < pixels; ++i)
        if (level(i) < 240 && level(i - 1) > 245 && level(i + 1) > 245)
            edges.push_back(from + i);
    return edges;
}

// The columns are drawn apart from the composer: a drag of the edge between
// two columns widens the first, and keys typed afterwards leave it there.
TEST_F(ConversationScreen, ADraggedEdgeBetweenColumnsMovesAndKeysLeaveIt)
{
    seed(1);
    open_seeded();
    screenshot("conversation_columns_before_drag.png");
    constexpr int row = 120;
    const auto before = column_edges(m_g, row);
    ASSERT_EQ(before.size(), 2u) << "two edges between three columns";

    drag(m_g, before[0], row, before[0] + 80, row);
    const auto dragged = column_edges(m_g, row);
    screenshot("conversation_columns_dragged.png");
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_NEAR(dragged[0], before[0] + 80, 6) << "the first edge follows the pointer";

    click(m_g, 700, 783);
    type_text("abc");
    EXPECT_EQ(column_edges(m_g, row), dragged) << "the keys left the columns as dragged";
}

} // namespace
} // namespace vovud_ai_chat
