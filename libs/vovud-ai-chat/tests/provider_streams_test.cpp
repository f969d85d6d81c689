/*
 * Replays recorded provider replies over the loopback server and checks what the engine shows,
 * stores and raises as toasts. SetUp gives each request path a script holding its whole recording,
 * points each provider at the server and lists its model; a test may then swap a script before it
 * sends or regenerates. The shared handler picks the script by request path and sends it whole, or
 * holds back the tail until the gate opens. Tests wait until the shown message and its database
 * row agree before they compare, because a reply shows its end before its last write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ai/provider/catalogue.hpp"
#include "engine_fixture.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/providers/default_provider_gateway.hpp"

// The engine against the real provider clients and decoders: the loopback
// server replays each provider's recorded streams.
namespace vovud_ai_chat {
namespace {

namespace conversation = xerod::conversation;
using ai::provider::ProviderKind;
using rizu::App;
using rizu::SharedString;
using xmodels::AIChatWindowState;
using testing::text_of;
using xmodels::AsyncStatus;

// Reads the file byte for byte, so the decoders get the recording's own line ends and UTF-8. A
// file that cannot be opened gives an empty string.
std::string fixture(const std::string& name)
{
    // Three steps up, then down into the neighbouring library: a base of libs/x/tests/fixtures
    // becomes libs, then libs/ai/tests/fixtures.
    auto dir = std::filesystem::path(VOVUD_TEST_FIXTURES).parent_path().parent_path().parent_path() / "ai" / "tests" /
               "fixtures";
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The events of `body` before the one holding `marker`.
std::string events_before(const std::string& body, const std::string& marker)
{
    auto at = body.find(marker);
    // Searches backwards from the marker for the blank line that closes the previous event. In
    // "a\n\nb\n\nc" with marker "c", the marker is at 6 and the cut at 4, so the result is
    // "a\n\nb\n\n". The two added characters keep the separator, without which the last event
    // would be incomplete. A marker in the first event gives an empty string.
    auto cut = body.rfind("\n\n", at);
    return body.substr(0, cut == std::string::npos ? 0 : cut + 2);
}

// The line of `body` that starts with `marker`, as one event.
std::string line_from(const std::string& body, const std::string& marker)
{
    auto at = body.find(marker);
    // The added blank line ends the event, whatever followed the line in its recording. The marker
    // has to occur in the body: substr throws std::out_of_range otherwise.
    return body.substr(at, body.find('\n', at) - at) + "\n\n";
}

std::string first_event(const std::string& body)
{
    // The body has to contain a blank line; the cut keeps it, so the event arrives complete.
    return body.substr(0, body.find("\n\n") + 2);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: "a" to "aa" ends after one pass.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct Kind {
    ProviderKind kind;
    // Serves as both id and display name of the listed model, and open() finds the provider by it,
    // so it has to be unique among the kinds.
    std::string model;
    // The path the real client has to request; anything else gets a 404. Google AI's path contains
    // the model name, so the two change together.
    std::string path;
    std::string fixture;
};

// Tests pick rows by index: the stop test uses row 0 and the failed regenerations use rows 0 to 3.
// Reordering the rows would silently pair a provider with another one's recording.
const Kind kinds[] = {
    {ProviderKind::OpenAI, "gpt-4o", "/v1/responses", "responses_text_reply.sse"},
    {ProviderKind::Anthropic, "claude-opus-4-6", "/v1/messages", "anthropic_text_reply.sse"},
    {ProviderKind::OpenRouter, "openai/gpt-4o", "/api/v1/chat/completions", "open_router_text_reply.sse"},
    {ProviderKind::XAI, "Grok3Mini", "/v1/chat/completions", "chat_completions_text_reply.sse"},
    {ProviderKind::GoogleAI, "gemini-2.5-flash-image", "/v1beta/models/gemini-2.5-flash-image:streamGenerateContent",
     "gemini_text_and_image.sse"},
    {ProviderKind::Ollama, "llama3.2", "/api/generate", "ollama_generate_reply.ndjson"},
};

class ProviderStreams : public testing::EngineTest {
protected:
    // What the server answers on one path: `head` at once, then `tail` once
    // the gate opens when `held`.
    struct Script {
        std::string head;
        std::string tail;
        // When false, head and tail go out as one body and the gate is not touched.
        bool held = false;
    };

    void SetUp() override
    {
        EngineTest::SetUp();
        auto client = std::make_shared<default_http_client::DefaultHttpClient>();
        std::vector<ProviderModel> models;
        for (const auto& k : kinds) {
            auto provider = ai::provider::Provider::from_catalogue(*ai::provider::catalogue_provider(k.kind), client);
            auto base = m_server.url("");
            // Ollama's base URL is the one that ends in a slash; its request still has to arrive
            // at /api/generate to find its script.
            provider.set_api_url(SharedString(k.kind == ProviderKind::Ollama ? base + "/" : base));
            provider.set_api_key(SharedString("sk-secret-key"));
            models.push_back(ProviderModel{provider, ai::provider::LanguageModel(k.model, SharedString(k.model))});
            // The whole recording goes in the head; the tail stays empty and nothing is held.
            script(k, Script{fixture(k.fixture)});
        }
        m_app->update([&](App& app) {
            app.set_global(xai::Providers{xai::default_provider_gateway(client), client});
            std::vector<rizu::Entity<ai::provider::ProviderModel>> entries;
            for (const auto& m : models)
                entries.push_back(app.new_entity<ai::provider::ProviderModel>(
                    [&] { return ai::provider::ProviderModel{m.model, m.provider}; }));
            // open() searches this list to find the provider that belongs to a model.
            m_app_state->read(app).provider_models.update(app, [&](ai::provider::ProviderModelList& list, auto&) {
                list.entries = std::move(entries);
            });
        });
    }

    void register_handlers(httplib::Server& s) override
    {
        EngineTest::register_handlers(s);
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            // The handler copies the script under the lock and answers from the copy. A held reply
            // can then wait at the gate without blocking script(), and a script swapped in
            // meanwhile affects only later requests.
            Script script;
            {
                std::lock_guard lock(m_scripts_mutex);
                auto found = m_scripts.find(req.path);
                if (found == m_scripts.end()) {
                    res.status = 404;
                    return;
                }
                script = found->second;
            }
            const char* type = req.path == "/api/generate" ? "application/x-ndjson" : "text/event-stream";
            if (!script.held) {
                res.set_content(script.head + script.tail, type);
                return;
            }
            // The provider callback runs after this handler has returned, so it captures the
            // script by value; a reference to the local would dangle.
            res.set_chunked_content_provider(type, [this, script](std::size_t, httplib::DataSink& sink) {
                sink.write(script.head.data(), script.head.size());
                // Returning false aborts the response, so the client sees a broken stream and not
                // a proper end.
                if (!m_gate.wait_one())
                    return false;
                sink.write(script.tail.data(), script.tail.size());
                // Ends the chunked body; the client takes the reply as complete only after this.
                sink.done();
                return true;
            });
        };
        for (const auto& k : kinds)
            s.Post(k.path, answer);
    }

    void script(const Kind& k, Script s)
    {
        // Replaces the path's earlier script. The test's thread writes here while server threads
        // read.
        std::lock_guard lock(m_scripts_mutex);
        m_scripts[k.path] = std::move(s);
    }

    // A conversation of one thread on the kind's provider and model.
    rizu::Entity<xmodels::Thread> open(const Kind& k)
    {
        open_conversation({k.model});
        auto column = threads()[0];
        auto provider_id = m_app->update([&](App& app) {
            // Matches the whole id, so "gpt-4o" does not pick up "openai/gpt-4o". A model missing
            // from the list leaves the provider id empty.
            for (const auto& entry : m_app_state->read(app).provider_models.read(app).entries)
                if (entry.read(app).model.id().view() == k.model)
                    return entry.read(app).provider.id();
            return SharedString();
        });
        m_app->update([&](App& app) {
            column.update(app, [&](xmodels::Thread& t, rizu::Context<xmodels::Thread>&) { t.provider_id = provider_id; });
        });
        return column;
    }

    // The reply ended and its last write landed: a reply shows its end
    // before that write.
    bool settled(const rizu::Entity<xmodels::Thread>& column)
    {
        return settle([&] {
            auto list = messages(column);
            // Two messages are the sent one and its reply; while the reply is awaiting, there is
            // no final state to compare.
            if (list.size() != 2 || list[1].async_status == AsyncStatus::Awaiting)
                return false;
            const auto& id = list[1].provider_message_id;
            // Compares the shown text and provider message id with the stored ones. raw() puts the
            // column's type in front, so an id reads "text:resp_7f3a" and a missing one "null:".
            return text_of(stored_content(list[1].id)) == text_of(list[1].content) &&
                   raw("messages", "provider_message_id", list[1].id) ==
                       (id ? "text:" + std::string(id->view()) : std::string("null:"));
        });
    }

    void regenerate(const rizu::Entity<xmodels::Thread>& column, std::int64_t id)
    {
        auto thread_id = m_app->update([&](App& app) { return column.read(app).id; });
        with_app([&](App& app, const AIChatWindowState&) {
            conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, id);
        });
    }

    std::mutex m_scripts_mutex;
    std::map<std::string, Script> m_scripts;
};

TEST_F(ProviderStreams, EachProvidersReplyIsShownStoredAndRegenerated)
{
    struct Expected {
        std::string text;
        std::string stored_id;
        AsyncStatus status;
        std::vector<std::string> toasts;
    };
    const std::string reply = "Grüß dich 👋";
    // Only the OpenAI recording leads to a stored message id; the other rows expect a null column.
    const std::map<ProviderKind, Expected> expected = {
        {ProviderKind::OpenAI, {reply, "text:resp_7f3a", AsyncStatus::Succeeded, {}}},
        {ProviderKind::Anthropic, {reply, "null:", AsyncStatus::Succeeded, {}}},
        {ProviderKind::OpenRouter, {reply, "null:", AsyncStatus::Succeeded, {}}},
        {ProviderKind::XAI, {reply, "null:", AsyncStatus::Succeeded, {}}},
        // The last item is a decoding error: what came before it stays.
        {ProviderKind::GoogleAI,
         {reply + "\n\nonetwo", "null:", AsyncStatus::Errored, {"Unexpected error: Invalid response format"}}},
        {ProviderKind::Ollama, {reply, "null:", AsyncStatus::Succeeded, {}}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.fixture);
        const auto& want = expected.at(k.kind);
        auto column = open(k);
        compose("Hi");
        send();
        ASSERT_TRUE(settled(column));
        auto sent = messages(column)[1];
        EXPECT_EQ(sent.async_status, want.status);
        EXPECT_EQ(text_of(sent.content), want.text);
        EXPECT_EQ(text_of(stored_content(sent.id)), want.text);
        EXPECT_EQ(raw("messages", "provider_message_id", sent.id), want.stored_id);
        EXPECT_EQ(toasts(), want.toasts);

        // The regenerated reply replaces the old one; it does not add to it.
        regenerate(column, sent.id);
        // The toast count covers both runs: two for Google AI, whose recording fails each time,
        // and zero for the others.
        ASSERT_TRUE(settle([&] { return toasts_raised() == 2 * want.toasts.size() && settled(column); }));
        auto again = messages(column)[1];
        EXPECT_EQ(again.async_status, want.status);
        EXPECT_EQ(text_of(again.content), want.text);
        EXPECT_EQ(text_of(stored_content(again.id)), want.text);
        // Ollama comes after Google AI and expects no toasts, so none may carry over into the next
        // pass.
        clear_toasts();
    }
}

TEST_F(ProviderStreams, StopKeepsWhatTheRealStreamDelivered)
{
    const auto& k = kinds[0];
    auto body = fixture(k.fixture);
    // The head stops before the event that brings " dich", so "Grüß" is the only text delivered
    // while the gate is shut.
    auto head = events_before(body, "\"delta\":\" dich");
    script(k, Script{head, body.substr(head.size()), true});
    auto column = open(k);
    compose("Hi");
    send();
    // Waits for the text in the store as well as on screen, so the stop meets a reply whose first
    // part has fully landed.
    ASSERT_TRUE(settle([&] {
        auto list = messages(column);
        return list.size() == 2 && text_of(list[1].content) == "Grüß" && text_of(stored_content(list[1].id)) == "Grüß";
    }));
    auto id = messages(column)[1].id;
    // The stop comes before the gate opens; the other way round, the rest of the reply could
    // arrive first. Opening the gate afterwards lets the server's waiting callback go on.
    stop(column, id);
    m_gate.open_one();
    expect_stopped(column, id, "Grüß");
    // The id came in the head, so stopping keeps it along with the text.
    EXPECT_EQ(messages(column)[1].provider_message_id, SharedString("resp_7f3a"));
}

// The streams open with items that carry nothing to show (an id, an empty
// text) and fail right after them.
TEST_F(ProviderStreams, ARegenerationThatFailsBeforeItsFirstTextKeepsTheOldReply)
{
    struct Case {
        // An index into kinds.
        std::size_t kind;
        std::string head;
        std::string error;
    };
    // The first case renames the id in its head to "resp_new", so an id taken over before any text
    // arrived would differ from the old "resp_7f3a". The errors come from other recordings of the
    // same wire format and are joined to the heads.
    const Case cases[] = {
        {0, replaced(events_before(fixture("responses_text_reply.sse"), "response.output_text.delta"), "resp_7f3a", "resp_new"),
         first_event(fixture("responses_error_event_without_code.sse"))},
        {1, events_before(fixture("anthropic_text_reply.sse"), "text_delta"),
         first_event(fixture("anthropic_error_without_request_id.sse"))},
        {2, events_before(fixture("open_router_text_reply.sse"), "\"content\":\"Grüß\""),
         line_from(fixture("open_router_mid_stream_error.sse"), "data: {\"error\"")},
        {3, first_event(fixture("chat_completions_text_reply.sse")),
         line_from(fixture("chat_completions_mixed_lines.sse"), "data: {\"error\"")},
    };
    for (const auto& c : cases) {
        const auto& k = kinds[c.kind];
        SCOPED_TRACE(k.fixture);
        script(k, Script{fixture(k.fixture)});
        auto column = open(k);
        compose("Hi");
        send();
        ASSERT_TRUE(settled(column));
        auto before = messages(column)[1];
        ASSERT_EQ(before.async_status, AsyncStatus::Succeeded);
        auto stored_id = raw("messages", "provider_message_id", before.id);

        script(k, Script{c.head, c.error});
        regenerate(column, before.id);
        // The old reply may already count as settled, so the toast is what shows that the
        // regeneration has failed.
        ASSERT_TRUE(settle([&] { return !toasts().empty() && settled(column); }));
        drain();
        auto after = messages(column)[1];
        // The status reports the failed attempt, while text and id, shown and stored, remain those
        // of the first reply.
        EXPECT_EQ(after.async_status, AsyncStatus::Errored);
        EXPECT_EQ(text_of(after.content), "Grüß dich 👋");
        EXPECT_EQ(after.provider_message_id, before.provider_message_id);
        EXPECT_EQ(text_of(stored_content(after.id)), "Grüß dich 👋");
        EXPECT_EQ(raw("messages", "provider_message_id", after.id), stored_id);
        EXPECT_EQ(toasts().size(), 1u);
        clear_toasts();
    }
}

} // namespace
} // namespace vovud_ai_chat
