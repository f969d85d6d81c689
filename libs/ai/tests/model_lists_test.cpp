/*
 * Checks how a provider's model list is fetched over HTTP and turned into ModelInfo records. A
 * local server plays the provider: a test registers a reply for a path, runs request_models to
 * completion against the server's address, then compares the models, the error chain or the
 * request that arrived. The replies cover normal fixtures, error statuses, broken bodies, a closed
 * port and lists of many megabytes. The last test leaves out HTTP and reads reply texts straight
 * into the typed records, to show which fields each provider's table demands.
 */
#include <gtest/gtest.h>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/request_models.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "provider/client_testing.hpp"
#include "provider/reply_testing.hpp"
#include "route_server.hpp"

namespace model_lists_test {

using namespace ai::provider;
namespace lists = ai::models_response;
using ai_test::block_on;
using ai_test::fixture;
using ai_test::RouteServer;

namespace {

// Every provider gets a key unless the test passes another, so a missing Authorization header
// shows that the request code left it out and not that there was no key.
Provider make_provider(ProviderKind kind, const std::string& base, std::optional<std::string> key = "pk-1")
{
    return ai_test::provider_at(kind, base, key);
}

// "id|name|in/out modalities|reasoning|enabled"
std::vector<std::string> describe(const std::vector<ModelInfo>& models)
{
    std::vector<std::string> out;
    for (const auto& m : models) {
        const auto* l = m.as_language();
        if (!l) {
            out.push_back("image model");
            continue;
        }
        // These checks run for each language model that passes through, so every caller also
        // asserts that a fetched list fills in no description, token limits, web search or top-k.
        // They record a failure without stopping, and the text is still built.
        EXPECT_FALSE(l->description);
        EXPECT_EQ(l->max_token_count, 0u);
        EXPECT_EQ(l->max_output_token_count, 0u);
        EXPECT_FALSE(l->is_web_search_supported || l->is_top_k_supported);
        EXPECT_EQ(l->input_modalities, l->output_modalities);
        // Any non-empty modality list prints as "text". The check above has already made input and
        // output equal, so one column stands for both.
        out.push_back(fmt::format("{}|{}|{}|{}|{}", l->id.view(), l->name.view(),
                                  l->input_modalities.empty() ? "-" : "text", l->is_reasoning_supported ? "r" : "-",
                                  l->is_enabled ? "on" : "off"));
    }
    return out;
}

// One provider's path, the fixture served there and the lines describe() must return, in order. A
// model that is filtered out shows up as a missing line.
struct ListCase {
    ProviderKind kind;
    std::string path;
    std::string fixture;
    std::vector<std::string> models;
};

// Runs the providers one after another against a single server, each on its own path. The expected
// lists fix the order too: the OpenRouter rows go by name and not by id, so z/alpha stands before
// anthropic/claude-3.5-haiku because "Alpha Model" sorts before "Claude 3.5 Haiku".
TEST(RequestModels, EachListedProviderMapsFiltersAndSorts)
{
    RouteServer server;
    std::vector<ListCase> cases = {
        {ProviderKind::OpenRouter, "/api/v1/models", "model_lists/open_router_models.json",
         {"z/empty||-|-|off", "z/alpha|Alpha Model|-|-|off", "z/second-alpha|Alpha Model|-|-|off",
          "anthropic/claude-3.5-haiku|Claude 3.5 Haiku|-|-|off", "openai/gpt-4o|GPT-4o|-|-|off"}},
        {ProviderKind::PublicAICo, "/v1/models", "model_lists/publicai_co_models.json",
         {"swiss-ai/apertus-70b-instruct|swiss-ai/apertus-70b-instruct|text|-|off",
          "someone/cohere-small|someone/cohere-small|text|-|off"}},
        {ProviderKind::LMStudio, "/api/v0/models", "model_lists/lm_studio_models.json",
         {"qwen3-8b|qwen3-8b|text|-|on", "openai/gpt-oss-20b|openai/gpt-oss-20b|text|r|on",
          "gemma-3-4b|gemma-3-4b|text|-|on"}},
        {ProviderKind::Ollama, "/api/tags", "model_lists/ollama_tags.json",
         {"llama3.2:latest|llama3.2:latest|-|-|off", "deepseek-r1:7b|deepseek-r1:7b|-|-|off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The route has to exist before the request is made, since block_on returns only once the
        // reply has been handled.
        server.route(c.path, {200, fixture(c.fixture)});
        auto models = block_on(request_models(make_provider(c.kind, server.base())));
        ASSERT_TRUE(models) << models.error().to_string();
        EXPECT_EQ(describe(*models), c.models);
        // The newest request is the one just made, because the cases run one at a time.
        auto got = server.received().back();
        EXPECT_EQ(got.method, "GET");
        EXPECT_EQ(got.path, c.path);
        // Only PublicAI.co is sent the key here. The others were given the same key, and their
        // requests must arrive without the header.
        EXPECT_EQ(got.header("Authorization"), c.kind == ProviderKind::PublicAICo ? "Bearer pk-1" : "");
        if (c.kind != ProviderKind::Ollama) {
            EXPECT_EQ(got.header("Accept"), "application/json");
        }
    }
}

TEST(RequestModels, FailuresCarryTheProviderWordStatusAndBody)
{
    RouteServer server;
    server.route("/api/v0/models", {500, "model index broken", "text/plain"});
    // The status is fine but the body is not: "created" is 1.5 where a whole number is needed.
    // This drives the failure that happens after a successful reply.
    server.route("/api/v1/models", {200, R"({"data":[{"id":"x","name":"y","created":1.5,"description":""}]})"});
    server.route("/v1/models", {429, R"({"error":"slow down"})"});
    server.route("/api/tags", {404, "ollama says no", "text/plain"});
    struct Case {
        ProviderKind kind;
        std::optional<std::string> key;
        std::vector<std::string> chain;
    };
    // LM Studio and PublicAI.co put their name, the status and the body into one message, while
    // Ollama's error is the body alone. With std::nullopt as the key, PublicAI.co fails with the
    // settings hint instead of the 429 its route would have answered.
    std::vector<Case> cases = {
        {ProviderKind::LMStudio, "", {"LM Studio request models error: 500 Internal Server Error model index broken"}},
        {ProviderKind::PublicAICo, "", {"PublicAI.co request models error: 429 Too Many Requests {\"error\":\"slow down\"}"}},
        {ProviderKind::PublicAICo, std::nullopt, {"Provide your PublicAI.co/SwissAI API key in settings to continue"}},
        {ProviderKind::Ollama, std::nullopt, {"ollama says no"}},
    };
    for (const auto& c : cases) {
        auto models = block_on(request_models(make_provider(c.kind, server.base(), c.key)));
        ASSERT_FALSE(models);
        EXPECT_EQ(models.error().chain(), c.chain);
    }
    auto bad = block_on(request_models(make_provider(ProviderKind::OpenRouter, server.base())));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "OpenRouter request models error");
    // A body that cannot be read gives two links, the provider's message and the cause beneath it.
    // An error status, as in the 401 below, is folded into a single link.
    EXPECT_EQ(bad.error().chain().size(), 2u);
    RouteServer refusing;
    refusing.route("/api/v1/models", {401, "missing key", "text/plain"});
    auto refused = block_on(request_models(make_provider(ProviderKind::OpenRouter, refusing.base())));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().chain(),
              std::vector<std::string>{"OpenRouter request models error: 401 Unauthorized missing key"});
    // The key check comes before any traffic; a catalogue kind needs none.
    auto before = server.received().size();
    // Anthropic's list is fixed, so the call succeeds with the catalogue's models although the
    // base address belongs to no server started here.
    auto fixed = block_on(request_models(make_provider(ProviderKind::Anthropic, "http://127.0.0.1:9")));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->size(), catalogue_models(ProviderKind::Anthropic).size());
    EXPECT_EQ(server.received().size(), before);
}

TEST(RequestModels, AClosedPortOrANonUtf8BodyFails)
{
    std::string closed;
    {
        // The inner scope ends the server's life but keeps its address, which leaves a port that
        // was valid a moment ago and now has no listener.
        RouteServer gone;
        closed = gone.base();
    }
    EXPECT_FALSE(block_on(request_models(make_provider(ProviderKind::OpenRouter, closed))));
    RouteServer server;
    // The JSON is complete before the stray 0xff byte, so the expected error is about the encoding
    // and shows that bytes after the last bracket are still checked.
    server.route("/api/v0/models", {200, "{\"data\":[]}\xff"});
    auto models = block_on(request_models(make_provider(ProviderKind::LMStudio, server.base())));
    ASSERT_FALSE(models);
    EXPECT_EQ(models.error().message(), "stream did not contain valid UTF-8");
}

// A catalogue of `count` OpenRouter models with descriptions of
// `description` bytes: {"data":[{"id":"m00000",...},...]}.
std::string open_router_catalogue(int count, std::size_t description)
{
    // Ids count up while names count down, so sorting by name must reverse the list. With a count
    // of 3, the first record is m00000 with "Model 00003" and the last is m00002 with "Model
    // 00001". The "Maker: " prefix is there to be removed by the mapping.
    std::string out = R"({"object":"list","data":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += fmt::format(R"({{"id":"m{:05}","name":"Maker: Model {:05}","created":1,"description":"{}",)"
                           R"("context_length":8192,"architecture":{{"input_modalities":["text"]}}}})",
                           i, count - i, std::string(description, 'd'));
    }
    return out + "]}";
}

// Serves GET /api/v0/models as an LM Studio list of `bytes` bytes or more,
// made as it is sent: a list of embedding models, none of them offered.
class EndlessListServer {
public:
    // Registers the handler, binds, starts the listening thread and returns once the server is
    // running, so base() can be used at once.
    explicit EndlessListServer(std::size_t bytes)
    {
        m_server.Get("/api/v0/models", [bytes](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [bytes](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called again and again with the number of bytes sent so far.
                // Once that reaches the target, it closes the JSON and ends the body, so the total
                // overshoots the target by up to one piece and the two closing characters.
                if (offset >= bytes) {
                    sink.write("]}", 2);
                    sink.done();
                    return true;
                }
                // The first piece opens the list and each later one starts with the comma that
                // separates it from the piece before. Together with the commas between the 100
                // records inside, this keeps the whole body valid JSON.
                std::string piece = offset == 0 ? R"({"data":[)" : ",";
                for (int i = 0; i < 100; ++i)
                    piece += std::string(i ? "," : "") +
                        R"({"id":"e","object":"model","type":"embeddings","publisher":"p","arch":"a",)"
                        R"("compatibility_type":"gguf","quantization":"q","state":"s","max_context_length":1})";
                // A failed write, as when the client has hung up, returns false and ends the
                // transfer, so a refused list is not generated to its end.
                return sink.write(piece.data(), piece.size());
            });
        });
        m_server.set_keep_alive_max_count(1);
        // The client stops reading while its buffer is full and the list is
        // parsed; a slow build parses for longer than the library's default.
        m_server.set_write_timeout(std::chrono::seconds(60));
        // Binding comes before the thread starts, so the port is known here and written before
        // another thread exists.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~EndlessListServer()
    {
        // listen_after_bind() blocks its thread until the server is stopped, so joining first
        // would wait forever.
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A real catalogue passes a megabyte: it is read whole, model by model as it
// arrives. Only a list no real server sends is refused, with an error that
// names the provider and the limit.
TEST(RequestModels, ListsOfManyMegabytesAreReadAndOnlyAnAbsurdOneIsRefused)
{
    RouteServer server;
    const std::string catalogue = open_router_catalogue(3000, 1000);
    // 3000 descriptions of 1000 bytes make 3,000,000 bytes, and the other fields carry the total
    // past the 3,145,728 required here. The check guards the test's own premise.
    ASSERT_GT(catalogue.size(), 3u * 1024 * 1024);
    server.route("/api/v1/models", {200, catalogue});
    auto models = block_on(request_models(make_provider(ProviderKind::OpenRouter, server.base())));
    ASSERT_TRUE(models) << models.error().to_string();
    ASSERT_EQ(models->size(), 3000u);
    // Sorted by name: "Model 00001" is the last one sent.
    EXPECT_EQ(models->front().id().view(), "m02999");
    EXPECT_EQ(models->front().name().view(), "Model 00001");

    // The same list arriving a byte at a time reads the same.
    server.route("/api/v1/models", {200, open_router_catalogue(3, 10), "application/json", {}, ai_test::Delivery::ByteByByte});
    // Registering the path again replaces the large reply. Splitting after every byte cuts through
    // keys, numbers and names, so the reader has to carry its state across reads.
    auto slow = block_on(request_models(make_provider(ProviderKind::OpenRouter, server.base())));
    ASSERT_TRUE(slow) << slow.error().to_string();
    EXPECT_EQ(describe(*slow), (std::vector<std::string>{"m00002|Model 00001|-|-|off", "m00001|Model 00002|-|-|off",
                                                         "m00000|Model 00003|-|-|off"}));

    // The target lies 1024 bytes beyond the limit, so the body must cross it. None of its
    // embedding models is offered, which means the refusal comes from the bytes read and not from
    // the number of models kept.
    EndlessListServer endless(ai::xresponse::max_model_list_bytes + 1024);
    auto refused = block_on(request_models(make_provider(ProviderKind::LMStudio, endless.base())));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "LM Studio request models error: the list is larger than 64 MiB");
}

// Reads a reply body as a list of the given record type and returns "ok" or the error text, so a
// test can compare both outcomes as strings.
template <typename Model>
std::string read_error(const std::string& body)
{
    auto r = xstd::json::from_str<lists::ModelsResponse<Model>>(body);
    return r ? "ok" : r.error().to_string();
}

TEST(ModelListReplies, ReadStrictlyByTheirTables)
{
    using OR = lists::open_router::Model;
    // Shows the lenient side: a negative "created" is accepted, a null context length reads as
    // unset, and missing lists come out empty.
    auto plain = xstd::json::from_str<lists::ModelsResponse<OR>>(
        R"({"object":"list","data":[{"id":"a","name":"b","created":-1,"description":"d","context_length":null,"architecture":{}}]})");
    ASSERT_TRUE(plain) << plain.error().to_string();
    EXPECT_FALSE(plain->data[0].context_length);
    EXPECT_TRUE(plain->data[0].supported_parameters.empty());
    ASSERT_TRUE(plain->data[0].architecture);
    EXPECT_TRUE(plain->data[0].architecture->input_modalities.empty());
    // The "object" key may be missing. In the array form that follows, the outer bracket is the
    // reply, the next its data and the third a single model with its seven values in field order.
    EXPECT_EQ(read_error<OR>(R"({"data":[]})"), "ok");
    // A record may come as the array of its values.
    EXPECT_EQ(read_error<OR>(R"([[["a","b",1,"d",null,[],null]]])"), "ok");

    struct Case {
        std::string body;
        std::string fragment;
    };
    // A list that may be absent may still not be null, which is an invalid type. The array form
    // needs all seven values, so two are refused, and a second "data" key is an error and does not
    // replace the first.
    std::vector<Case> or_cases = {
        {R"({"data":[{"id":"a","name":"b","created":1,"description":"d","supported_parameters":null}]})", "invalid type"},
        {R"({"data":[{"id":"a","name":"b","created":1,"description":"d","architecture":{"input_modalities":null}}]})", "invalid type"},
        {R"({"data":[{"id":"a","name":"b","created":1}]})", "missing field `description`"},
        {R"({"data":[["a","b"]]})", "struct Model with 7 elements"},
        {R"({"data":[],"data":[]})", "duplicate field `data`"},
        {R"({"data":[]} {})", ""},
    };
    for (const auto& c : or_cases) {
        auto e = read_error<OR>(c.body);
        EXPECT_NE(e, "ok") << c.body;
        EXPECT_NE(e.find(c.fragment), std::string::npos) << e;
    }
    EXPECT_NE(read_error<lists::lm_studio::Model>(
                  R"({"data":[{"id":"a","object":"model","type":"llm","publisher":"p","arch":"x","compatibility_type":"gguf","quantization":"q","state":"s"}]})")
                  .find("missing field `max_context_length`"),
              std::string::npos);
    // 1.0 is refused although it equals a whole number, because the number is written as a
    // fraction. The next check does the same for an id given as a number.
    EXPECT_NE(read_error<lists::publicai_co::Model>(
                  R"({"data":[{"id":"a","object":"model","created":1.0,"owned_by":"o"}]})"),
              "ok");
    EXPECT_NE(read_error<lists::publicai_co::Model>(R"({"data":[{"id":7,"object":"model","created":1,"owned_by":"o"}]})"),
              "ok");
}

} // namespace

} // namespace model_lists_test
