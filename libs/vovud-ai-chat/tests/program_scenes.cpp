#include "program_scenes.hpp"

#include <unistd.h>

#include <span>

#include <nlohmann/json.hpp>

#include "ai/content.hpp"
#include "rizu-linux/credentials.hpp"
#include "vovud-ai-chat/app_state/app_config_state.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat::program_test {

namespace {

using nlohmann::json;

std::string sse(const std::string& event, const json& data)
{
    return "event: " + event + "\ndata: " + data.dump() + "\n\n";
}

// The response record of the opening and closing events, as the provider
// sends it.
std::string openai_response(const std::string& status)
{
    return R"({"created_at":1741476542,"id":"resp_scene","metadata":{},"model":"gpt-4o-mini","output":[],)"
           R"("parallel_tool_calls":true,"reasoning":{"effort":null,"summary":null},"status":")" +
           status +
           R"(","temperature":1.0,"text":{"format":{"type":"text"}},"tool_choice":"auto","tools":[],"top_p":1.0,)"
           R"("truncation":"disabled","store":true,"object":"response","error":null})";
}

std::string openai_open()
{
    return "event: response.created\ndata: {\"type\":\"response.created\",\"sequence_number\":0,\"response\":" +
           openai_response("in_progress") + "}\n\n";
}

std::string openai_word(const std::string& text)
{
    return sse("response.output_text.delta", {{"type", "response.output_text.delta"},
                                              {"item_id", "msg_1"},
                                              {"output_index", 0},
                                              {"content_index", 0},
                                              {"delta", text},
                                              {"sequence_number", 1}});
}

std::string openai_close()
{
    return "event: response.completed\ndata: {\"type\":\"response.completed\",\"sequence_number\":2,\"response\":" +
           openai_response("completed") + "}\n\n";
}

std::string anthropic_open()
{
    return sse("message_start", {{"type", "message_start"},
                                 {"message",
                                  {{"id", "msg_scene"},
                                   {"type", "message"},
                                   {"role", "assistant"},
                                   {"model", "claude-haiku-4-5"},
                                   {"content", json::array()},
                                   {"stop_reason", nullptr},
                                   {"usage", {{"input_tokens", 5}, {"output_tokens", 1}}}}}}) +
           sse("content_block_start",
               {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
}

std::string anthropic_word(const std::string& text)
{
    return sse("content_block_delta",
               {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}});
}

std::string anthropic_close()
{
    return sse("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}}) +
           sse("message_stop", {{"type", "message_stop"}});
}

std::string ollama_line(const std::string& text, bool done)
{
    return json{{"model", "llama3.2:latest"}, {"created_at", "2025-01-01T00:00:00Z"}, {"response", text}, {"done", done}}
               .dump() +
           "\n";
}

} // namespace

const SceneProvider& openai_scene()
{
    static const SceneProvider p{"open-ai", "gpt-4o-mini", "/open-ai/v1/responses"};
    return p;
}

const SceneProvider& anthropic_scene()
{
    static const SceneProvider p{"anthropic", "claude-haiku-4-5", "/anthropic/v1/messages"};
    return p;
}

const SceneProvider& ollama_scene()
{
    static const SceneProvider p{"ollama", "llama3.2:latest", "/ollama/api/generate"};
    return p;
}

std::vector<std::string> reply_chunks(const SceneProvider& provider, const std::vector<std::string>& words,
                                      std::optional<std::size_t> stall_after)
{
    std::vector<std::string> chunks;
    const bool openai = &provider == &openai_scene();
    const bool anthropic = &provider == &anthropic_scene();
    if (openai)
        chunks.push_back(openai_open());
    else if (anthropic)
        chunks.push_back(anthropic_open());
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (stall_after && i == *stall_after) {
            chunks.emplace_back();
            return chunks;
        }
        const std::string text = words[i] + " ";
        chunks.push_back(openai ? openai_word(text) : anthropic ? anthropic_word(text) : ollama_line(text, false));
    }
    if (stall_after && *stall_after >= words.size()) {
        chunks.emplace_back();
        return chunks;
    }
    chunks.push_back(openai ? openai_close() : anthropic ? anthropic_close() : ollama_line("", true));
    return chunks;
}

std::string joined_words(const std::vector<std::string>& words, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count && i < words.size(); ++i)
        out += words[i] + " ";
    return out;
}

std::vector<std::string> numbered_words(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> words;
    for (std::size_t i = 1; i <= count; ++i)
        words.push_back(prefix + std::to_string(i));
    return words;
}

void store_key(const ModelServer& server, const SceneProvider& provider, const std::string& key)
{
    ASSERT_TRUE(rizu_linux::write_credentials(server.base() + "/" + provider.id + "#Vovud-ai-chat", "Bearer",
                                              std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())));
}

