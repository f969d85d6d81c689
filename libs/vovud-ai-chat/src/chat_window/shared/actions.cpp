/*
 * Adds the chat window's three action types to the given registration list.
 */
#include "vovud-ai-chat/chat_window/shared/actions.hpp"

namespace vovud_ai_chat::ai_chat_window {

void register_actions(rizu::ActionRegistrations& list)
{
    list.add<ConversationInputSend, NewConversationInputSend, NewConversation>();
}

} // namespace vovud_ai_chat::ai_chat_window
