// The real program under Xvfb when things go wrong: a provider that fails or
// falls silent mid-reply, a kill while replies stream, and a broken settings
// file or database at start.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "program_fixture.hpp"
#include "program_scenes.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window.
constexpr int first_row_x = 80, first_row_y = 120;
constexpr int composer_x = 380, composer_y = 498;

std::string file_text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProgramFaults : public AppWindow {
protected:
    fs::path data_dir() const { return m_root / "data" / "Vovud-AI-Chat"; }

    // Keys, the local server's address and its model list, as a user would
    // have set them up.
    void set_up_providers(bool dark = false) { set_up_scene_providers(m_server, config_file(), "faults", dark); }

    // Fails the test, rather than indexing nothing, when the window is gone.
    void close_main_window()
    {
        const auto ids = find_windows();
        ASSERT_FALSE(ids.empty());
        send_close(ids[0]);
    }

    void send(const Geometry& g, int x, int y, const std::string& text)
    {
        click(g, x, y);
        type_text(text);
        key("Return");
    }

    static std::size_t count_of(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

// Each failure ends the reply with a message in the log and a toast, marks
// the reply as failed and keeps what had arrived; the next send still works.
TEST_F(ProgramFaults, AFailingProviderGivesAClearErrorAndKeepsTheReceivedText)
{
    set_up_providers();
    const auto id = seed_conversation(data_dir(), "Faults", {&openai_scene()});
    auto program = start({"VOVUD_TEST_STREAM_IDLE_MS=3000"});
    const auto g = open_first_conversation(*program);
    const auto path = openai_scene().reply_path;
    const auto words = numbered_words("part", 4);

    struct Case {
        std::string name;
        ModelServer::Reply reply;
        std::string shown;
        std::string kept;
    };
    auto status = [](int code, const std::string& message) {
        return ModelServer::Reply{.status = code,
                                  .content_type = "application/json",
                                  .chunks = {R"({"error":{"message":")" + message + R"(","type":"error"}})"}};
    };
    auto cut = ModelServer::Reply{.chunks = reply_chunks(openai_scene(), words), .cut = true};
    cut.chunks.pop_back();
    const std::vector<Case> cases{
        {"cut", cut, "Unexpected error: Request error, ", joined_words(words, 4)},
        {"401", status(401, "Incorrect API key provided"), "Incorrect API key provided", ""},
        {"429", status(429, "Rate limit reached for requests"), "Rate limit reached for requests", ""},
        {"500", status(500, "The server had an error while processing your request"),
         "The server had an error while processing your request", ""},
        {"stall", {.chunks = reply_chunks(openai_scene(), words, 2)}, "Unexpected error: Request error, operation timed out",
         joined_words(words, 2)},
    };
    const auto danger = rgb_of(theme::Theme::create({}).danger_scale().solid.step(11));
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.answer_post(path, c.reply);
        send(g, composer_x, composer_y, "Case " + c.name);
        ++sent;
        ASSERT_TRUE(eventually([&] { return count_of(program->output(), "reply failed: ") == sent; }, 20s))
            << program->output();
        const auto output = program->output();
        const auto line = output.substr(output.rfind("reply failed: "));
        EXPECT_NE(line.substr(0, line.find('\n')).find(c.shown), std::string::npos) << line;
        settle_screen();
        screenshot("fault_" + c.name + ".png");
        // The failed reply's mark, in the danger colour, sits left above its
        // action bar, the last row above the composer.
        EXPECT_TRUE(eventually([&] { return region_has(g.x + 320, g.y + 280, 60, 70, danger); }, 10s));

        auto stored = stored_messages(data_dir(), id);
        ASSERT_TRUE(stored) << stored.error().to_string();
        ASSERT_EQ(stored->size(), 2 * sent);
        EXPECT_EQ(stored->back().text.value_or(""), c.kept);
    }
    close_main_window();
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// Killed while three replies stream: the database opens again, holds every
// word that had arrived and no half-written row, and the program shows them.
TEST_F(ProgramFaults, AKillWhileThreeRepliesStreamLosesNothingReceived)
{
    set_up_providers();
    const std::vector<const SceneProvider*> providers{&openai_scene(), &anthropic_scene(), &ollama_scene()};
    const auto id = seed_conversation(data_dir(), "Killed", providers);
    std::vector<std::vector<std::string>> words;
    for (const auto* p : providers) {
        words.push_back(numbered_words(p->id.substr(0, 3), 12));
        m_server.answer_post(p->reply_path, {.chunks = reply_chunks(*p, words.back(), 6)});
    }
    auto program = start();
    const auto g = open_first_conversation(*program);
    screenshot("kill_opened.png");
    send(g, composer_x, composer_y, "Three at once");
    auto arrived = [&] {
        auto stored = stored_messages(data_dir(), id);
        if (!stored || stored->size() != 6)
            return false;
        for (std::size_t t = 0; t < 3; ++t)
            if ((*stored)[2 * t + 1].text.value_or("") != joined_words(words[t], 6))
                return false;
        return true;
    };
    ASSERT_TRUE(eventually(arrived, 20s)) << program->output();
    screenshot("kill_streaming.png");
    ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
    EXPECT_EQ(program->wait_exit(exit_limit), -1);
    m_server.release_stalls();

    EXPECT_EQ(integrity_check(database_file()), "ok");
    auto stored = stored_messages(data_dir(), id);
    ASSERT_TRUE(stored) << stored.error().to_string();
    ASSERT_EQ(stored->size(), 6u);
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_FALSE((*stored)[2 * t].assistant);
        EXPECT_EQ((*stored)[2 * t].text.value_or(""), "Three at once");
        EXPECT_TRUE((*stored)[2 * t + 1].assistant);
        EXPECT_EQ((*stored)[2 * t + 1].text.value_or(""), joined_words(words[t], 6));
    }

    auto again = start();
    open_first_conversation(*again);
    settle_screen();
    screenshot("kill_restarted.png");
    // Cut by the kill, the replies read back failed: they say they were cut,
    // as a reply a network failure stopped says why.
    stored = stored_messages(data_dir(), id);
    ASSERT_TRUE(stored) << stored.error().to_string();
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_FALSE((*stored)[2 * t].failure);
        EXPECT_EQ((*stored)[2 * t + 1].failure.value_or(""), xdb::message::cut_reply_failure);
    }
    close_main_window();
    EXPECT_EQ(again->wait_exit(exit_limit), 0) << again->output();
}

