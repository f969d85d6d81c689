#pragma once

#include <string_view>

// The identifier sets of the store's tables: the first member names the table,
// the others its columns, in declared order. Statements and row readers name
// tables and columns only through these.
namespace vovud_ai_chat::xdb {

namespace conversation {
enum class ConversationIden {
    Table,
    Id,
    Name,
    ProviderId,
    IsPinned,
    IsTemporary,
    IsWebSearchEnabled,
    UpdatedAt,
    CreatedAt,
};
std::string_view to_string(ConversationIden iden);
} // namespace conversation

namespace thread {
enum class ThreadIden {
    Table,
    Id,
    ConversationId,
    ProviderId,
    ModelId,
    MessageContextLimit,
    OutputTokenLimit,
    Temperature,
    PresencePenalty,
    FrequencyPenalty,
    TopP,
    TopK,
    SystemPrompt,
    ReasoningEffort,
    UpdatedAt,
    CreatedAt,
};
std::string_view to_string(ThreadIden iden);
} // namespace thread

namespace message {
enum class MessageIden {
    Table,
    Id,
    ThreadId,
    Role,
    Content,
    IsPinned,
    ProviderMessageId,
    UpdatedAt,
    CreatedAt,
};
std::string_view to_string(MessageIden iden);
} // namespace message

namespace prompt {
enum class PromptIden {
    Table,
    Id,
    Name,
    Content,
    UpdatedAt,
    CreatedAt,
};
std::string_view to_string(PromptIden iden);
} // namespace prompt

} // namespace vovud_ai_chat::xdb
