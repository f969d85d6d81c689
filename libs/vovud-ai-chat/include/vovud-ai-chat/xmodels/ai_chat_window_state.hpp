#pragma once

#include <filesystem>

#include "vovud-ai-chat/xmodels/conversation_preview.hpp"
#include "vovud-ai-chat/xmodels/message.hpp"
#include "vovud-ai-chat/xmodels/thread.hpp"
#include "vovud-ai-chat/xmodels/vec_entity.hpp"

namespace vovud_ai_chat::xmodels {

// The parts of a chat window's state that the store operations change: the
// open conversation, the sidebar's previews and the bookmarks.
struct AIChatWindowState {
    rizu::Entity<Conversation> conversation;
    VecEntity<ConversationPreview> conversation_preview_vec_entity;
    VecEntity<Message> bookmark_message_vec_entity;

    // An empty state with no conversation open.
    static AIChatWindowState create(rizu::App& app);
};

// The application global naming the data folder, whose "files" folder holds
// attachment copies and generated files.
struct DataFolder {
    std::filesystem::path path;

    std::filesystem::path files_dir() const { return path / "files"; }
};

} // namespace vovud_ai_chat::xmodels
