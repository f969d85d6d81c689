#pragma once

// The drawer in which a conversation is renamed, opened from its sidebar
// row's menu. Save stores the field's text as it is, the empty text
// included; a conversation without a name whose field was never edited is
// left alone.

#include <cstdint>

#include "rizu/entity_map.hpp"

namespace headless {
struct PopperContentRenderer;
}
namespace vovud_ui {
class DrawerContent;
}
namespace vovud_ai_chat::xmodels {
struct AIChatWindowState;
}

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation {

// Closes the menu through `menu` first.
rizu::Entity<vovud_ui::DrawerContent> edit_conversation_drawer_content(
    const rizu::Entity<headless::PopperContentRenderer>& menu,
    const rizu::Entity<xmodels::AIChatWindowState>& window_state, std::int64_t conversation_id, rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation
