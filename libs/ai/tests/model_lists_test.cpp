#include <gtest/gtest.h>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/request_models.hpp"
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
        EXPECT_FALSE(l->description);
        EXPECT_EQ(l->max_token_count, 0u);
        EXPECT_EQ(l->max_output_token_count, 0u);
        EXPECT_FALSE(l->is_web_search_supported || l->is_top_k_supported);
        EXPECT_EQ(l->input_modalities, l->output_modalities);
        out.push_back(fmt::format("{}|{}|{}|{}|{}", l->id.view(), l->name.view(),
                                  l->input_modalities.empty() ? "-" : "text", l->is_reasoning_supported ? "r" : "-",
                                  l->is_enabled ? "on" : "off"));
    }
    return out;
}

struct ListCase {
    ProviderKind kind;
    std::string path;
    std::string fixture;
    std::vector<std::string> models;
};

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
        server.route(c.path, {200, fixture(c.fixture)});
        auto models = block_on(request_models(make_provider(c.kind, server.base())));
        ASSERT_TRUE(models) << models.error().to_string();
        EXPECT_EQ(describe(*models), c.models);
        auto got = server.received().back();
        EXPECT_EQ(got.method, "GET");
        EXPECT_EQ(got.path, c.path);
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
    server.route("/api/v1/models", {200, R"({"data":[{"id":"x","name":"y","created":1.5,"description":""}]})"});
    server.route("/v1/models", {429, R"({"error":"slow down"})"});
    server.route("/api/tags", {404, "ollama says no", "text/plain"});
    struct Case {
        ProviderKind kind;
        std::optional<std::string> key;
        std::vector<std::string> chain;
    };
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
    EXPECT_EQ(bad.error().chain().size(), 2u);
    RouteServer refusing;
    refusing.route("/api/v1/models", {401, "missing key", "text/plain"});
    auto refused = block_on(request_models(make_provider(ProviderKind::OpenRouter, refusing.base())));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().chain(),
              std::vector<std::string>{"OpenRouter request models error: 401 Unauthorized missing key"});
    // The key check comes before any traffic; a catalogue kind needs none.
    auto before = server.received().size();
    auto fixed = block_on(request_models(make_provider(ProviderKind::Anthropic, "http://127.0.0.1:9")));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->size(), catalogue_models(ProviderKind::Anthropic).size());
    EXPECT_EQ(server.received().size(), before);
}

TEST(RequestModels, AClosedPortOrANonUtf8BodyFails)
{
    std::string closed;
    {
        RouteServer gone;
        closed = gone.base();
    }
    EXPECT_FALSE(block_on(request_models(make_provider(ProviderKind::OpenRouter, closed))));
    RouteServer server;
    server.route("/api/v0/models", {200, "{\"data\":[]}\xff"});
    auto models = block_on(request_models(make_provider(ProviderKind::LMStudio, server.base())));
    ASSERT_FALSE(models);
    EXPECT_EQ(models.error().message(), "stream did not contain valid UTF-8");
    // A list past a megabyte is refused rather than read to its end.
    server.route("/api/v0/models", {200, "{\"data\":[]}" + std::string(1100 * 1024, ' ')});
    auto oversized = block_on(request_models(make_provider(ProviderKind::LMStudio, server.base())));
    ASSERT_FALSE(oversized);
    EXPECT_EQ(oversized.error().message(), "The response body is larger than 1048576 bytes");
}

template <typename Model>
std::string read_error(const std::string& body)
{
    auto r = xstd::json::from_str<lists::ModelsResponse<Model>>(body);
    return r ? "ok" : r.error().to_string();
}

TEST(ModelListReplies, ReadStrictlyByTheirTables)
{
    using OR = lists::open_router::Model;
    auto plain = xstd::json::from_str<lists::ModelsResponse<OR>>(
        R"({"object":"list","data":[{"id":"a","name":"b","created":-1,"description":"d","context_length":null,"architecture":{}}]})");
    ASSERT_TRUE(plain) << plain.error().to_string();
    EXPECT_FALSE(plain->data[0].context_length);
    EXPECT_TRUE(plain->data[0].supported_parameters.empty());
    ASSERT_TRUE(plain->data[0].architecture);
    EXPECT_TRUE(plain->data[0].architecture->input_modalities.empty());
    EXPECT_EQ(read_error<OR>(R"({"data":[]})"), "ok");
    // A record may come as the array of its values.
    EXPECT_EQ(read_error<OR>(R"([[["a","b",1,"d",null,[],null]]])"), "ok");

    struct Case {
        std::string body;
        std::string fragment;
    };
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
    EXPECT_NE(read_error<lists::publicai_co::Model>(
                  R"({"data":[{"id":"a","object":"model","created":1.0,"owned_by":"o"}]})"),
              "ok");
    EXPECT_NE(read_error<lists::publicai_co::Model>(R"({"data":[{"id":7,"object":"model","created":1,"owned_by":"o"}]})"),
              "ok");
}

} // namespace

} // namespace model_lists_test
