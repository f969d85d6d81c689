/*
 * Runs the chat engine against a real HTTP client and a loopback server in the test process, with
 * a scripted reply for each model id. A request goes from the engine to LoopbackGateway, which
 * posts it to a path named after the model, and LineItems turns the streamed body back into
 * provider responses. Handlers run on the server's threads and share the recorded requests and the
 * gate with the test, both under locks. The test thread has to drive the app's dispatcher itself,
 * through settle or drain, before results show up. A usual test opens a conversation, composes,
 * sends, settles and then compares the window state with the store.
 */
#pragma once

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "../../default-http-client/tests/test_server.hpp"
#include "../src/providers/files.hpp"
#include "composer_input.hpp"
#include "default-http-client/default_http_client.hpp"
#include "engine_files.hpp"
#include "rizu-test/test_platform.hpp"
#include "rizu-test/test_text_system.hpp"
#include "store/main_db_cell.hpp"
#include "store_fixture.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/message_task_manager.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/providers/provider_gateway.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xruntime/spawn_runtime.hpp"
#include "xstd/encoding.hpp"
#include "xstd/uuid.hpp"

namespace vovud_ai_chat::testing {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The items of a reply body of "data: {json}" lines: {"id", "text",
// "image_base64", "image_url", "error"}.
class LineItems final : public xai::ReplyItems {
public:
    explicit LineItems(http_client::HttpBody body) : m_body(std::move(body)) {}

    // The coroutine keeps a bare pointer to this object, so the object must outlive the returned
    // task.
    rizu::Task<std::optional<xstd::Result<ai::ProviderResponse>>> next() override { return next_of(this); }
    std::size_t records_skipped() const override { return m_skipped; }

    // An error field wins over all others. With an image present the content becomes a list of
    // parts and the text goes last: text "look" with image_base64 gives the file, then "look".
    // Text alone gives plain text content, and a record with just an id leaves the content unset.
    static xstd::Result<ai::ProviderResponse> item(const json& j)
    {
        if (j.contains("error"))
            return xstd::err(j["error"].get<std::string>());
        ai::ProviderResponse r;
        if (j.contains("id"))
            r.provider_message_id = rizu::SharedString(j["id"].get<std::string>());
        std::vector<ai::Part> parts;
        if (j.contains("image_base64"))
            parts.emplace_back(ai::Base64File{rizu::SharedString(j["image_base64"].get<std::string>())});
        if (j.contains("image_url"))
            parts.emplace_back(ai::RemoteFile{rizu::SharedString(j["image_url"].get<std::string>())});
        if (!parts.empty()) {
            if (j.contains("text"))
                parts.emplace_back(ai::TextPart{rizu::SharedString(j["text"].get<std::string>())});
            r.content = ai::Content(std::move(parts));
        } else if (j.contains("text")) {
            r.content = ai::Content(rizu::SharedString(j["text"].get<std::string>()));
        }
        return r;
    }

private:
    static rizu::Task<std::optional<xstd::Result<ai::ProviderResponse>>> next_of(LineItems* self)
    {
        // Parsed items are handed out before the body is read again, so one read that brings
        // several records serves several calls.
        while (self->m_ready.empty() && !self->m_ended) {
            std::array<std::uint8_t, 4096> buffer{};
            auto awaited_1 = self->m_body.read(buffer);
            auto n = co_await awaited_1;
            // A failed read ends the reply in the same way as the end of the body; the items
            // already parsed are still given out.
            if (!n || *n == 0) {
                self->m_ended = true;
                break;
            }
            self->m_pending.append(reinterpret_cast<const char*>(buffer.data()), *n);
            // A read can end in the middle of a line. Complete lines are taken off the front and
            // the rest waits in m_pending for the next read, so a record split over two reads is
            // parsed once, whole. A last line without a newline is not parsed.
            for (auto end = self->m_pending.find('\n'); end != std::string::npos; end = self->m_pending.find('\n')) {
                auto line = self->m_pending.substr(0, end);
                self->m_pending.erase(0, end + 1);
                // Also drops the blank lines that separate records.
                if (!line.starts_with("data: "))
                    continue;
                // A line that is no record is left out, as the providers' readers do.
                auto record = json::parse(line.substr(6), nullptr, false);
                // With false as the last argument, parse returns a discarded value for bad input
                // instead of throwing.
                if (record.is_discarded())
                    ++self->m_skipped;
                else
                    self->m_ready.push_back(item(record));
            }
        }
        // Reached with nothing ready only once the body has ended. As m_ended stays set, further
        // calls give nullopt again without reading.
        if (self->m_ready.empty())
            co_return std::nullopt;
        auto out = std::move(self->m_ready.front());
        self->m_ready.pop_front();
        co_return out;
    }

