/*
 * Turns the store's identifier enums into SQL names. Each to_string uses the enumerator's number
 * as an index into its own array, so the order of names must match the order of the enum. The
 * table's name comes first and its columns follow.
 */
#include "vovud-ai-chat/store/iden.hpp"

#include <array>
#include <cstddef>

namespace vovud_ai_chat::xdb {

namespace {

// at() throws std::out_of_range for a number past the end, where plain indexing would read outside
// the array.
template <std::size_t N, typename E>
std::string_view lookup(const std::array<std::string_view, N>& names, E iden)
{
    return names.at(static_cast<std::size_t>(iden));
}

} // namespace

std::string_view conversation::to_string(ConversationIden iden)
{
    static constexpr std::array<std::string_view, 9> names = {
        "conversations", "id", "name", "provider_id", "is_pinned",
        "is_temporary", "is_web_search_enabled", "updated_at", "created_at",
    };
    return lookup(names, iden);
}

std::string_view thread::to_string(ThreadIden iden)
{
    static constexpr std::array<std::string_view, 16> names = {
        "threads", "id", "conversation_id", "provider_id", "model_id",
        "message_context_limit", "output_token_limit", "temperature",
        "presence_penalty", "frequency_penalty", "top_p", "top_k",
        "system_prompt", "reasoning_effort", "updated_at", "created_at",
    };
    return lookup(names, iden);
}

std::string_view message::to_string(MessageIden iden)
{
    static constexpr std::array<std::string_view, 9> names = {
        "messages", "id", "thread_id", "role", "content",
        "is_pinned", "provider_message_id", "updated_at", "created_at",
    };
    return lookup(names, iden);
}

std::string_view prompt::to_string(PromptIden iden)
{
    // Index 0 gives "prompts" and index 3 gives "content"; a name added in the middle shifts all
    // later ones, so the enum must change with it.
    static constexpr std::array<std::string_view, 6> names = {
        "prompts", "id", "name", "content", "updated_at", "created_at",
    };
    return lookup(names, iden);
}

} // namespace vovud_ai_chat::xdb
