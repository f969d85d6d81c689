/*
 * Builds the JSON bodies of chat requests, one function for each API style, from the same
 * LanguageRequest. Each function settles the model first where ids are restricted, converts the
 * messages into the API's own shape, then adds the limits and sampling values that are set,
 * adapted to that API's ranges. A conversion that fails ends the function with its error, so a
 * half-built body is never returned. Most can also produce a debug text for logging, made only on
 * demand. Nothing is sent from here and no state is kept between calls.
 */
#include "ai/provider/language_request_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "ai/anthropic/message_content.hpp"
#include "ai/chat_completions/message.hpp"
#include "ai/google_ai/content.hpp"
#include "ai/open_router/message.hpp"
#include "ai/provider/google_ai/gemini_model.hpp"
#include "ai/provider/vercel/vercel_model.hpp"
#include "ai/provider/x_ai/x_ai_model.hpp"
#include "ai/responses/request.hpp"
#include "xstd/text.hpp"

namespace ai::provider {

namespace {

using xstd::json::Value;

constexpr std::size_t message_debug_chars = 96;

// A limit below zero cannot travel in an unsigned field: it is sent as 0.
std::uint64_t unsigned_limit(std::int64_t limit)
{
    return limit < 0 ? 0 : static_cast<std::uint64_t>(limit);
}

// The thread's 0..1 temperature on the API's 0..2 scale; "+ 0.0" turns -0 into 0.
double scaled_temperature(double t)
{
    // For example 0.7 becomes 1.4 and 1.5 becomes 2. fmin and fmax prefer the operand that is a
    // number, so NaN ends up as 0.
    return 2.0 * std::fmin(1.0, std::fmax(0.0, t)) + 0.0;
}

// The thread's -1..1 penalty on the API's -2..2 scale.
double scaled_penalty(double p)
{
    // The value is clamped, shifted to 0..2, doubled and shifted back: 0.5 gives (1.5 * 2) - 2 =
    // 1, and -3 gives -2.
    return ((std::fmin(1.0, std::fmax(-1.0, p)) + 1.0) * 2.0) - 2.0;
}

// For APIs whose range is already 0..1, and as the first step where the result is doubled
// afterwards. NaN becomes 0 here as well.
double unit_clamp(double v)
{
    return std::fmin(1.0, std::fmax(0.0, v));
}

xstd::Result<Value> value_of(const auto& record)
{
    return xstd::json::to_value(record);
}

std::string_view effort_text(ReasoningEffort effort)
{
    switch (effort) {
    case ReasoningEffort::ONE: return "low";
    case ReasoningEffort::TWO: return "medium";
    case ReasoningEffort::THREE: return "high";
    }
    // Reached only if the enum holds a value outside its named ones; the lowest effort is then
    // used.
    return "low";
}

xstd::Error invalid_request(std::string cause)
{
    return xstd::Error(std::move(cause)).context("api request should be valid");
}

// "Request { model: \"m\", stream: true }" from the body's members: the
// records' own field names and values.
std::string debug_of(std::string_view name, const Value& body)
{
    std::string out(name);
    out += " {";
    // The flag places the separators: an object without members prints as "Request {}", one with
    // two as "Request { a: 1, b: 2 }".
    bool first = true;
    for (const auto& [key, value] : body.as_object()) {
        out += first ? " " : ", ";
        first = false;
        out += key;
        out += ": ";
        out += value.dump();
    }
    out += first ? "}" : " }";
    return out;
}

bool is_empty(const chat_completions::MessageContent& content)
{
    // The content is either a text or a list of inputs, and the check looks only at length: a text
    // of spaces counts as not empty.
    if (auto* text = std::get_if<SharedString>(&content))
        return text->view().empty();
    return std::get<std::vector<chat_completions::Input>>(content).empty();
}

const Content& content_of(const RequestMessage& message)
{
    // The lambda's return type is spelled out because it would otherwise return a copy, and the
    // reference handed to the caller would dangle. The result refers into the message and lives no
    // longer than it.
    return std::visit([](const auto& m) -> const Content& { return m.content; }, message);
}

bool is_user(const RequestMessage& message)
{
    // Callers treat every message that is not from the user as the assistant's when they pick a
    // role.
    return std::holds_alternative<UserMessage>(message);
}

// The debug form of a chat-completions request: each message by its role,
// with its text cut to 96 characters (None for a list of parts).
std::string generic_debug(std::string_view name, const Value& body, const std::vector<chat_completions::Message>& messages)
{
    std::string out(name);
    out += " { ";
    bool first = true;
    // Walking the body keeps the log in the order of the JSON that is sent. The messages are
    // printed from the typed list instead, where role and text can be read without picking the
    // JSON apart.
    for (const auto& [key, value] : body.as_object()) {
        if (!first)
            out += ", ";
        first = false;
        out += key;
        out += ": ";
        if (key == "messages") {
            out += '[';
            for (std::size_t i = 0; i < messages.size(); ++i) {
                if (i)
                    out += ", ";
                const char* role = std::visit(
                    [](const auto& m) {
                        using M = std::decay_t<decltype(m)>;
                        if constexpr (std::is_same_v<M, chat_completions::UserMessage>)
                            return "User";
                        else if constexpr (std::is_same_v<M, chat_completions::AssistantMessage>)
                            return "Assistant";
                        else
                            return "System";
                    },
                    messages[i]);
                const auto& content = std::visit([](const auto& m) -> const auto& { return m.content; }, messages[i]);
                out += role;
                out += " { content: ";
                if (auto* text = std::get_if<SharedString>(&content)) {
                    out += "Some(";
                    xstd::json::debug_quoted(out, xstd::truncate_chars(text->view(), message_debug_chars));
                    out += ')';
                } else {
                    out += "None";
                }
                out += " }";
            }
            out += ']';
        } else if (key == "model" || key == "stream") {
            out += value.dump();
        } else {
            // The remaining members are optional ones that appear in the body only when set, so
            // they are shown wrapped, as in "max_completion_tokens: Some(300)".
            out += "Some(";
            out += value.dump();
            out += ')';
        }
    }
    out += " }";
    return out;
}

} // namespace

xstd::Result<RequestBody> chat_completions_body(ChatCompletionsKind kind, const LanguageRequest& request,
                                                bool with_debug)
{
    // xAI and Vercel ids must parse to a known model and are replaced by the id their API uses.
    // For other kinds the id goes out as it came, unchecked.
    std::string model(request.model.view());
    if (kind == ChatCompletionsKind::XAI) {
        auto m = x_ai::parse_x_ai_model(request.model.view());
        if (!m)
            return std::unexpected(invalid_request("model id should be valid"));
        model = x_ai::api_id(*m);
    } else if (kind == ChatCompletionsKind::Vercel) {
        auto m = vercel::parse_vercel_model(request.model.view());
        if (!m)
            return std::unexpected(invalid_request("Matching variant not found"));
        model = vercel::api_id(*m);
    }
    // These two kinds use a shorter record: it carries neither the system prompt nor the reasoning
    // effort, and the debug text names it "Request".
    bool smaller_record = kind == ChatCompletionsKind::Vercel || kind == ChatCompletionsKind::HuggingFace;

    std::vector<chat_completions::Message> messages;
    for (const auto& message : request.messages) {
        auto converted = chat_completions::Message::from_request_message(message);
        // The test runs on the converted message, since that is what would be sent. Only Hugging
        // Face requests drop empty messages; the other kinds keep them.
        if (kind == ChatCompletionsKind::HuggingFace &&
            is_empty(std::visit([](const auto& m) -> const auto& { return m.content; }, converted)))
            continue;
        messages.push_back(std::move(converted));
    }
    if (request.system_prompt && !smaller_record)
        messages.emplace_back(chat_completions::SystemMessage{chat_completions::MessageContent(*request.system_prompt)});

    Value body = Value::object();
    body.insert("model", Value(model));
    body.insert("messages", XSTD_TRY(value_of(messages)));
    if (request.reasoning_effort && !smaller_record)
        body.insert("reasoning_effort", Value(effort_text(*request.reasoning_effort)));
    body.insert("stream", Value(true));
    // From here on an unset value leaves its member out, so the API applies its own default.
    if (request.output_token_limit)
        body.insert("max_completion_tokens", Value(unsigned_limit(*request.output_token_limit)));
    if (request.temperature)
        body.insert("temperature", Value(scaled_temperature(*request.temperature)));
    if (request.presence_penalty)
        body.insert("presence_penalty", Value(scaled_penalty(*request.presence_penalty)));
    if (request.frequency_penalty)
        body.insert("frequency_penalty", Value(scaled_penalty(*request.frequency_penalty)));
    // Unlike the temperature and the penalties, top_p is neither scaled nor clamped.
    if (request.top_p)
        body.insert("top_p", Value(*request.top_p));

    RequestBody out{body.dump(), {}};
    // The debug text reads the typed messages alongside the body, so the list has to match what
    // was serialized above.
    if (with_debug)
        out.debug = generic_debug(smaller_record ? "Request" : "GenericRequest", body, messages);
    return out;
}

std::uint64_t anthropic_default_max_tokens(std::string_view model)
{
    // Anthropic's API requires max_tokens in each request, so there must be a value even when the
    // user sets no limit. Ids are compared in full: one with an extra suffix does not match its
    // row and gets the 4096 at the end.
    struct Row {
        std::string_view id;
        std::uint64_t max_tokens;
    };
    static constexpr Row table[] = {
        {"claude-opus-4-6", 128000},         {"claude-opus-4-5", 64000},   {"claude-sonnet-4-5", 64000},
        {"claude-haiku-4-5", 64000},         {"claude-opus-4-1", 32000},   {"claude-opus-4-0", 32000},
        {"claude-sonnet-4-0", 64000},        {"claude-3-7-sonnet-latest", 64000},
        {"claude-3-5-haiku-latest", 8192},
    };
    for (const auto& row : table)
        if (row.id == model)
            return row.max_tokens;
    return 4096;
}

xstd::Result<RequestBody> anthropic_body(const LanguageRequest& request, bool with_debug)
{
    // Doubles as the switch for thinking: while it is unset, no thinking member is written.
    std::optional<std::uint64_t> budget;
    if (request.reasoning_effort) {
        switch (*request.reasoning_effort) {
        case ReasoningEffort::ONE: budget = 2000; break;
        case ReasoningEffort::TWO: budget = 5000; break;
        case ReasoningEffort::THREE: budget = 8000; break;
        }
    }
    std::uint64_t max_tokens = anthropic_default_max_tokens(request.model.view());
    // The user's limit can lower the model's maximum but not raise it: for a model with 64000, a
    // limit of 1000 gives 1000 and one of 200000 leaves 64000. A negative limit becomes 0.
    if (request.output_token_limit && *request.output_token_limit < static_cast<std::int64_t>(max_tokens))
        max_tokens = unsigned_limit(*request.output_token_limit);
    // The API wants max_tokens to be greater than the thinking budget. This must run after the
    // user's limit is applied: a limit of 1000 with a budget of 5000 is raised to 5001.
    if (budget && max_tokens < *budget + 1)
        max_tokens = *budget + 1;

    Value messages = Value::array();
    for (const auto& message : request.messages) {
        auto content = ai::anthropic::MessageContent::from_content(content_of(message));
        // The converted content is a text or a list of blocks; both have to be tested, each
        // through its own way of asking.
        bool empty = std::visit(
            [](const auto& c) {
                if constexpr (std::is_same_v<std::decay_t<decltype(c)>, SharedString>)
                    return c.view().empty();
                else
                    return c.empty();
            },
            content);
        if (empty)
            continue;
        Value m = Value::object();
        m.insert("role", Value(is_user(message) ? "user" : "assistant"));
        m.insert("content", XSTD_TRY(value_of(content)));
        messages.push_back(std::move(m));
    }

    Value body = Value::object();
    body.insert("model", Value(request.model.view()));
    body.insert("messages", std::move(messages));
    body.insert("max_tokens", Value(max_tokens));
    body.insert("stream", Value(true));
    if (budget) {
        Value thinking = Value::object();
        thinking.insert("type", Value("enabled"));
        thinking.insert("budget_tokens", Value(*budget));
        body.insert("thinking", std::move(thinking));
    }
    // Anthropic takes the system prompt as a top-level member and not as a message with a role of
    // its own.
    if (request.system_prompt)
        body.insert("system", Value(request.system_prompt->view()));
    // This API's temperature runs from 0 to 1, so the value is only clamped and not doubled as for
    // chat completions.
    if (request.temperature)
        body.insert("temperature", Value(unit_clamp(*request.temperature)));
    if (request.top_p)
        body.insert("top_p", Value(unit_clamp(*request.top_p)));
    if (request.top_k)
        body.insert("top_k", Value(unsigned_limit(*request.top_k)));
    return RequestBody{body.dump(), with_debug ? debug_of("Request", body) : std::string()};
}

xstd::Result<RequestBody> gemini_body(const LanguageRequest& request, bool with_debug)
{
    using google_ai::GeminiModel;
    // The id is resolved to the enum because the output modalities below depend on the model. An
    // id that matches no variant stops here, before any message is converted.
    std::optional<GeminiModel> model;
    for (GeminiModel m : xstd::EnumVariants<GeminiModel>::variants)
        if (google_ai::id(m) == request.model.view())
            model = m;
    if (!model)
        return xstd::err("Matching variant not found");

    Value contents = Value::array();
    for (const auto& message : request.messages) {
        auto content = ai::google_ai::Content::from_message_content(content_of(message));
        // The role is set separately because the conversion sees only the content and not who
        // wrote it. Gemini's name for the assistant's side is "model".
        content.role = is_user(message) ? ai::google_ai::Role::User : ai::google_ai::Role::Model;
        contents.push_back(XSTD_TRY(value_of(content)));
    }

    Value config = Value::object();
    Value modalities = Value::array();
    // Asks for the kinds of output the chosen model lists; every kind other than Image is
    // requested as text.
    for (Modality m : google_ai::output_modalities(*model))
        modalities.push_back(Value(m == Modality::Image ? "IMAGE" : "TEXT"));
    config.insert("responseModalities", std::move(modalities));
    // The limit and the sampling values pass through as they are in this body, with no scaling or
    // clamping.
    if (request.output_token_limit)
        config.insert("maxOutputTokens", Value(*request.output_token_limit));
    if (request.temperature)
        config.insert("temperature", Value(*request.temperature));
    if (request.top_p)
        config.insert("topP", Value(*request.top_p));
    if (request.top_k)
        config.insert("topK", Value(*request.top_k));
    if (request.reasoning_effort) {
        // The budgets are 5000, 10000 and 20000 tokens, larger than those in anthropic_body. The
        // last branch takes whatever is neither ONE nor TWO.
        std::uint64_t budget = *request.reasoning_effort == ReasoningEffort::ONE   ? 5000
                               : *request.reasoning_effort == ReasoningEffort::TWO ? 10000
                                                                                   : 20000;
        Value thinking = Value::object();
        thinking.insert("thinkingBudget", Value(budget));
        config.insert("thinkingConfig", std::move(thinking));
    }

    Value body = Value::object();
    body.insert("model", Value(request.model.view()));
    body.insert("contents", std::move(contents));
    if (request.system_prompt) {
        ai::google_ai::SystemInstruction instruction;
        instruction.parts.emplace_back(ai::google_ai::TextPart{*request.system_prompt, std::nullopt});
        body.insert("systemInstruction", XSTD_TRY(value_of(instruction)));
    }
    body.insert("generationConfig", std::move(config));
    // The tools member is written even without web search, as an empty array.
    Value tools = Value::array();
    if (request.web_search) {
        Value search = Value::object();
        // The search tool has no settings here: its presence with an empty object is what turns it
        // on.
        search.insert("googleSearch", Value::object());
        tools.push_back(std::move(search));
    }
    body.insert("tools", std::move(tools));
    return RequestBody{body.dump(), with_debug ? debug_of("Request", body) : std::string()};
}

xstd::Result<RequestBody> open_router_body(const LanguageRequest& request, bool with_debug)
{
    auto messages = open_router::messages_from_request(request.messages);
    Value body = Value::object();
    body.insert("model", Value(request.model.view()));
    body.insert("messages", XSTD_TRY(value_of(messages)));
    body.insert("stream", Value(true));
    if (request.output_token_limit)
        body.insert("max_tokens", Value(unsigned_limit(*request.output_token_limit)));
    // The temperature is always part of this body: an unset one is sent as 0, while the other
    // builders leave it out. It is narrowed to float first.
    float temperature = request.temperature ? static_cast<float>(*request.temperature) : 0.0f;
    body.insert("temperature", Value(xstd::json::widen_f32(temperature)));
    Value usage = Value::object();
    // Asks OpenRouter not to add its usage accounting to the reply.
    usage.insert("include", Value(false));
    body.insert("usage", std::move(usage));
    return RequestBody{body.dump(), with_debug ? debug_of("Request", body) : std::string()};
}

xstd::Result<RequestBody> responses_body(const LanguageRequest& request, bool with_debug)
{
    namespace r = ai::responses;
    auto model = r::model_from_id(request.model.view());
    if (!model)
        return std::unexpected(invalid_request("model id should be valid"));

    r::Request out;
    out.model = *model;
    // Searches from the newest message backwards and stops at the first assistant message with a
    // provider id. With replies A and B in the thread, B is used. The id links the request to the
    // conversation the server already holds.
    for (auto it = request.messages.rbegin(); it != request.messages.rend(); ++it) {
        const auto* assistant = std::get_if<AssistantMessage>(&*it);
        if (assistant && assistant->provider_message_id) {
            out.previous_response_id = assistant->provider_message_id;
            break;
        }
    }
    std::vector<r::InputListItem> input;
    // Only the newest message is sent, as the earlier ones are reached through
    // previous_response_id. An empty thread gives an empty input list.
    if (!request.messages.empty()) {
        const auto& newest = request.messages.back();
        r::InputMessage item;
        item.role = is_user(newest) ? r::ItemRole::User : r::ItemRole::Assistant;
        item.content = r::input_content_from_content(content_of(newest));
        input.emplace_back(std::move(item));
    }
    out.input = r::RequestInput(std::move(input));

    std::vector<r::Tool> tools;
    using M = r::OpenAIModel;
    // The models that are offered the image generation tool; for any other model the tool is left
    // out. A newly added model gets it only if it is listed here.
    static constexpr M image_tool_models[] = {M::Gpt5,   M::Gpt5Mini,   M::Gpt5Nano, M::Gpt4_1,
                                              M::Gpt4_1Mini, M::Gpt4_1Nano, M::Gpt4o, M::Gpt4oMini};
    if (std::find(std::begin(image_tool_models), std::end(image_tool_models), *model) != std::end(image_tool_models))
        tools.emplace_back(r::ImageGeneration{});
    if (request.web_search)
        tools.emplace_back(r::WebSearch{});
    out.tools = std::move(tools);
    out.instructions = request.system_prompt;
    // The detour through unsigned_limit only raises negative limits to 0; a value that is not
    // negative survives the cast back unchanged.
    if (request.output_token_limit)
        out.max_output_tokens = static_cast<std::int64_t>(unsigned_limit(*request.output_token_limit));
    // Clamped to 0..1 and then doubled, so 0.4 becomes 0.8 and 3 becomes 2. top_p below is passed
    // on unchanged.
    if (request.temperature)
        out.temperature = 2.0 * unit_clamp(*request.temperature);
    out.top_p = request.top_p;
    out.stream = true;

    // Serializing can fail, and then the function returns before any debug text is made.
    RequestBody body{XSTD_TRY(r::write_request(out)), {}};
    if (with_debug)
        body.debug = xstd::json::debug_string(out);
    return body;
}

xstd::Result<RequestBody> ollama_body(const LanguageRequest& request)
{
    // The prompt is the joined text of the newest message alone; without messages it stays empty.
    std::string prompt;
    if (!request.messages.empty())
        prompt = std::string(join_text_parts(content_of(request.messages.back())).view());

    // Holds only the values that are set, but the object itself is always sent, even when empty.
    Value options = Value::object();
    if (request.frequency_penalty)
        options.insert("repeat_penalty", Value(xstd::json::widen_f32(static_cast<float>(*request.frequency_penalty))));
    if (request.temperature)
        options.insert("temperature", Value(xstd::json::widen_f32(static_cast<float>(*request.temperature))));
    if (request.top_k) {
        // An unsigned 32-bit field: out-of-range values are clamped into it.
        auto k = std::clamp<std::int64_t>(*request.top_k, 0, std::numeric_limits<std::uint32_t>::max());
        // For example -1 becomes 0 and 5000000000 becomes 4294967295.
        options.insert("top_k", Value(static_cast<std::uint64_t>(k)));
    }
    if (request.top_p)
        options.insert("top_p", Value(xstd::json::widen_f32(static_cast<float>(*request.top_p))));

    // The images list and think are fixed values that do not depend on the request. No step here
    // can fail, and the debug text is left empty because this builder has no with_debug switch.
    Value body = Value::object();
    body.insert("stream", Value(true));
    body.insert("model", Value(request.model.view()));
    body.insert("prompt", Value(prompt));
    body.insert("images", Value::array());
    body.insert("options", std::move(options));
    body.insert("think", Value(nullptr));
    return RequestBody{body.dump(), {}};
}

} // namespace ai::provider