    http_client::HttpBody m_body;
    std::string m_pending;
    std::deque<xstd::Result<ai::ProviderResponse>> m_ready;
    bool m_ended = false;
    std::size_t m_skipped = 0;
};

// The marker lets a test tell missing content from an empty text.
inline std::string text_of(const std::optional<ai::Content>& content)
{
    return content ? std::string(ai::join_text_parts(*content).view()) : std::string("<none>");
}

// Flattens a request into the JSON that the handlers read and the tests inspect. A message that is
// not from the user is taken as the assistant's, and std::get throws if it is neither.
inline json request_json(const xai::LanguageRequest& request)
{
    json messages = json::array();
    for (const auto& m : request.messages) {
        const bool user = std::holds_alternative<ai::UserMessage>(m);
        const auto& content = user ? std::get<ai::UserMessage>(m).content : std::get<ai::AssistantMessage>(m).content;
        json parts = json::array();
        // Plain text becomes a list of one part, so a reader can use parts[0] for either form of
        // content. In a real list, a part that is neither text nor base64 is left out.
        if (content.is_text())
            parts.push_back({{"text", std::string(content.as_text()->view())}});
        else
            for (const auto& p : *content.as_parts()) {
                if (auto t = p.text())
                    parts.push_back({{"text", std::string(t->view())}});
                else if (const auto* b = std::get_if<ai::Base64File>(&p))
                    parts.push_back({{"base64", std::string(b->base64.view())}});
            }
        json entry = {{"role", user ? "user" : "assistant"}, {"parts", parts}};
        // Optional fields are written only when set, so a test can check that one was not sent by
        // its absence.
        if (!user && std::get<ai::AssistantMessage>(m).provider_message_id)
            entry["provider_message_id"] = std::string(std::get<ai::AssistantMessage>(m).provider_message_id->view());
        messages.push_back(entry);
    }
    json out = {{"model", std::string(request.model_id.view())}, {"messages", messages}};
    if (request.reasoning_effort)
        out["reasoning_effort"] = std::string(xmodels::to_string(*request.reasoning_effort));
    if (request.top_k)
        out["top_k"] = *request.top_k;
    return out;
}

// A provider that speaks to the loopback server: POST /chat/<model> answers
// with a stream of item lines, POST /image/<model> with one item, GET /search
// with one address per line.
class LoopbackGateway final : public xai::ProviderGateway {
public:
    LoopbackGateway(std::shared_ptr<http_client::HttpClient> client, std::string base)
        : m_client(std::move(client)), m_base(std::move(base))
    {
    }

