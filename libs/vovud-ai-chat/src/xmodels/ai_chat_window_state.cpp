/*
 * Builds the starting state of the chat window and switches its content tab. The state is a bundle
 * of entity handles, so a part can be observed and updated without touching the others. The thread
 * list and the attached-file list are entities of their own, held by the conversation entities.
 */
#include "vovud-ai-chat/xmodels/ai_chat_window_state.hpp"

namespace vovud_ai_chat::xmodels {

AIChatWindowState AIChatWindowState::create(rizu::App& app)
{
    // Made first, because the conversation's builder below stores this handle.
    auto threads = VecEntity<Thread>::create(app);
    return AIChatWindowState{
        .conversation = app.new_entity<Conversation>([&] { return Conversation{.thread_vec_entity = threads}; }),
        .conversation_preview_vec_entity = VecEntity<ConversationPreview>::create(app),
        .bookmark_message_vec_entity = VecEntity<Message>::create(app),
        .transient_conversation = app.new_entity<TransientConversation>([&] {
            return TransientConversation{.file_path_vec_entity = VecEntity<AttachedFile>::create(app)};
        }),
        .transient_thread = app.new_entity<TransientThread>([] { return TransientThread{}; }),
        .message_task_manager = app.new_entity<xerod::message_task::MessageTaskManager>(
            [] { return xerod::message_task::MessageTaskManager{}; }),
        .content_tab = app.new_entity<AIChatContentTab>([] { return AIChatContentTab{}; }),
        .toaster = xtoaster::new_toaster(app),
        .conversation_loads = app.new_entity<ConversationLoads>([] { return ConversationLoads{}; }),
        .conversation_section_layout =
            app.new_entity<ConversationSectionLayout>([] { return ConversationSectionLayout{}; }),
    };
}


void set_ai_chat_content_tab(rizu::App& app, const rizu::Entity<AIChatContentTab>& tab, std::uint8_t value)
{
    tab.update(app, [&](AIChatContentTab& t, rizu::Context<AIChatContentTab>& cx) {
        // The value is stored without a range check, and observers are notified even when the tab
        // stays the same.
        t.value = value;
        cx.notify();
    });
}

} // namespace vovud_ai_chat::xmodels
