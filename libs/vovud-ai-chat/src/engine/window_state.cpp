/*
 * Builds the entities behind a chat window in one call, each starting out empty or default, and
 * returns them together as one state value.
 */
#include "vovud-ai-chat/engine/message_task_manager.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::xmodels {

AIChatWindowState AIChatWindowState::create(rizu::App& app)
{
    // Made ahead of the state because the conversation's initialiser captures this handle and
    // stores it as its thread list.
    auto threads = VecEntity<Thread>::create(app);
    AIChatWindowState state{
        .conversation = app.new_entity<Conversation>([&] { return Conversation{.thread_vec_entity = threads}; }),
        .conversation_preview_vec_entity = VecEntity<ConversationPreview>::create(app),
        .bookmark_message_vec_entity = VecEntity<Message>::create(app),
        .transient_conversation = app.new_entity<TransientConversation>([&] {
            // The attachment list is created while its owner is being built, so the transient
            // conversation has a list from the start.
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
    // Toasts stay until closed: below the title bar they never hide its buttons.
    state.toaster.update(app, [&](xtoaster::Toaster& t, rizu::Context<xtoaster::Toaster>&) {
        // Needs the finished state: the height is not set by the initialisers above, so the inset
        // comes from the type's own default.
        t.set_top_inset(state.title_bar_height);
    });
    return state;
}

} // namespace vovud_ai_chat::xmodels