void write_config(const fs::path& config_file, const ModelServer& server, bool dark)
{
    fs::create_directories(config_file.parent_path());
    app::AppConfigState config;
    config.file = config_file;
    config.ollama_api_url = rizu::SharedString(server.base() + "/ollama");
    if (dark)
        config.app_theme_mode = xstd::AppThemeMode::Dark;
    ASSERT_TRUE(config.save());
}

void set_up_scene_providers(ModelServer& server, const fs::path& config_file, const std::string& tag, bool dark)
{
    store_key(server, openai_scene(), "sk-" + tag + "-" + std::to_string(getpid()));
    store_key(server, anthropic_scene(), "sk-ant-" + tag + "-" + std::to_string(getpid()));
    write_config(config_file, server, dark);
    server.answer_get("/ollama/api/tags",
                      R"({"models":[{"name":"llama3.2:latest","model":"llama3.2:latest","modified_at":"2025-01-01T00:00:00Z",)"
                      R"("size":1,"digest":"x","details":{"format":"gguf","family":"llama"}}]})");
}

std::int64_t seed_conversation(const fs::path& data_dir, const std::string& name,
                               const std::vector<const SceneProvider*>& threads)
{
    auto pool = xdb::open_main_db(data_dir);
    EXPECT_TRUE(pool) << (pool ? "" : pool.error().to_string());
    if (!pool)
        return 0;
    auto connection = pool->acquire();
    EXPECT_TRUE(connection);
    if (!connection)
        return 0;
    ::xdb::Connection& c = **connection;
    auto id = xdb::conversation::create_conversation(c, threads.front()->id, false, false);
    EXPECT_TRUE(id);
    if (!id)
        return 0;
    EXPECT_TRUE(xdb::conversation::update_conversation_name(c, *id, name));
    for (const auto* p : threads) {
        xmodels::TransientThread settings{.provider_id = rizu::SharedString(p->id), .model_id = rizu::SharedString(p->model)};
        EXPECT_TRUE(xdb::thread::create_thread(c, *id, settings));
    }
    return *id;
}

xstd::Result<std::vector<StoredMessage>> stored_messages(const fs::path& data_dir, std::int64_t conversation_id)
{
    auto pool = XSTD_TRY(xdb::open_main_db(data_dir));
    auto threads = XSTD_TRY(xdb::thread::read_conversation_threads_messages(pool, conversation_id));
    std::vector<StoredMessage> out;
    for (const auto& t : threads) {
        for (const auto& m : t.messages) {
            StoredMessage stored{.thread_id = t.thread.id, .assistant = m.role == xmodels::Role::Assistant};
            if (m.content)
                stored.text = std::string(ai::join_text_parts(*m.content).view());
            if (m.failure)
                stored.failure = std::string(m.failure->view());
            out.push_back(std::move(stored));
        }
    }
    pool.close();
    return out;
}

std::optional<StoredConversation> stored_conversation(const fs::path& data_dir, std::int64_t conversation_id)
{
    auto pool = xdb::open_main_db(data_dir);
    if (!pool)
        return std::nullopt;
    auto previews = xdb::conversation::read_conversation_previews(*pool);
    pool->close();
    if (!previews)
        return std::nullopt;
    for (const auto& p : *previews)
        if (p.id == conversation_id) {
            StoredConversation out{.starred = p.is_pinned.value_or(false)};
            if (p.name)
                out.name = std::string(p.name->view());
            return out;
        }
    return std::nullopt;
}

std::optional<std::vector<std::optional<std::int64_t>>> stored_context_limits(const fs::path& data_dir,
                                                                              std::int64_t conversation_id)
{
    auto pool = xdb::open_main_db(data_dir);
    if (!pool)
        return std::nullopt;
    auto threads = xdb::thread::read_conversation_threads(*pool, conversation_id);
    pool->close();
    if (!threads)
        return std::nullopt;
    std::vector<std::optional<std::int64_t>> out;
    for (const auto& t : *threads)
        out.push_back(t.settings.message_context_limit);
    return out;
}

std::string integrity_check(const fs::path& database_file)
{
    ::xdb::ConnectOptions options;
    options.filename = database_file.string();
    auto connection = ::xdb::Connection::open(options);
    if (!connection)
        return connection.error().to_string();
    auto stmt = connection->prepare("PRAGMA integrity_check");
    if (!stmt)
        return stmt.error().to_string();
    auto row = stmt->step();
    if (!row || !*row)
        return "no answer";
    return stmt->text(0);
}

} // namespace vovud_ai_chat::program_test
