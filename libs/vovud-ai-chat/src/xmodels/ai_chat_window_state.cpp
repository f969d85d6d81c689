#include "vovud-ai-chat/xmodels/ai_chat_window_state.hpp"

namespace vovud_ai_chat::xmodels {

AIChatWindowState AIChatWindowState::create(rizu::App& app)
{
    auto threads = VecEntity<Thread>::create(app);
    return AIChatWindowState{
        .conversation = app.new_entity<Conversation>([&] { return Conversation{.thread_vec_entity = threads}; }),
        .conversation_preview_vec_entity = VecEntity<ConversationPreview>::create(app),
        .bookmark_message_vec_entity = VecEntity<Message>::create(app),
    };
}

} // namespace vovud_ai_chat::xmodels
