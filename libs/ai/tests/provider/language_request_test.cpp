/*
 * Drives stream_language_request against a test server and checks both directions: the address,
 * headers and JSON body that go out for ten provider kinds, and the items that come back from
 * canned replies. make_provider aims a provider at the server and full_request builds one shared
 * thread, so the differences between the expected bodies come from the provider kind and its
 * model. A call can fail in two places, before a stream exists or as an item inside the collected
 * stream, and the tests keep these apart. The table tests start a new server for each case,
 * because they compare the requests sent and received exactly.
 */
#include <gtest/gtest.h>

#include "ai/ollama/generation_response.hpp"

#include "ai/provider/language_request_bodies.hpp"
#include "ai/provider/provider_like.hpp"
#include "default-http-client/default_http_client.hpp"
#include "reply_testing.hpp"
#include "xlog/capture.hpp"

namespace language_request_test {

using namespace ai::provider;
using ai_test::block_on;
using ai_test::Delivery;
using ai_test::describe;
using ai_test::fixture;
using ai_test::ProviderServer;
using ai_test::RecordingClient;

namespace {

// The client is made on first use and the static keeps a reference to it, so it is shared by the
// tests of this process and stays alive between them.
std::shared_ptr<http_client::HttpClient> real_client()
{
    static auto client = std::make_shared<default_http_client::DefaultHttpClient>();
    return client;
}

// A key of nullopt leaves the provider without a key, while an empty string still counts as one;
// tests below rely on that difference. For GithubCopilot the server and the key arguments have no
// effect.
Provider make_provider(ProviderKind kind, const ProviderServer& server, std::shared_ptr<http_client::HttpClient> client,
                       std::optional<std::string> key = std::string("sk-secret-key"))
{
    if (kind == ProviderKind::GithubCopilot) {
        // Not in the catalogue: the user never configures it.
        GithubCopilotProvider copilot;
        copilot.name = SharedString("GitHub Copilot");
        copilot.client = std::move(client);
        return Provider(std::move(copilot));
    }
    // The lookup result is dereferenced unchecked, so the kind has to be one the catalogue holds.
    Provider p = Provider::from_catalogue(*catalogue_provider(kind), std::move(client));
    // Ollama gets a base address ending in a slash and the other kinds one without. Both have to
    // produce the base plus the path with a single slash between them, which the URI check in the
    // first test covers.
    p.set_api_url(SharedString(kind == ProviderKind::Ollama ? server.base() + "/" : server.base()));
    p.set_api_key(key ? std::optional<SharedString>(SharedString(*key)) : std::nullopt);
    return p;
}

ai::Content parts(std::vector<ai::Part> p)
{
    return ai::Content(std::move(p));
}

// A thread with every setting: a system prompt, sampling values, an earlier
// reply that carries the provider's id, and an image in the newest message.
LanguageRequest full_request(std::string model)
{
    LanguageRequest r;
    r.model = SharedString(model);
    // Shows whether a kind rescales the temperature: bodies built from cc_sampling and the OpenAI
    // body carry 1.4, twice this value, while Anthropic, GoogleAI, OpenRouter and Ollama carry
    // 0.7.
    r.temperature = 0.7;
    // Lower than the thinking budget of 8000 in the Anthropic row, where max_tokens therefore
    // comes out as 8001, one above the budget. The other rows that send a limit send 1000
    // unchanged.
    r.output_token_limit = 1000;
    r.presence_penalty = 0.5;
    // Tests the lower bound. In cc_sampling the presence penalty of 0.5 becomes 1.0, so doubling
    // would give -6 here, yet the body carries -2.0. Ollama's repeat_penalty takes -3.0 as it
    // stands.
    r.frequency_penalty = -3;
    r.top_p = 0.9;
    r.top_k = 40;
    r.system_prompt = SharedString("Be brief.");
    r.messages.push_back(ai::UserMessage{ai::Content::text("Hi")});
    // An empty reply without an id. XAI, Vercel, PublicAICo, LMStudio and GoogleAI send it with
    // empty text; HuggingFace, Anthropic and OpenRouter leave it out.
    r.messages.push_back(ai::AssistantMessage{ai::Content::text(""), std::nullopt});
    // For OpenAI this id becomes previous_response_id, and the messages up to and including this
    // one drop out of the input. The kinds that send the whole thread carry the text and no id.
    r.messages.push_back(ai::AssistantMessage{ai::Content::text("Hello"), SharedString("resp_prev")});
    // No media type is given for the file, and the bodies that carry it say image/png. Ollama's
    // body takes the text part as its prompt and keeps an empty images list.
    r.messages.push_back(ai::UserMessage{parts({ai::TextPart{SharedString("Look")}, ai::Base64File{SharedString("AAAA")}})});
    r.web_search = true;
    // THREE turns into "high" for XAI, PublicAICo and LMStudio, into a budget of 8000 tokens for
    // Anthropic and into 20000 for GoogleAI. The remaining rows expect no effort setting, Ollama's
    // with think set to null.
    r.reasoning_effort = ReasoningEffort::THREE;
    return r;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

struct KindCase {
    ProviderKind kind;
    // The name put into the request, which may differ from the one sent: Grok3Mini goes out as
    // grok-3-mini and VZeroOnePointFiveLarge as v0-1.5-lg.
    std::string model;
    std::string fixture;
    std::string path;
    // Compared as a list of pairs, so the order of the headers counts as well as their content.
    Headers headers;
    // Compared as text and not as parsed JSON, so the order of keys and the spelling of numbers,
    // such as 1.0 instead of 1, are part of the expectation.
    std::string body;
    // The reply as describe() prints it, one string for each item, errors included. Empty for
    // Ollama, whose reply is compared as joined text.
    std::vector<std::string> items;
};

// The message array is left open at the end so that a row can still add to it. XAI, PublicAICo and
// LMStudio append the system prompt as the last message and then close the array; Vercel closes it
// at once and sends no system prompt.
const std::string cc_messages =
    R"([{"role":"user","content":"Hi"},{"role":"assistant","content":""},{"role":"assistant","content":"Hello"},)"
    R"({"role":"user","content":[{"type":"text","text":"Look"},{"type":"image_url","image_url":{"url":"data:image/png;base64,AAAA"}}]})";
// Ends with the brace that closes the whole body, so it has to be the last piece of a row.
const std::string cc_sampling =
    R"("stream":true,"max_completion_tokens":1000,"temperature":1.4,"presence_penalty":1.0,"frequency_penalty":-2.0,"top_p":0.9})";
const std::vector<std::string> cc_items = {"text=Grüß", "text= dich 👋"};
// Holds the default key of make_provider, so the two have to change together. The LMStudio and
// Ollama rows expect no Authorization header although their providers are given the same key.
const Headers bearer = {{"Content-Type", "application/json"}, {"Authorization", "Bearer sk-secret-key"}};

std::vector<KindCase> kind_cases()
{
    // Rows that look alike differ in small ways that have to stay: OpenRouter takes image_url as a
    // plain string where the other chat bodies wrap it in an object with a url. The web_search
    // flag appears as googleSearch for GoogleAI and web_search_preview for OpenAI, and in no other
    // row. GoogleAI's fixture ends in an error, which is expected as the last item.
    return {
        {ProviderKind::XAI, "Grok3Mini", "chat_completions_text_reply.sse", "/v1/chat/completions", bearer,
         R"({"model":"grok-3-mini","messages":)" + cc_messages + R"(,{"role":"system","content":"Be brief."}],"reasoning_effort":"high",)" + cc_sampling,
         cc_items},
        {ProviderKind::Vercel, "VZeroOnePointFiveLarge", "chat_completions_text_reply.sse", "/v1/chat/completions", bearer,
         R"({"model":"v0-1.5-lg","messages":)" + cc_messages + "]," + cc_sampling, cc_items},
        {ProviderKind::PublicAICo, "swiss-ai/apertus-70b", "chat_completions_text_reply.sse", "/v1/chat/completions", bearer,
         R"({"model":"swiss-ai/apertus-70b","messages":)" + cc_messages + R"(,{"role":"system","content":"Be brief."}],"reasoning_effort":"high",)" + cc_sampling,
         cc_items},
        {ProviderKind::LMStudio, "qwen3-8b", "chat_completions_text_reply.sse", "/v1/chat/completions",
         {{"Content-Type", "application/json"}},
         R"({"model":"qwen3-8b","messages":)" + cc_messages + R"(,{"role":"system","content":"Be brief."}],"reasoning_effort":"high",)" + cc_sampling,
         cc_items},
        {ProviderKind::HuggingFace, "deepseek-ai/DeepSeek-V3-0324", "chat_completions_text_reply.sse", "/v1/chat/completions", bearer,
         R"({"model":"deepseek-ai/DeepSeek-V3-0324","messages":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"},)"
         R"({"role":"user","content":[{"type":"text","text":"Look"},{"type":"image_url","image_url":{"url":"data:image/png;base64,AAAA"}}]}],)" + cc_sampling,
         cc_items},
        {ProviderKind::Anthropic, "claude-opus-4-6", "anthropic_text_reply.sse", "/v1/messages",
         {{"Content-Type", "application/json"}, {"anthropic-version", "2023-06-01"}, {"x-api-key", "sk-secret-key"}},
         R"({"model":"claude-opus-4-6","messages":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"},)"
         R"({"role":"user","content":[{"type":"text","text":"Look"},{"type":"image","source":{"type":"base64","media_type":"image/png","data":"AAAA"}}]}],)"
         R"("max_tokens":8001,"stream":true,"thinking":{"type":"enabled","budget_tokens":8000},"system":"Be brief.","temperature":0.7,"top_p":0.9,"top_k":40})",
         {"text=", "text=", "text=Grüß", "text= dich 👋"}},
        {ProviderKind::GoogleAI, "gemini-2.5-flash-image", "gemini_text_and_image.sse",
         "/v1beta/models/gemini-2.5-flash-image:streamGenerateContent?alt=sse",
         {{"Content-Type", "application/json"}, {"x-goog-api-key", "sk-secret-key"}},
         R"({"model":"gemini-2.5-flash-image","contents":[)"
         R"({"parts":[{"text":"Hi"}],"role":"user"},)"
         R"({"parts":[{"text":""}],"role":"model"},)"
         R"({"parts":[{"text":"Hello"}],"role":"model"},)"
         R"({"parts":[{"text":"Look"},{"inlineData":{"mimeType":"image/png","data":"AAAA"},"thoughtSignature":"xgjx_gqkrcao_qaiwrkywh_jbjhjhsgy"}],"role":"user"}],)"
         R"("systemInstruction":{"parts":[{"text":"Be brief."}]},)"
         R"("generationConfig":{"responseModalities":["TEXT","IMAGE"],"maxOutputTokens":1000,"temperature":0.7,"topP":0.9,"topK":40,"thinkingConfig":{"thinkingBudget":20000}},)"
         R"("tools":[{"googleSearch":{}}]})",
         {"text=Grüß", "parts=[Text( dich 👋), Base64(iVBORw0KGgo=)]", "parts=[Text(one), Text(two)]", "parts=[]", "empty",
          "error: Unexpected error: Invalid response format"}},
        {ProviderKind::OpenRouter, "openai/gpt-4o", "open_router_text_reply.sse", "/api/v1/chat/completions", bearer,
         R"({"model":"openai/gpt-4o","messages":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"},)"
         R"({"role":"user","content":[{"type":"text","text":"Look"},{"type":"image_url","image_url":"data:image/png;base64,AAAA"}]}],)"
         R"("stream":true,"max_tokens":1000,"temperature":0.7,"usage":{"include":false}})",
         {"text=", "text=Grüß", "text= dich 👋"}},
        {ProviderKind::OpenAI, "gpt-4o", "responses_text_reply.sse", "/v1/responses", bearer,
         R"({"model":"gpt-4o","input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"Look"},)"
         R"({"type":"input_image","detail":"auto","image_url":"data:image/png;base64,AAAA"}],"status":null}],)"
         R"("instructions":"Be brief.","max_output_tokens":1000,"previous_response_id":"resp_prev","stream":true,"temperature":1.4,)"
         R"("tools":[{"type":"image_generation"},{"type":"web_search_preview"}],"top_p":0.9})",
         {"id=resp_7f3a", "text=", "text=Grüß", "text= dich 👋"}},
        {ProviderKind::Ollama, "llama3.2", "ollama_generate_reply.ndjson", "/api/generate", {{"Content-Type", "application/json"}},
         R"({"stream":true,"model":"llama3.2","prompt":"Look","images":[],"options":{"repeat_penalty":-3.0,"temperature":0.7,"top_k":40,"top_p":0.9},"think":null})",
         {}},
    };
}

