#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ai/content.hpp"
#include "rizu/shared_string.hpp"

namespace vovud_ai_chat::xmodels {

// Stored as "User" or "Assistant".
enum class Role { User, Assistant };

std::string_view to_string(Role role);

// The reply state of a message. A reply that failed, or that was cut when
// the program stopped, is read back from the store as Errored with its
// failure; every other stored message reads as Ready.
enum class AsyncStatus { Ready, Awaiting, Succeeded, Errored };

struct Message {
    std::int64_t id = 0;
    std::int64_t thread_id = 0;
    Role role = Role::User;
    // The provider's id of this reply; absent when the provider gave none, so
    // no empty id is ever sent back to a provider.
    std::optional<rizu::SharedString> provider_message_id;
    // Absent for an assistant message whose reply has produced nothing yet.
    std::optional<ai::Content> content;
    std::optional<bool> is_pinned;
    AsyncStatus async_status = AsyncStatus::Ready;
    // Why an Errored reply failed, in the words its notice used.
    std::optional<rizu::SharedString> failure;
};

// Appends a streamed text chunk: chunks that follow one another land in one
// text part, and text after a non-text part starts a new one.
void append_message_text(Message& message, std::string_view chunk);
// Adds a part: text joins the last text part, anything else is appended.
void add_message_part(Message& message, const ai::Part& part);

} // namespace vovud_ai_chat::xmodels
