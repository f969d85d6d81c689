#pragma once

// The confirmation before a conversation is deleted, opened from a sidebar
// row's menu and from the title bar. Confirming shows the new-conversation
// screen and deletes the conversation; Cancel changes nothing.

#include <cstdint>

#include "rizu/entity_map.hpp"

namespace vovud_ui {
class DialogContent;
}
namespace vovud_ai_chat::xmodels {
struct AIChatWindowState;
}

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation {

rizu::Entity<vovud_ui::DialogContent> delete_conversation_dialog_content(
    std::int64_t conversation_id, const rizu::Entity<xmodels::AIChatWindowState>& window_state, rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation
