#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "vovud-ai-chat/model/conversation_preview.hpp"
#include "vovud-ai-chat/model/message.hpp"
#include "vovud-ai-chat/model/thread.hpp"
#include "vovud-ai-chat/model/transient_conversation.hpp"
#include "vovud-ai-chat/model/vec_entity.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"

namespace vovud_ai_chat::xerod::message_task {
class MessageTaskManager;
}

namespace vovud_ai_chat::xmodels {

// Counts conversation loads, so that only the latest one fills the window,
// and marks a new conversation being stored, so that a second press of Enter
// or "New thread" before it exists starts nothing.
struct ConversationLoads {
    std::uint64_t latest = 0;
    bool is_starting = false;
};

// The chat window's state: the open conversation, the sidebar's previews, the
// bookmarks, the composer, the unsaved settings of a new conversation's
// column, the running replies, the content tab and the toasts.
struct AIChatWindowState {
    rizu::Entity<Conversation> conversation;
    VecEntity<ConversationPreview> conversation_preview_vec_entity;
    VecEntity<Message> bookmark_message_vec_entity;
    rizu::Entity<TransientConversation> transient_conversation;
    rizu::Entity<TransientThread> transient_thread;
    rizu::Entity<xerod::message_task::MessageTaskManager> message_task_manager;
    rizu::Entity<AIChatContentTab> content_tab;
    rizu::Entity<xtoaster::Toaster> toaster;
    rizu::Entity<ConversationLoads> conversation_loads;
    rizu::Entity<ConversationSectionLayout> conversation_section_layout;
    // In logical px; the root view reads it each frame, the sidebar's resize
    // handler writes it.
    std::shared_ptr<float> sidebar_width = std::make_shared<float>(300.0f);
    // The composer's metrics: its text rows (1 to 5, written by its text
    // area), the title bar above it and one text row, in pixels.
    std::uint64_t message_row_count = 1;
    float title_bar_height = 48.0f;
    float message_row_height = 26.0f;

    // An empty state with no conversation open. Defined with the engine,
    // which owns the task manager it makes.
    static AIChatWindowState create(rizu::App& app);
};

// The application global naming the data folder, whose "files" folder holds
// attachment copies and generated files.
struct DataFolder {
    std::filesystem::path path;

    std::filesystem::path files_dir() const { return path / "files"; }
};

} // namespace vovud_ai_chat::xmodels
