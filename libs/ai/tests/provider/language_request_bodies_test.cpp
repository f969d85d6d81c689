/*
 * Builds request bodies for several language model APIs and checks their JSON text without sending
 * anything. Cases start from a one-message LanguageRequest, may change it through a lambda and
 * pass it to one of the body builders. The body or its error becomes a string while the table is
 * built, and the table is then searched for fragments that must or must not occur. The rows pin
 * how values are scaled and limited, and which settings or messages are left out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ai/provider/language_request_bodies.hpp"

namespace language_request_bodies_test {

using namespace ai::provider;

namespace {

// `tweak` runs last, so it can add to the "Hi" message, replace it or clear it. An empty one is
// skipped, since calling an empty std::function throws.
LanguageRequest request(std::string model, std::function<void(LanguageRequest&)> tweak = {})
{
    LanguageRequest r;
    r.model = SharedString(model);
    r.messages.push_back(ai::UserMessage{ai::Content::text("Hi")});
    if (tweak)
        tweak(r);
    return r;
}

// No JSON object starts with "!", so an error cannot pass for a body, and its text shows up in the
// failure message.
std::string json(const xstd::Result<RequestBody>& body)
{
    return body ? body->json : "!" + body.error().to_string();
}

struct Case {
    std::string name;
    std::string body;
    std::vector<std::string> contains;
    std::vector<std::string> lacks = {};
};

// Plain substring search: a fragment that spans several keys also fixes their order, and a word in
// `lacks` may occur in neither keys nor values. An error text could satisfy `lacks` alone, so each
// row also wants at least one fragment.
void check(const std::vector<Case>& table)
{
    for (const auto& c : table) {
        for (const auto& part : c.contains)
            EXPECT_NE(c.body.find(part), std::string::npos) << c.name << ": " << part << " in " << c.body;
        for (const auto& part : c.lacks)
            EXPECT_EQ(c.body.find(part), std::string::npos) << c.name << ": " << part << " in " << c.body;
    }
}

auto cc(ChatCompletionsKind kind, LanguageRequest r)
{
    return json(chat_completions_body(kind, r, false));
}

} // namespace

TEST(LanguageRequestBodies, ChatCompletionsScaling)
{
    using K = ChatCompletionsKind;
    // The whole body is compared here: options that were not set leave no key behind.
    EXPECT_EQ(cc(K::PublicAI, request("m")), R"({"model":"m","messages":[{"role":"user","content":"Hi"}],"stream":true})");
    // Temperature and penalties are doubled and kept in range: 0.7 gives 1.4, 1.5 would give 3.0
    // but stops at 2.0, -0.3 stops at 0.0, and a penalty of -3 stops at -2.0. A token limit of -5
    // becomes 0, and a limit of 0 is sent as 0 rather than treated as unset.
    check({
        {"temperature 0.7", cc(K::PublicAI, request("m", [](auto& r) { r.temperature = 0.7; })), {R"("temperature":1.4)"}},
        {"temperature 1.5", cc(K::PublicAI, request("m", [](auto& r) { r.temperature = 1.5; })), {R"("temperature":2.0)"}},
        {"temperature -0.3", cc(K::PublicAI, request("m", [](auto& r) { r.temperature = -0.3; })), {R"("temperature":0.0)"}},
        {"presence 0.5", cc(K::LMStudio, request("m", [](auto& r) { r.presence_penalty = 0.5; })), {R"("presence_penalty":1.0)"}},
        {"frequency -3", cc(K::LMStudio, request("m", [](auto& r) { r.frequency_penalty = -3; })), {R"("frequency_penalty":-2.0)"}},
        {"limit -5", cc(K::XAI, request("Grok3Mini", [](auto& r) { r.output_token_limit = -5; })),
         {R"("model":"grok-3-mini")", R"("max_completion_tokens":0)"}},
        {"limit 0", cc(K::PublicAI, request("m", [](auto& r) { r.output_token_limit = 0; })), {R"("max_completion_tokens":0)"}},
        {"vercel", cc(K::Vercel, request("VZeroOnePointFiveMedium", [](auto& r) {
             // Effort and system prompt are both set, so the row shows that this kind leaves them
             // out even when given.
             r.reasoning_effort = ReasoningEffort::THREE;
             r.system_prompt = SharedString("P");
         })),
         {R"("model":"v0-1.5-md")"}, {"reasoning_effort", "system"}},
        {"hugging face drops empty messages", cc(K::HuggingFace, request("m", [](auto& r) {
             // The expected list closes right after "Hi", which rules out both this empty reply
             // and a system message.
             r.messages.push_back(ai::AssistantMessage{ai::Content::text(""), std::nullopt});
             r.system_prompt = SharedString("P");
         })),
         {R"("messages":[{"role":"user","content":"Hi"}])"}},
        {"public ai keeps them", cc(K::PublicAI, request("m", [](auto& r) {
             r.messages.push_back(ai::AssistantMessage{ai::Content::text(""), std::nullopt});
             r.reasoning_effort = ReasoningEffort::ONE;
         })),
         {R"({"role":"assistant","content":""})", R"("reasoning_effort":"low")"}},
    });
}

TEST(LanguageRequestBodies, GenericRequestDebugCutsLongMessages)
{
    auto r = request("m", [](auto& r) {
        // The 200 letters are cut to 96 followed by "...". The temperature of 0.5 appears as 1.0,
        // so the debug text shows values after doubling.
        r.messages = {ai::UserMessage{ai::Content::text(std::string(200, 'a'))}};
        r.temperature = 0.5;
    });
    auto body = chat_completions_body(ChatCompletionsKind::PublicAI, r, true);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->debug, "GenericRequest { model: \"m\", messages: [User { content: Some(\"" + std::string(96, 'a') +
                               "...\") }], stream: true, temperature: Some(1.0) }");
}

TEST(LanguageRequestBodies, AnthropicBudgets)
{
    auto max_tokens = [](std::string model, std::optional<std::int64_t> limit, std::optional<ReasoningEffort> effort = {}) {
        // Capturing by reference works because request() runs the lambda before max_tokens
        // returns.
        return json(anthropic_body(request(model, [&](auto& r) {
                                       r.output_token_limit = limit;
                                       r.reasoning_effort = effort;
                                   }),
                                   false));
    };
    // For claude-opus-4-6, 128000 is both default and ceiling: 1000 stays, 200000 drops to 128000.
    // With thinking on, max_tokens has to exceed the budget, so a limit at or below it becomes
    // budget + 1: for a budget of 8000, 1000 and 8000 both give 8001, while 8002 stays. The comma
    // that closes some fragments pins the end of the number.
    check({
        {"default", max_tokens("claude-opus-4-6", {}), {R"("max_tokens":128000)"}, {"thinking"}},
        {"smaller limit", max_tokens("claude-opus-4-6", 1000), {R"("max_tokens":1000)"}},
        {"larger limit", max_tokens("claude-opus-4-6", 200000), {R"("max_tokens":128000)"}},
        {"other model", max_tokens("claude-3-haiku-20240307", {}), {R"("max_tokens":4096)"}},
        {"haiku latest", max_tokens("claude-3-5-haiku-latest", {}), {R"("max_tokens":8192)"}},
        {"thinking raises it", max_tokens("claude-opus-4-6", 1000, ReasoningEffort::THREE),
         {R"("max_tokens":8001,"stream":true,"thinking":{"type":"enabled","budget_tokens":8000})"}},
        {"limit equal to the smallest budget", max_tokens("claude-opus-4-6", 2000, ReasoningEffort::ONE),
         {R"("max_tokens":2001,)", R"("budget_tokens":2000)"}},
        {"limit equal to the largest budget", max_tokens("claude-opus-4-6", 8000, ReasoningEffort::THREE),
         {R"("max_tokens":8001,)"}},
        {"limit above the budget", max_tokens("claude-opus-4-6", 2001, ReasoningEffort::ONE), {R"("max_tokens":2001,)"}},
        {"limit well above the budget", max_tokens("claude-opus-4-6", 8002, ReasoningEffort::THREE),
         {R"("max_tokens":8002,)"}},
        {"negative limit", max_tokens("claude-opus-4-6", -5), {R"("max_tokens":0)"}},
        {"clamps", json(anthropic_body(request("m", [](auto& r) {
             // Clamped without doubling: 1.4 becomes 1.0, where the chat completions rows would
             // reach 2.0.
             r.temperature = 1.4;
             r.top_p = -0.3;
             r.top_k = -2;
             // Dropped for being empty; the expected messages hold the user's "Hi" alone, with the
             // system prompt in a key of its own.
             r.messages.push_back(ai::AssistantMessage{ai::Content::text(""), std::nullopt});
             r.system_prompt = SharedString("S");
         }),
                                       false)),
         {R"("temperature":1.0,"top_p":0.0,"top_k":0)", R"("messages":[{"role":"user","content":"Hi"}])", R"("system":"S")"}},
    });
}

TEST(LanguageRequestBodies, GeminiOpenRouterAndOllama)
{
    // Ollama's top_k is held to the range of an unsigned 32-bit integer: 2^40 becomes 4294967295
    // and -1 becomes 0. The 1 is widened before the shift because shifting a 32-bit int by 40 is
    // undefined.
    check({
        {"gemini text model", json(gemini_body(request("gemini-2.5-pro", [](auto& r) {
             // Goes out as given, neither doubled nor cut to 1.0.
             r.temperature = 1.7;
             r.reasoning_effort = ReasoningEffort::TWO;
         }),
                                               false)),
         {R"("responseModalities":["TEXT"])", R"("temperature":1.7)", R"("thinkingConfig":{"thinkingBudget":10000})",
          R"("tools":[])"}},
        {"open router without temperature", json(open_router_body(request("x/y"), false)),
         {R"("stream":true,"temperature":0.0,"usage":{"include":false})"}, {"max_tokens", "reasoning"}},
        {"open router narrows", json(open_router_body(request("x/y", [](auto& r) {
             // Sent unscaled. The row above shows that an unset temperature goes out as 0.0
             // instead of being left out.
             r.temperature = 0.7;
             r.output_token_limit = -3;
             r.system_prompt = SharedString("S");
         }),
                                                     false)),
         {R"("temperature":0.7)", R"("max_tokens":0)"}, {"system"}},
        {"ollama newest message only", json(ollama_body(request("l", [](auto& r) {
             // Neither "Hi" nor this "B" may reach the prompt, which holds just the newest
             // message's texts joined by a blank line. The image of that message is not passed on,
             // so "images" stays empty.
             r.messages.push_back(ai::AssistantMessage{ai::Content::text("B"), std::nullopt});
             r.messages.push_back(ai::UserMessage{ai::Content(std::vector<ai::Part>{
                 ai::TextPart{SharedString("X")}, ai::Base64File{SharedString("AAAA")}, ai::TextPart{SharedString("Y")}})});
         }))),
         {R"("prompt":"X\n\nY","images":[],"options":{},"think":null)"}},
        {"ollama top_k range", json(ollama_body(request("l", [](auto& r) { r.top_k = std::int64_t(1) << 40; }))),
         {R"("top_k":4294967295)"}},
        {"ollama negative top_k", json(ollama_body(request("l", [](auto& r) { r.top_k = -1; }))), {R"("top_k":0)"}},
    });
}

TEST(LanguageRequestBodies, ResponsesContinueFromTheNewestIdentifiedReply)
{
    auto body = [](std::string model, std::function<void(LanguageRequest&)> tweak) {
        return json(responses_body(request(model, std::move(tweak)), false));
    };
    check({
        {"skips an assistant reply without id", body("gpt-4o", [](auto& r) {
             // C is newer than B but has no id, so the search goes back to R1. D is sent as input,
             // while A and C are not.
             r.messages = {ai::UserMessage{ai::Content::text("A")},
                           ai::AssistantMessage{ai::Content::text("B"), SharedString("R1")},
                           ai::AssistantMessage{ai::Content::text("C"), std::nullopt}, ai::UserMessage{ai::Content::text("D")}};
         }),
         {R"("previous_response_id":"R1")", R"("text":"D")"}, {R"("text":"A")", R"("text":"C")"}},
        {"the newer of two identified replies", body("gpt-4o", [](auto& r) {
             r.messages = {ai::UserMessage{ai::Content::text("A")},
                           ai::AssistantMessage{ai::Content::text("B"), SharedString("R1")},
                           ai::UserMessage{ai::Content::text("C")},
                           ai::AssistantMessage{ai::Content::text("D"), SharedString("R2")},
                           ai::UserMessage{ai::Content::text("E")}};
         }),
         {R"("previous_response_id":"R2")"}, {"R1"}},
        {"newest is an assistant message", body("o3", [](auto& r) {
             // No reply has an id, so previous_response_id is absent. The newest message keeps its
             // assistant role, and the temperature is doubled and capped as in the chat
             // completions rows.
             r.messages.push_back(ai::AssistantMessage{ai::Content::text("B"), std::nullopt});
             r.temperature = 1.5;
             r.output_token_limit = -5;
         }),
         {R"("role":"assistant")", R"("tools":[])", R"("temperature":2.0)", R"("max_output_tokens":0)"},
         {"previous_response_id", "instructions"}},
        {"no messages", body("o1", [](auto& r) {
             // An empty history is not an error: the input becomes an empty list.
             r.messages.clear();
             r.temperature = -0.2;
         }),
         {R"("input":[])", R"("temperature":0.0)"}},
    });
    // Model ids are matched by case: "gpt-4o" is accepted above, "gpt-4O" is not. The text is
    // json's "!" followed by the two messages of the error chain.
    EXPECT_EQ(body("gpt-4O", {}), "!api request should be valid: model id should be valid");
}

} // namespace language_request_bodies_test