// Errors and items without text are passed over silently, so an equal result here does not show
// that the stream succeeded; a caller who needs that has to look at the results too.
std::string joined_text(const std::vector<ai::xresponse::ReplyResult>& results)
{
    std::string out;
    for (const auto& r : results)
        if (r && r->content && r->content->as_text())
            out += std::string(r->content->as_text()->view());
    return out;
}

} // namespace

TEST(LanguageRequest, EveryKindSendsItsRequestAndStreamsTheReply)
{
    for (const auto& c : kind_cases()) {
        // Byte by byte delivery cuts inside characters as well as inside lines. The ü takes two
        // bytes and the waving hand four, so a reader that decoded each read on its own would
        // spoil the text.
        for (Delivery delivery : {Delivery::Whole, Delivery::ByteByByte}) {
            SCOPED_TRACE(std::string(kind_name(c.kind)) + (delivery == Delivery::Whole ? " whole" : " byte by byte"));
            // Server and client are new for each pass, which is what lets the checks below demand
            // exactly one request.
            ProviderServer server;
            // The Ollama fixture is newline-delimited JSON but goes out under this event-stream
            // type too, so its row passes only if the reader is not put off by the content type.
            server.reply(200, fixture(c.fixture), "text/event-stream", delivery);
            // Records what the provider hands to the client, while the server records what
            // arrives. Comparing both with the same body would reveal a change made on the way.
            auto client = std::make_shared<RecordingClient>(real_client());
            auto stream = block_on(stream_language_request(make_provider(c.kind, server, client), full_request(c.model)));
            // ASSERT leaves the whole test, so a kind that gets no stream hides the kinds after
            // it, while the EXPECT checks below let the loop go on.
            ASSERT_TRUE(stream.has_value()) << stream.error().to_string();
            auto results = block_on(ai::xresponse::collect(std::move(*stream)));
            // How Ollama's text is split into items is left open here; the pieces only have to add
            // up to the full sentence.
            if (c.kind == ProviderKind::Ollama)
                EXPECT_EQ(joined_text(results), "Grüß dich 👋");
            else
                EXPECT_EQ(describe(results), c.items);

            auto sent = client->sent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].method, "POST");
            // The client sees an absolute address and the server just the path with its query,
            // such as ?alt=sse for GoogleAI, so the base is added on this side alone.
            EXPECT_EQ(sent[0].uri, server.base() + c.path);
            EXPECT_EQ(sent[0].headers, c.headers);
            EXPECT_EQ(sent[0].body, c.body);
            auto received = server.received();
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].body, c.body) << "the bytes on the wire";
            EXPECT_EQ(received[0].target, c.path);
        }
    }
}

