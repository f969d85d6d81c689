// The real program under Xvfb with keys in the session's keyring: they are
// read at start and reach the providers, and never the program's log, not
// even when a provider refuses one.

#include <gtest/gtest.h>

#include <unistd.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window.
constexpr int keys_first_row_x = 80, keys_first_row_y = 120;
constexpr int keys_composer_x = 380, keys_composer_y = 498;

using ProgramKeys = AppWindow;

TEST_F(ProgramKeys, StoredKeysReachTheProvidersAndNeverTheLog)
{
    const fs::path data_dir = m_root / "data" / "Vovud-AI-Chat";
    const std::string openai_key = "sk-logcheck-" + std::to_string(getpid()) + "-Qx7";
    const std::string anthropic_key = "sk-ant-logcheck-" + std::to_string(getpid()) + "-Zr4";
    store_key(m_server, openai_scene(), openai_key);
    store_key(m_server, anthropic_scene(), anthropic_key);
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir, "Keys", {&openai_scene(), &anthropic_scene()});
    // One provider refuses its key: failures are where a request is most
    // likely to be written out whole.
    m_server.answer_post(openai_scene().reply_path,
                         {.status = 401,
                          .content_type = "application/json",
                          .chunks = {R"({"error":{"message":"Incorrect API key provided","type":"error"}})"}});
    const std::vector<std::string> words{"fine", "here"};
    m_server.answer_post(anthropic_scene().reply_path, {.chunks = reply_chunks(anthropic_scene(), words)});

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    ASSERT_TRUE(m_server.wait_for("/ollama/api/tags", exit_limit)) << program->output();
    settle_screen(10s);
    // Opening the conversation runs the composer's entrance motion: on a busy
    // machine the screen may take long to rest before the composer is clicked.
    click(g, keys_first_row_x, keys_first_row_y, 1, 3s);
    click(g, keys_composer_x, keys_composer_y);
    type_text("Use the keys");
    key("Return");

    ASSERT_TRUE(eventually([&] { return program->output().find("reply failed: ") != std::string::npos; }, 30s))
        << program->output();
    ASSERT_TRUE(eventually([&] {
        auto stored = stored_messages(data_dir, id);
        return stored && stored->size() == 4 && stored->back().text.value_or("") == joined_words(words, 2);
    }, 30s)) << program->output();
    // The keys were read from the keyring and sent.
    EXPECT_EQ(m_server.authorization(openai_scene().reply_path), "Bearer " + openai_key);
    EXPECT_EQ(m_server.header(anthropic_scene().reply_path, "x-api-key"), anthropic_key);

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    const std::string log = program->output();
    EXPECT_NE(log.find("Incorrect API key provided"), std::string::npos) << log;
    // Neither whole nor without its well-known prefix.
    for (const auto& secret : {openai_key, anthropic_key})
        EXPECT_EQ(log.find(secret.substr(secret.find("logcheck"))), std::string::npos) << log;
}

} // namespace
} // namespace vovud_ai_chat