    // The provider is ignored; the model id alone picks the route, and so the scripted reply.
    rizu::Task<xstd::Result<std::unique_ptr<xai::ReplyItems>>> stream_language_request(
        ai::provider::Provider, xai::LanguageRequest request) override
    {
        // The static coroutine takes its client and strings by value, so the task does not depend
        // on this gateway staying alive.
        return open(m_client, m_base + "/chat/" + std::string(request.model_id.view()), request_json(request).dump());
    }
    rizu::Task<xstd::Result<ai::ProviderResponse>> image_request(ai::provider::Provider,
                                                                 xai::ImageRequest request) override
    {
        json body = {{"content", std::string(ai::join_text_parts(request.content).view())},
                     {"size", std::string(request.size.view())}};
        return image(m_client, m_base + "/image/" + std::string(request.model_id.view()), body.dump());
    }
    // Neither the provider nor the query reaches the server, so each search gets the same answer.
    rizu::Task<xstd::Result<std::vector<rizu::SharedString>>> web_search(ai::provider::Provider,
                                                                       rizu::SharedString) override
    {
        return search(m_client, m_base + "/search");
    }

private:
    static rizu::Task<xstd::Result<std::unique_ptr<xai::ReplyItems>>> open(
        std::shared_ptr<http_client::HttpClient> client, std::string url, std::string body)
    {
        auto awaited_2 = client->post_json(url, http_client::HttpBody(body));
        auto response = co_await awaited_2;
        if (!response)
            co_return std::unexpected(response.error());
        // Checked before any item is read, so a refused request fails as a whole: the broken model
        // gives "Provider error, status 500" and no reply items.
        if (response->status >= 400)
            co_return xstd::errf("Provider error, status {}", response->status);
        // The body is passed on unread. Items are parsed as the engine asks for them, which lets a
        // gated reply arrive piece by piece.
        co_return std::make_unique<LineItems>(std::move(response->body));
    }
    static rizu::Task<xstd::Result<ai::ProviderResponse>> image(std::shared_ptr<http_client::HttpClient> client,
                                                                std::string url, std::string body)
    {
        auto awaited_3 = client->post_json(url, http_client::HttpBody(body));
        auto response = co_await awaited_3;
        if (!response)
            co_return std::unexpected(response.error());
        // The body is read before the status is checked because an error message quotes it: the
        // bad-painter model gives "Image error: content policy".
        auto awaited_4 = http_client::read_to_string(std::move(response->body));
        auto text = co_await awaited_4;
        if (!text)
            co_return std::unexpected(text.error());
        if (response->status >= 400)
            co_return xstd::errf("Image error: {}", *text);
        // Unlike the line reader, this parse throws on malformed JSON, so an image handler must
        // answer with a valid object.
        co_return LineItems::item(json::parse(*text));
    }
    static rizu::Task<xstd::Result<std::vector<rizu::SharedString>>> search(
        std::shared_ptr<http_client::HttpClient> client, std::string url)
    {
        auto awaited_5 = client->get(url, http_client::HttpBody(), true);
        auto response = co_await awaited_5;
        if (!response)
            co_return std::unexpected(response.error());
        auto awaited_6 = http_client::read_to_string(std::move(response->body));
        auto text = co_await awaited_6;
        std::vector<rizu::SharedString> out;
        std::size_t start = 0;
        // An address counts only if a newline follows it, so "a\nb\n" gives two and "a\nb" gives
        // one.
        for (auto end = text->find('\n'); end != std::string::npos; start = end + 1, end = text->find('\n', start))
            out.emplace_back(text->substr(start, end - start));
        co_return out;
    }