TEST(LanguageRequest, CrlfLineEndsStreamTheSameItems)
{
    std::string body = fixture("responses_text_reply.sse");
    std::string crlf;
    // Each line feed becomes a carriage return and a line feed, and byte by byte delivery then
    // puts the two in separate reads. A parser that took them for two line ends would see a blank
    // line, which ends an event in this format, after every line.
    for (char ch : body)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ProviderServer server;
    server.reply(200, crlf, "text/event-stream", Delivery::ByteByByte);
    auto stream = block_on(stream_language_request(make_provider(ProviderKind::OpenAI, server, real_client()),
                                                   full_request("gpt-4o")));
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(describe(block_on(ai::xresponse::collect(std::move(*stream)))),
              (std::vector<std::string>{"id=resp_7f3a", "text=", "text=Grüß", "text= dich 👋"}));
}

TEST(LanguageRequest, AStreamCutOffEndsAfterOneError)
{
    ProviderServer server;
    // The status and the first half of the body arrive normally, so the call itself succeeds and
    // the break can show up only while the stream is read.
    server.reply(200, fixture("anthropic_text_reply.sse"), "text/event-stream", Delivery::CutHalfway);
    auto stream = block_on(stream_language_request(make_provider(ProviderKind::Anthropic, server, real_client()),
                                                   full_request("claude-opus-4-6")));
    ASSERT_TRUE(stream.has_value());
    auto results = block_on(ai::xresponse::collect(std::move(*stream)));
    ASSERT_FALSE(results.empty());
    EXPECT_FALSE(results.back().has_value());
    // Just the beginning is compared, because the rest of the message is not fixed by this test.
    EXPECT_TRUE(results.back().error().message().starts_with("Unexpected error")) << results.back().error().message();
    // Everything before the last item has to be a value, which together with the check above means
    // exactly one error, at the very end.
    for (std::size_t i = 0; i + 1 < results.size(); ++i)
        EXPECT_TRUE(results[i].has_value()) << i;
}

