#pragma once

// The JSON body each provider family sends for a language request, and the
// debug form its request record is logged in. Bodies are compact, keys in
// the order the providers document.

#include <string>

#include "ai/provider/provider_like.hpp"

namespace ai::provider {

struct RequestBody {
    std::string json;
    // The record's debug form, made only when asked for.
    std::string debug;
};

// Chat-completions families.
enum class ChatCompletionsKind { XAI, Vercel, PublicAI, LMStudio, HuggingFace };

// xAI and Vercel v0 name their models by the catalogue member's name and
// send its API id; an unknown name fails with "api request should be valid".
xstd::Result<RequestBody> chat_completions_body(ChatCompletionsKind kind, const LanguageRequest& request,
                                                bool with_debug);
xstd::Result<RequestBody> anthropic_body(const LanguageRequest& request, bool with_debug);
// Fails with "Matching variant not found" for an id that is no Gemini model.
xstd::Result<RequestBody> gemini_body(const LanguageRequest& request, bool with_debug);
xstd::Result<RequestBody> open_router_body(const LanguageRequest& request, bool with_debug);
// Fails with "api request should be valid" for an id that is no OpenAI model.
// Only the newest message is sent; the server continues from the newest
// assistant reply that carries the provider's id.
xstd::Result<RequestBody> responses_body(const LanguageRequest& request, bool with_debug);
xstd::Result<RequestBody> ollama_body(const LanguageRequest& request);

// Anthropic's output budget of a model when the thread sets none.
std::uint64_t anthropic_default_max_tokens(std::string_view model);

} // namespace ai::provider