// Killed in a reply long enough to be saved many times as it grows: the
// reply reads back whole up to the last save, before and after the restart,
// and the restart writes the text saved by appends into the row itself.
TEST_F(ProgramFaults, AReplyKilledMidStreamReopensWithAllItsSavedText)
{
    set_up_providers();
    const auto id = seed_conversation(data_dir(), "Long", {&openai_scene()});
    const auto words = numbered_words("long", 120);
    // About 1.8 s of chunks before the stall: several saves, 250 ms apart.
    m_server.answer_post(openai_scene().reply_path,
                         {.chunks = reply_chunks(openai_scene(), words, 90), .gap = std::chrono::milliseconds(20)});
    auto program = start();
    const auto g = open_first_conversation(*program);
    send(g, composer_x, composer_y, "Tell me more");
    const std::string saved = joined_words(words, 90);
    auto stored_reply = [&]() -> std::string {
        auto stored = stored_messages(data_dir(), id);
        return stored && stored->size() == 2 ? stored->back().text.value_or("") : "";
    };
    ASSERT_TRUE(eventually([&] { return stored_reply() == saved; }, 20s)) << program->output();
    auto raw_db = [&](const std::string& sql) -> std::string {
        auto pool = xdb::open_main_db(data_dir());
        if (!pool)
            return pool.error().to_string();
        auto c = pool->acquire();
        if (!c)
            return c.error().to_string();
        auto stmt = (*c)->prepare(sql);
        if (!stmt || !stmt->bind_all(id))
            return "bad query";
        auto row = stmt->step();
        return row && *row ? stmt->text(0) : "no row";
    };
    const std::string tails_sql =
        R"(SELECT count(*) FROM "reply_text_tails" JOIN "messages" ON "messages"."id" = "reply_text_tails"."message_id" JOIN "threads" ON "threads"."id" = "messages"."thread_id" WHERE "threads"."conversation_id" = ?)";
    const std::string content_sql =
        R"(SELECT "messages"."content" FROM "messages" JOIN "threads" ON "threads"."id" = "messages"."thread_id" WHERE "threads"."conversation_id" = ? ORDER BY "messages"."id" DESC LIMIT 1)";
    // The saves after the first appended to the reply.
    EXPECT_NE(raw_db(tails_sql), "0");
    ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
    EXPECT_EQ(program->wait_exit(exit_limit), -1);
    m_server.release_stalls();

    EXPECT_EQ(integrity_check(database_file()), "ok");
    EXPECT_EQ(stored_reply(), saved);

    auto again = start();
    open_first_conversation(*again);
    settle_screen();
    screenshot("kill_long_restarted.png");
    EXPECT_EQ(raw_db(tails_sql), "0");
    EXPECT_EQ(raw_db(content_sql), xdb::serialize_content(ai::Content::text(saved)).value());
    EXPECT_EQ(stored_reply(), saved);
    close_main_window();
    EXPECT_EQ(again->wait_exit(exit_limit), 0) << again->output();
}

TEST_F(ProgramFaults, ABrokenSettingsFileStartsWithDefaultsAndKeepsTheConversations)
{
    const auto id = seed_conversation(data_dir(), "Still here", {&openai_scene()});
    fs::create_directories(config_file().parent_path());
    const std::string broken = R"({"app_theme_mode":"DARK","ai_chat_sidebar_width":)";
    std::ofstream(config_file(), std::ios::binary) << broken;

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    EXPECT_TRUE(program->wait_for_output("could not be read", 10s)) << program->output();
    const auto g = geometry(ids[0]);
    // Light, the default, and the stored conversation in the sidebar.
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, theme_background(false)), theme_background(false));
    settle_screen();
    screenshot("broken_settings.png");
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();

    EXPECT_EQ(file_text(config_file().string() + ".corrupt"), broken);
    auto stored = stored_messages(data_dir(), id);
    EXPECT_TRUE(stored) << stored.error().to_string();
}

TEST_F(ProgramFaults, ABrokenDatabaseFileIsReportedAndLeftAsItIsWithTheSettings)
{
    set_up_providers(true);
    fs::create_directories(database_file().parent_path());
    std::string garbage;
    for (int i = 0; i < 512; ++i)
        garbage += "not a database ";
    std::ofstream(database_file(), std::ios::binary) << garbage;

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    EXPECT_TRUE(program->wait_for_output("The chat database is not usable", 20s)) << program->output();
    const auto g = geometry(ids[0]);
    // The settings still hold: dark.
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, theme_background(true)), theme_background(true));
    settle_screen();
    screenshot("broken_database_file.png");
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();

    EXPECT_EQ(file_text(database_file()), garbage);
    EXPECT_NE(config_text().find(R"("app_theme_mode":"DARK")"), std::string::npos) << config_text();
}

} // namespace
} // namespace vovud_ai_chat