TEST(LanguageRequest, OllamaSkipsOnlyBadRecordsAndFailsAReplyWithNoneReadable)
{
    // Builds one complete reply line around the text, which is inserted without escaping. That is
    // how a case gets broken content into an otherwise well-formed record.
    auto rec = [](std::string_view text) {
        return std::string(R"({"model":"m","created_at":"t","response":")") + std::string(text) + R"(","done":false})" + "\n";
    };
    struct Case {
        std::string body;
        std::string text;
        bool fails;
    };
    // The first case mixes good records with a lone surrogate escape, bytes that are not UTF-8 and
    // a raw NUL, and keeps A, B and C. The explicit length of 4 is needed because a plain literal
    // would end at the NUL. In the second, the unclosed string spoils its own line and not the
    // next one. A page of HTML and an empty body contain no readable record, so both have to end
    // in an error.
    const Case cases[] = {
        {rec("A") + rec("\\ud800") + rec("B") + rec("x\xff\xfey") + rec(std::string("n\0ul", 4)) + rec("C"), "ABC", false},
        {rec("A") + "{\"response\":\"unclosed\n" + rec("B"), "AB", false},
        {"<!DOCTYPE html>\n<html><body>Welcome to nginx!</body></html>\n", "", true},
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ProviderServer server;
        server.reply(200, c.body, "application/x-ndjson", Delivery::Whole);
        auto stream = block_on(stream_language_request(make_provider(ProviderKind::Ollama, server, real_client()),
                                                       full_request("llama3.2")));
        ASSERT_TRUE(stream.has_value()) << stream.error().to_string();
        auto results = block_on(ai::xresponse::collect(std::move(*stream)));
        EXPECT_EQ(joined_text(results), c.text);
        // The emptiness test comes first because back() on an empty vector is undefined. A failure
        // counts only as the last item, so an error in the middle would not be noticed by this
        // check.
        const bool failed = !results.empty() && !results.back().has_value();
        EXPECT_EQ(failed, c.fails);
        if (failed) {
            EXPECT_EQ(results.back().error().message(), ai::ollama::unreadable_reply);
        }
    }
}

TEST(LanguageRequest, FailureStatusGivesTheProvidersOwnMessage)
{
    struct Case {
        ProviderKind kind;
        std::string model;
        // Covers more than the usual codes: 300 counts as a failure and its body is still read for
        // a message, and 529 has no known reason phrase, so the text says so.
        int status;
        std::string body;
        std::string expected;
    };
    // What becomes of a body depends on the kind. A plain string under "error" is the message for
    // XAI, while Vercel gives the status line. An object followed by more JSON is not accepted,
    // hence 401 Unauthorized. Ollama returns the body word for word. The large bodies have at
    // least 1100 * 1024 = 1126400 bytes, over the limit of 1048576; OpenAI then falls back to the
    // status line, while GoogleAI and Ollama name the limit.
    const std::vector<Case> table = {
        {ProviderKind::OpenAI, "gpt-4o", 400,
         R"({"error":{"message":"Invalid prompt","type":"invalid_request_error","code":"bad"}})", "Invalid prompt"},
        {ProviderKind::XAI, "Grok3Mini", 404, R"({"error":"Model not found"})", "Model not found"},
        {ProviderKind::Vercel, "VZeroOnePointFiveMedium", 404, R"({"error":"Model not found"})", "404 Not Found"},
        {ProviderKind::Anthropic, "claude-opus-4-6", 529, "", "529 <unknown status code>"},
        {ProviderKind::PublicAICo, "m", 500, "<html><body>Oops</body></html>", "500 Internal Server Error"},
        {ProviderKind::OpenRouter, "m", 401, R"({"error":{"message":"No auth"}}{"more":1})", "401 Unauthorized"},
        {ProviderKind::LMStudio, "m", 400, R"(["No models loaded"])", "No models loaded"},
        {ProviderKind::HuggingFace, "m", 429, "", "429 Too Many Requests"},
        {ProviderKind::PublicAICo, "m", 300, R"({"error":{"message":"moved"}})", "moved"},
        {ProviderKind::GoogleAI, "gemini-2.5-pro", 400, R"({"error":{"code":400,"message":"API key not valid","status":"INVALID_ARGUMENT"}})",
         "API key not valid"},
        {ProviderKind::GoogleAI, "gemini-2.5-pro", 503, "<html>busy</html>", "response error, status=503 Service Unavailable"},
        {ProviderKind::Ollama, "llama3.2", 404, R"({"error":"model \"llama3.2\" not found, try pulling it first"})",
         R"({"error":"model \"llama3.2\" not found, try pulling it first"})"},
        // Error bodies past a megabyte are not read to their end.
        {ProviderKind::OpenAI, "gpt-4o", 400, R"({"error":{"message":")" + std::string(1100 * 1024, 'x') + R"("}})",
         "400 Bad Request"},
        {ProviderKind::GoogleAI, "gemini-2.5-pro", 400, std::string(1100 * 1024, ' '),
         "The response body is larger than 1048576 bytes"},
        {ProviderKind::Ollama, "llama3.2", 500, std::string(1100 * 1024, 'x'), "The response body is larger than 1048576 bytes"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(kind_name(c.kind)) + " " + std::to_string(c.status));
        ProviderServer server;
        server.reply(c.status, c.body, "application/json");
        auto stream = block_on(stream_language_request(make_provider(c.kind, server, real_client()), full_request(c.model)));
        // A failure status is reported by the call itself, so there is no stream to collect.
        ASSERT_FALSE(stream.has_value());
        EXPECT_EQ(stream.error().to_string(), c.expected);
    }
}

