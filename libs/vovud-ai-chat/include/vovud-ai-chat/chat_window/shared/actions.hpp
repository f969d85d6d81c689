#pragma once

// The chat window's own actions: send from the open conversation's composer,
// send the first message from the new-conversation screen, and start a new
// conversation.

#include <string_view>

#include <rizu/action.hpp>
#include <rizu/action_registry.hpp>

namespace vovud_ai_chat::ai_chat_window {

struct ConversationInputSend : rizu::ActionBase<ConversationInputSend> {
    static constexpr std::string_view action_name = "conversation_input::Send";
};
struct NewConversationInputSend : rizu::ActionBase<NewConversationInputSend> {
    static constexpr std::string_view action_name = "new_conversation_input::Send";
};
struct NewConversation : rizu::ActionBase<NewConversation> {
    static constexpr std::string_view action_name = "ai_chat_window::NewConversation";
};

// Adds the three to the program-wide list.
void register_actions(rizu::ActionRegistrations& list);

} // namespace vovud_ai_chat::ai_chat_window