    std::shared_ptr<http_client::HttpClient> m_client;
    std::string m_base;
};

// The number of chunks the many model sends, with the words w0 to w399.
constexpr int many_chunks = 400;

// Lets a streaming handler send its chunks one at a time, as the test asks.
class Gate {
public:
    // Openings are counted, so one made before the handler waits is not lost: two calls in a row
    // let two chunks go.
    void open_one()
    {
        std::lock_guard lock(m_mutex);
        ++m_open;
        m_cv.notify_all();
    }
    // Takes one opening, or returns false when the gate is closed with none left or ten seconds
    // pass. Openings made before the close can still be taken. The limit keeps a test that forgets
    // to open the gate from holding a server thread for good.
    bool wait_one()
    {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, 10s, [&] { return m_open > 0 || m_closed; }))
            return false;
        if (m_open == 0)
            return false;
        --m_open;
        return true;
    }
    // Openings no handler has taken yet.
    int unclaimed()
    {
        // Zero means the handler has taken the openings, not that the chunk has been written,
        // since wait_one returns before the write.
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    // Closing is final for this gate; waiters wake up and get false once the openings are used up.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_open = 0;
    bool m_closed = false;
};

// Test providers are all of the OpenAI kind and differ only in their id.
inline ai::provider::Provider provider(std::string id)
{
    ai::provider::OpenAIProvider p;
    p.id = rizu::SharedString(id);
    p.api_key = rizu::SharedString("sk-secret-key");
    return p;
}

// The id serves for both constructor arguments, so a test needs to know just one string per model.
inline ProviderModel language_model(std::string provider_id, std::string id, bool reasons = false)
{
    ai::provider::LanguageModel model(id, rizu::SharedString(id));
    model.is_reasoning_supported = reasons;
    return ProviderModel{provider(provider_id), model};
}

inline ProviderModel image_model(std::string provider_id, std::string id)
{
    ai::provider::ImageModel model;
    model.id = rizu::SharedString(id);
    model.name = rizu::SharedString(id);
    return ProviderModel{provider(provider_id), model};
}

// A migrated store, a headless application with the engine's globals, a
// chat window state and a loopback server for providers, pages and files.
class EngineTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The store cell outlasts a single test, so it is reset before this test's pool is
        // published; otherwise the former store could still be in place.
        xdb::detail::reset_main_db_for_testing();
        xdb::publish_main_db(pool());
        // One request per connection, so stopping the server never waits on an idle one.
        m_server.server().set_keep_alive_max_count(1);
        // Routes are added before the server starts to accept requests. The call is virtual and
        // runs after construction, so a derived fixture can replace or extend the routes.
        register_handlers(m_server.server());
        m_server.start();
        auto client = std::make_shared<default_http_client::DefaultHttpClient>();
        m_app->update([&](rizu::App& app) {
            // The globals are set before the entities below are created, so code run during their
            // creation can find them.
            app.set_global(xruntime::AsyncRuntime{});
            app.set_global(xmodels::DataFolder{data_dir()});
            app.set_global(xai::Providers{std::make_shared<LoopbackGateway>(client, m_server.url("")), client});
            m_state = app.new_entity<xmodels::AIChatWindowState>(
                [&] { return xmodels::AIChatWindowState::create(app); });
            auto app_state = AppState::create(app, client, app::AppConfigState{});
            // Each id is the last part of a route in register_handlers, so a new model needs a
            // handler too. Only echo is marked as supporting reasoning.
            const std::vector<ProviderModel> models{
                language_model("openai", "echo", true), language_model("openai", "stepped"),
                language_model("openai", "fails"),      language_model("openai", "broken"),
                language_model("openai", "images"),     language_model("openai", "remote-files"),
                image_model("openai", "painter"),       image_model("openai", "bad-painter"),
                language_model("openai", "many"),       language_model("openai", "skips")};
            std::vector<rizu::Entity<ai::provider::ProviderModel>> entries;
            for (const auto& m : models)
                entries.push_back(app.new_entity<ai::provider::ProviderModel>(
                    [&] { return ai::provider::ProviderModel{m.model, m.provider}; }));
            app_state.provider_models.update(app, [&](ai::provider::ProviderModelList& list, auto&) {
                list.entries = std::move(entries);
            });
            m_app_state = app.new_entity<AppState>([&] { return std::move(app_state); });
            m_input = make_composer_input(app);
        });
    }
    void TearDown() override
    {
        // The gate closes first: a handler still waiting for an opening would otherwise hold up
        // the server's stop for as long as ten seconds.
        m_gate.close();
        m_server.stop();
        // The store stays published until the next test's SetUp replaces it:
        // a reply stopped mid-stream by a failed assertion still saves what
        // it holds when the app's runtime goes, after this, and would wait
        // for ever for a store taken away.
    }

    virtual void register_handlers(httplib::Server& s)
    {
        // Answers with the last user text, echoed in two chunks.
        s.Post(R"(/chat/echo)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.body);
            auto j = json::parse(req.body);
            // Each user message overwrites the last, so the final one remains. Its first part must
            // be text.
            std::string last;
            for (const auto& m : j["messages"])
                if (m["role"] == "user")
                    last = m["parts"][0]["text"];
            // Only the first chunk carries an id. The text passes through the JSON writer so that
            // quotes and newlines in it cannot break the record: "hi" comes back as "echo: hi".
            res.set_content("data: {\"id\":\"resp-1\",\"text\":\"echo: \"}\n\ndata: " +
                                json({{"text", last}}).dump() + "\n\n",
                            "text/event-stream");
        });
        // Three chunks, each sent only when the test opens the gate.
        s.Post(R"(/chat/stepped)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.body);
            // One call of the provider sends all three chunks, which join to "Hello world". The id
            // changes from s-1 to s-2 on the way, so a test can see which one is kept.
            res.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
                const char* chunks[] = {R"({"id":"s-1","text":"Hel"})", R"({"text":"lo "})", R"({"id":"s-2","text":"world"})"};
                for (const char* chunk : chunks) {
                    // Returning false cuts the response off without the regular end that done()
                    // gives.
                    if (!m_gate.wait_one())
                        return false;
                    std::string line = std::string("data: ") + chunk + "\n\n";
                    sink.write(line.data(), line.size());
                }
                sink.done();
                return true;
            });
        });
        // Many small chunks at once, as a fast model sends them.
        s.Post(R"(/chat/many)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.body);
            std::string body;
            for (int i = 0; i < many_chunks; ++i)
                body += "data: " + json({{"text", fmt::format("w{} ", i)}}).dump() + "\n\n";
            res.set_content(body, "text/event-stream");
        });
        s.Post(R"(/chat/fails)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.body);
            // The status is 200 and the failure comes as a record, so the engine already holds
            // "partial" when the error arrives.
            res.set_content("data: {\"text\":\"partial\"}\n\ndata: {\"error\":\"Overloaded\"}\n\n", "text/event-stream");
        });
        // Two records that cannot be read among good ones.
        s.Post(R"(/chat/skips)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.body);
            // The good records join to "whole enough", and the reader counts two skipped.
            res.set_content("data: {\"text\":\"whole \"}\n\ndata: {cut\n\ndata: {\"text\":\"enough\"}\n\ndata: ]\n\n",
                            "text/event-stream");
        });
        s.Post(R"(/chat/broken)", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("no", "text/plain");
        });
        // One inline image with text, one address that can be fetched and one that answers 404.
        // The request is not recorded here, so a test cannot find it in requests().
        s.Post(R"(/chat/images)", [this](const httplib::Request&, httplib::Response& res) {
            const auto png_text = testing::png_bytes();
            std::vector<std::uint8_t> png(png_text.begin(), png_text.end());
            res.set_content("data: " +
                                json({{"text", "look"}, {"image_base64", xstd::base64_encode(png)}}).dump() +
                                "\n\ndata: " + json({{"image_url", m_server.url("/files/remote.png")}}).dump() +
                                "\n\ndata: " + json({{"image_url", m_server.url("/files/missing.png")}}).dump() +
                                "\n\n",
                            "text/event-stream");
        });
        // Files behind a redirect, a redirect loop and one past the size limit.
        s.Post(R"(/chat/remote-files)", [this](const httplib::Request&, httplib::Response& res) {
            std::string body;
            // The first path leads to a good image after one redirect; the other three are meant
            // not to give a usable file.
            for (const char* path : {"/files/moved.png", "/files/loop", "/files/huge.png", "/files/elsewhere"})
                body += "data: " + json({{"image_url", m_server.url(path)}}).dump() + "\n\n";
            res.set_content(body, "text/event-stream");
        });
        s.Get("/files/moved.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(m_server.url("/files/remote.png"));
        });
        s.Get("/files/loop", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(m_server.url("/files/loop"));
        });
        // Redirects from HTTP to a file address, which a download must not follow to the local
        // disk.
        s.Get("/files/elsewhere", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        s.Get("/files/huge.png", [](const httplib::Request&, httplib::Response& res) {
            // The body starts with the PNG bytes, so its start looks like an image and the size,
            // 21 MiB and 33 bytes, is what sets it apart.
            res.set_content(testing::png_bytes() + std::string(21 * 1024 * 1024, '\0'), "image/png");
        });
        s.Get("/huge-page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>" + std::string(6 * 1024 * 1024, 'x') + "</body></html>", "text/html");
        });
        s.Post(R"(/image/painter)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.body);
            const auto png_text = testing::png_bytes();
            std::vector<std::uint8_t> png(png_text.begin(), png_text.end());
            res.set_content(json({{"id", "img-1"}, {"image_base64", xstd::base64_encode(png)}}).dump(), "application/json");
        });
        s.Post(R"(/image/bad-painter)", [](const httplib::Request&, httplib::Response& res) {
            res.status = 400;
            res.set_content("content policy", "text/plain");
        });
        s.Get("/files/remote.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(testing::png_bytes(), "image/png");
        });
        s.Get("/files/missing.png", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("Not found", "text/plain");
        });
        s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>Page</title></head><body><p>Page text</p></body></html>", "text/html");
        });
        s.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
            // The body is HTML like that of a good page, so only the status tells the two apart.
            res.status = 404;
            res.set_content("<html><body>Not here</body></html>", "text/html");
        });
        s.Get("/search", [this](const httplib::Request&, httplib::Response& res) {
            // The newline is needed, as the gateway's search takes only lines that end in one.
            res.set_content(m_server.url("/page") + "\n", "text/plain");
        });
    }

    // Called on the server's threads, hence the lock that requests() shares. The body must be
    // valid JSON, or parse throws inside the handler.
    void record(const std::string& body)
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(json::parse(body));
    }
    // Returns a copy, so the test can look through it while further requests come in.
    std::vector<json> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Runs what is queued until `done` holds. The limit is sized for a loaded
    // machine moving tens of megabytes through the real client.
    template <typename Pred>
    bool settle(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        // The condition is tested after each run and before the deadline, so it gets at least one
        // try, and a result that arrives on the last round still counts.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            m_platform->test_dispatcher()->run_until_parked();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Gives the client and server threads time to work; what they finish is picked up by
            // the next run of the dispatcher.
            std::this_thread::sleep_for(2ms);
        }
    }

    // Runs what is queued for a moment, for checks that something did not
    // happen.
    void drain()
    {
        // A hundred rounds of 2 ms make at least 200 ms, and there is no early exit, so each call
        // costs a test that much.
        for (int i = 0; i < 100; ++i) {
            m_platform->test_dispatcher()->run_until_parked();
            std::this_thread::sleep_for(2ms);
        }
    }

    // Calls f inside an app update with the current window state, so SetUp must have filled
    // m_state. The lambda returns by value, which keeps references into the app from leaking out
    // of the update.
    template <typename F>
    auto with_app(F f)
    {
        return m_app->update([&](rizu::App& app) { return f(app, m_state->read(app)); });
    }

    std::vector<std::string> toasts()
    {
        return with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) { return xtoaster::toast_texts(s.toaster, app); });
    }

    // Toasts as often as they were raised: a repeat is counted on its toast.
    std::size_t toasts_raised()
    {
        return with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) {
            // Adds up the counts, so two toasts with counts 1 and 3 give 4, where toasts() would
            // list two texts.
            std::size_t n = 0;
            for (const auto& toast : app.read(s.toaster.read(app).toasts()).toasts)
                n += app.read(toast).count();
            return n;
        });
    }

    std::vector<rizu::Entity<xmodels::Thread>> threads()
    {
        return with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) {
            return s.conversation.read(app).thread_vec_entity.read(app);
        });
    }

    // The messages are copied out, so the result is a snapshot; fetch it again after settling to
    // see changes.
    std::vector<xmodels::Message> messages(const rizu::Entity<xmodels::Thread>& thread)
    {
        return m_app->update([&](rizu::App& app) {
            std::vector<xmodels::Message> out;
            for (const auto& m : thread.read(app).message_vec_entity.read(app))
                out.push_back(m.read(app));
            return out;
        });
    }

    // A stored conversation with one thread per model id (nullopt: no
    // model), open in the window.
    std::int64_t open_conversation(std::vector<std::optional<std::string>> models)
    {
        // The rows are written first, because the threads in the window must carry the ids the
        // store gave out for the engine's later saves to find them.
        auto c = connection();
        auto id = xdb::conversation::create_conversation(*c, "openai", false, false).value();
        std::vector<std::int64_t> thread_ids;
        for (const auto& model : models) {
            xmodels::TransientThread settings;
            if (model) {
                settings.provider_id = rizu::SharedString("openai");
                settings.model_id = rizu::SharedString(*model);
            }
            thread_ids.push_back(xdb::thread::create_thread(*c, id, settings).value());
        }
        m_app->update([&](rizu::App& app) {
            // A copy of the state, so no reference into the app is held while the list and the
            // conversation are changed. Its entities still stand for the live ones.
            auto state = m_state->read(app);
            auto list = state.conversation.read(app).thread_vec_entity;
            list.clear(app);
            // The index pairs each model with the thread row made for it above, so the window
            // shows the threads in the order of the argument.
            for (std::size_t i = 0; i < models.size(); ++i) {
                xmodels::Thread t{.id = thread_ids[i], .conversation_id = id,
                                  .message_vec_entity = xmodels::VecEntity<xmodels::Message>::create(app)};
                if (models[i]) {
                    t.provider_id = rizu::SharedString("openai");
                    t.model_id = rizu::SharedString(*models[i]);
                }
                list.push(app, std::move(t));
            }
            state.conversation.update(app, [&](xmodels::Conversation& conv, rizu::Context<xmodels::Conversation>&) {
                conv.id = id;
            });
        });
        return id;
    }

    void clear_toasts()
    {
        // Lets a test leave expected toasts behind before a check such as expect_stopped, which
        // demands that there are none.
        with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) {
            app.update(s.toaster.read(app).toasts(),
                       [](headless::ToastList<vovud_ui::Toast>& list, auto&) { list.toasts.clear(); });
        });
    }

    // The stop button of a reply.
    void stop(const rizu::Entity<xmodels::Thread>& thread, std::int64_t message_id)
    {
        with_app([&](rizu::App& app, const xmodels::AIChatWindowState&) {
            xerod::conversation::stop_message(app, *m_state, thread.read(app).id, message_id);
        });
    }

    // A stopped reply, once what was still coming has had its chance: Ready,
    // `text` on screen and in the store, and no toast.
    void expect_stopped(const rizu::Entity<xmodels::Thread>& thread, std::int64_t message_id, const std::string& text)
    {
        // Draining first gives late chunks time to arrive, so a reply that went on growing after
        // the stop would be caught. The reply must be the last message of its thread.
        drain();
        auto stopped = messages(thread).back();
        EXPECT_EQ(stopped.id, message_id);
        EXPECT_EQ(stopped.async_status, xmodels::AsyncStatus::Ready);
        EXPECT_EQ(text_of(stopped.content), text);
        EXPECT_EQ(text_of(stored_content(message_id)), text);
        EXPECT_TRUE(toasts().empty());
    }

    // The send button.
    void send()
    {
        with_app([&](rizu::App& app, const xmodels::AIChatWindowState&) {
            xerod::conversation::send_handler(app, *m_state, *m_input, *m_app_state);
        });
    }

    // Fills the draft that send() then submits. Files are added to those already attached, while
    // the text replaces what was there.
    void compose(std::string text, std::vector<xmodels::AttachedFile> files = {})
    {
        with_app([&](rizu::App& app, const xmodels::AIChatWindowState& s) {
            auto list = s.transient_conversation.read(app).file_path_vec_entity;
            for (auto& f : files)
                list.push(app, f);
            s.transient_conversation.update(app, [&](xmodels::TransientConversation& t,
                                                     rizu::Context<xmodels::TransientConversation>&) {
                t.message_content = rizu::SharedString(text);
            });
        });
    }

    // The message's content as the store reads it back, with the text a
    // growing reply appended since its last whole write.
    std::optional<ai::Content> stored_content(std::int64_t message_id)
    {
        // Finds the message's thread first, since the store's reader works by thread, then picks
        // the message out of what that reader returns. An unknown id or a null content gives
        // nullopt.
        std::int64_t thread_id = 0;
        {
            // The inner scope finishes the statement and lets go of the connection before
            // read_messages turns to the pool.
            auto c = connection();
            auto stmt = c->prepare(R"(SELECT "thread_id", "content" FROM "messages" WHERE "id" = ?)").value();
            (void)stmt.bind_all(message_id);
            // Nothing written: the reader would give an empty text.
            if (!stmt.step().value() || stmt.is_null(1))
                return std::nullopt;
            thread_id = stmt.int64(0);
        }
        const std::int64_t threads[] = {thread_id};
        auto messages = xdb::message::read_messages(pool(), threads).value();
        for (auto& m : messages)
            if (m.id == message_id)
                return std::move(m.content);
        return std::nullopt;
    }

    TestServer m_server;
    Gate m_gate;
    // Guards m_requests, which server threads fill while the test reads it.
    std::mutex m_mutex;
    std::vector<json> m_requests;
    // With a text system of fixed advances, for the tests that draw.
    std::shared_ptr<rizu_test::TestPlatform> m_platform = [] {
        auto made = std::make_shared<rizu_test::TestPlatform>();
        made->text = std::make_shared<rizu_test::TestTextSystem>();
        return made;
    }();
    // Declared after m_platform, from which it is built, and before the entities, so that they are
    // released ahead of the app.
    std::shared_ptr<rizu::App> m_app = rizu::App::create(m_platform);
    // Entities can be made only inside an app update, so these stay empty until SetUp fills them.
    std::optional<rizu::Entity<xmodels::AIChatWindowState>> m_state;
    std::optional<rizu::Entity<AppState>> m_app_state;
    std::optional<rizu::Entity<xmodels::TextInputRenderer>> m_input;
};

} // namespace vovud_ai_chat::testing
