#pragma once

// The chat window's content panel: the welcome screen, the new-conversation
// screen or the open conversation, by the window's content tab. It keeps the
// composer's text, which the two composing screens share, so that a draft
// survives every switch between them. Main thread.

#include "rizu/element.hpp"
#include "rizu/entity_map.hpp"

namespace vovud_ai_chat {
struct AppState;
namespace xmodels {
struct AIChatWindowState;
}
} // namespace vovud_ai_chat

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_content {

class AIChatContent {
public:
    AIChatContent(rizu::Entity<xmodels::AIChatWindowState> window_state, rizu::Entity<AppState> app_state)
        : m_window_state(std::move(window_state)), m_app_state(std::move(app_state))
    {
    }

    rizu::AnyElement into_any_element() &&;

private:
    rizu::Entity<xmodels::AIChatWindowState> m_window_state;
    rizu::Entity<AppState> m_app_state;
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_content