TEST(LanguageRequest, NothingIsSentWithoutAKeyAModelOrTheOperation)
{
    struct Case {
        ProviderKind kind;
        std::string model;
        std::optional<std::string> key;
        std::string expected;
    };
    // XAI and Vercel are given names they do use on the wire, grok-3-mini and v0-1.5-lg, and still
    // refuse them, since the request has to carry the variant name. gpt-4O and Gemini-2.5-pro
    // differ from valid names just in case. The wording of the missing key message also varies by
    // kind and is compared exactly.
    const std::vector<Case> table = {
        {ProviderKind::Stability, "m", "k", "Stability does not support stream language request"},
        {ProviderKind::GithubCopilot, "m", "k", "GitHub Copilot does not support stream language request"},
        {ProviderKind::OpenAI, "gpt-4o", std::nullopt, "Provide your OpenAI API key in settings to continue"},
        {ProviderKind::HuggingFace, "m", std::nullopt, "Provide your Hugging Face API key in settings to continue"},
        {ProviderKind::PublicAICo, "m", std::nullopt, "Provide your PublicAI.co/SwissAI API key in settings to continue"},
        {ProviderKind::GoogleAI, "gemini-2.5-pro", std::nullopt, "Provide your GoogleAI API key in settings to continue"},
        {ProviderKind::Anthropic, "claude-opus-4-6", std::nullopt, "provide your Anthropic API key in the settings to continue"},
        {ProviderKind::OpenRouter, "m", std::nullopt, "provide your Open Router API key in the settings to continue"},
        {ProviderKind::XAI, "Grok3Mini", std::nullopt, "provide your xAI API key in the settings to continue"},
        {ProviderKind::Vercel, "VZeroOnePointFiveLarge", std::nullopt, "provide your Vercel API key in the settings to continue"},
        // The model is checked before the key for OpenAI, after it for the others.
        {ProviderKind::OpenAI, "gpt-4O", std::nullopt, "api request should be valid: model id should be valid"},
        {ProviderKind::XAI, "grok-3-mini", "k", "api request should be valid: model id should be valid"},
        {ProviderKind::Vercel, "v0-1.5-lg", "k", "api request should be valid: Matching variant not found"},
        {ProviderKind::GoogleAI, "Gemini-2.5-pro", "k", "Matching variant not found"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.expected);
        ProviderServer server;
        auto client = std::make_shared<RecordingClient>(real_client());
        auto stream = block_on(stream_language_request(make_provider(c.kind, server, client, c.key), full_request(c.model)));
        ASSERT_FALSE(stream.has_value());
        EXPECT_EQ(stream.error().to_string(), c.expected);
        // An empty record on the client side shows that the request was refused before reaching
        // the transport, which is stricter than an unanswered or failed send.
        EXPECT_TRUE(client->sent().empty());
        EXPECT_TRUE(server.received().empty());
    }
}

