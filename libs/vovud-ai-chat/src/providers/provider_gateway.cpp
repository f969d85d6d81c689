/*
 * Renders requests and providers as one-line text in the style of Rust's debug output, with struct
 * names, braces and Some/None for optional values. The two debug_string overloads share
 * content_debug for message bodies, and the language one also uses optional_debug for its
 * settings. log_form does the same for a provider but keeps the key itself out of the text.
 */
#include "vovud-ai-chat/providers/provider_gateway.hpp"

#include <fmt/format.h>

#include "ai/json.hpp"
#include "ai/provider/provider_kind.hpp"

namespace vovud_ai_chat::xai {

namespace {

// A temperature of 0.5 reads "Some(0.5)" and an unset one "None", so unset stays distinct from
// zero. T must be a type fmt can format.
template <typename T>
std::string optional_debug(const std::optional<T>& value)
{
    return value ? fmt::format("Some({})", *value) : std::string("None");
}

// The codec appends to the string it is given, so a fresh one is passed for each content.
std::string content_debug(const ai::Content& content)
{
    std::string out;
    xstd::json::Codec<ai::Content>::debug(out, content);
    return out;
}

} // namespace

std::string debug_string(const LanguageRequest& request)
{
    std::string messages;
    for (const auto& message : request.messages) {
        // Each message adds some text, so an empty string here means that no message has been
        // written yet and no separator is due.
        if (!messages.empty())
            messages += ", ";
        if (const auto* user = std::get_if<ai::UserMessage>(&message))
            messages += fmt::format("User {{ content: {} }}", content_debug(user->content));
        else {
            // Anything but a user message must be an assistant message: std::get throws on another
            // alternative, so a new message type needs its own branch.
            const auto& assistant = std::get<ai::AssistantMessage>(message);
            messages += fmt::format("Assistant {{ content: {}, provider_message_id: {} }}",
                                    content_debug(assistant.content), optional_debug(assistant.provider_message_id));
        }
    }
    return fmt::format("Request {{ model_id: {}, messages: [{}], is_web_search_enabled: {}, reasoning_effort: {}, "
                       "system_prompt: {}, temperature: {}, output_token_limit: {}, presence_penalty: {}, "
                       "frequency_penalty: {}, top_p: {}, top_k: {} }}",
                       request.model_id, messages, request.is_web_search_enabled,
                       request.reasoning_effort ? xmodels::to_string(*request.reasoning_effort) : "None",
                       optional_debug(request.system_prompt), optional_debug(request.temperature),
                       optional_debug(request.output_token_limit), optional_debug(request.presence_penalty),
                       optional_debug(request.frequency_penalty), optional_debug(request.top_p),
                       optional_debug(request.top_k));
}

std::string debug_string(const ImageRequest& request)
{
    return fmt::format("Request {{ model_id: {}, content: {}, n: {}, size: {} }}", request.model_id,
                       content_debug(request.content), request.n, request.size);
}

// Shows only whether a key is set: "***" in quotes for a present key, None for an absent one.
std::string log_form(const ai::provider::Provider& provider)
{
    return fmt::format("Provider {{ kind: {}, id: {}, api_key: {} }}", ai::provider::kind_name(provider.kind()),
                       provider.id(), provider.api_key() ? "\"***\"" : "None");
}

} // namespace vovud_ai_chat::xai