TEST(LanguageRequest, EmptyKeyIsSentAsIsAndNoKeyReachesTheLog)
{
    // Created before the server and the first request, so that records written while sending are
    // captured too.
    xlog::LogCapture capture;
    ProviderServer server;
    server.reply(200, fixture("chat_completions_text_reply.sse"));
    auto client = std::make_shared<RecordingClient>(real_client());
    auto stream = block_on(stream_language_request(make_provider(ProviderKind::XAI, server, client, ""), full_request("Grok3Mini")));
    ASSERT_TRUE(stream.has_value());
    // The second header is Authorization, as in the bearer list. An empty key passes the check for
    // a missing key and leaves the space after Bearer in place.
    EXPECT_EQ(client->sent().at(0).headers.at(1), (std::pair<std::string, std::string>{"Authorization", "Bearer "}));

    for (ProviderKind kind : {ProviderKind::OpenAI, ProviderKind::Anthropic, ProviderKind::GoogleAI, ProviderKind::PublicAICo}) {
        server.reply(401, R"({"error":{"message":"bad key"}})", "application/json");
        (void)block_on(stream_language_request(make_provider(kind, server, real_client()), full_request("gpt-4o")));
    }
    // Without this check the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(capture.records().empty());
    for (const auto& record : capture.records())
        EXPECT_EQ(record.message.find("sk-secret"), std::string::npos) << record.target << ": " << record.message;
}

TEST(LanguageRequest, AddressIsTheBaseWithThePathAppended)
{
    ProviderServer server;
    server.reply(200, fixture("chat_completions_text_reply.sse"));
    auto client = std::make_shared<RecordingClient>(real_client());
    Provider p = make_provider(ProviderKind::PublicAICo, server, client);
    // Replaces the address set by make_provider, which has no slash at the end for this kind.
    p.set_api_url(SharedString(server.base() + "/"));
    (void)block_on(stream_language_request(p, full_request("m")));
    EXPECT_EQ(client->sent().at(0).uri, server.base() + "/v1/chat/completions") << "a typed trailing slash is not doubled";
}

TEST(LanguageRequest, TheNextOpenAIRequestContinuesFromTheReplyId)
{
    ProviderServer server;
    // 299 sits at the top of the success range and has to be read as a stream like 200.
    server.reply(299, fixture("responses_text_reply.sse"));
    auto client = std::make_shared<RecordingClient>(real_client());
    Provider openai = make_provider(ProviderKind::OpenAI, server, client);
    LanguageRequest first;
    first.model = SharedString("gpt-5");
    first.messages.push_back(ai::UserMessage{ai::Content::text("Hi")});
    auto stream = block_on(stream_language_request(openai, first));
    ASSERT_TRUE(stream.has_value()) << "299 is a success";
    auto items = block_on(ai::xresponse::collect(std::move(*stream)));
    ASSERT_TRUE(items.at(0).has_value());
    // The id comes in the first item, ahead of the text, as in the other tests that use this
    // fixture.
    auto id = items[0]->provider_message_id;
    ASSERT_TRUE(id.has_value());

    LanguageRequest next = first;
    // The caller has to store the id with the reply; it is the presence of the id on this message
    // that lets the next request continue from it.
    next.messages.push_back(ai::AssistantMessage{ai::Content::text("Grüß dich"), id});
    next.messages.push_back(ai::UserMessage{ai::Content::text("Again")});
    (void)block_on(stream_language_request(openai, next));
    // The second request on the same client. Hi and the reply are missing from the input because
    // resp_7f3a stands for them, and settings that were not given, such as the temperature, leave
    // no key in the body.
    EXPECT_EQ(client->sent().at(1).body,
              R"({"model":"gpt-5","input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"Again"}],"status":null}],)"
              R"("previous_response_id":"resp_7f3a","stream":true,"tools":[{"type":"image_generation"}]})");
}

} // namespace language_request_test
