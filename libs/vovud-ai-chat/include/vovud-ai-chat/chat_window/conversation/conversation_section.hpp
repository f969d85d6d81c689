#pragma once

// The open conversation's screen: the thread columns, with the temporary
// banner above them, and the composer under them (or, in the vertical
// layout, left to the columns' row). Main thread.

#include "rizu/element.hpp"
#include "rizu/entity_map.hpp"

namespace headless {
class TextInputRenderer;
}
namespace vovud_ai_chat {
struct AppState;
namespace xmodels {
struct AIChatWindowState;
}
} // namespace vovud_ai_chat

namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_section {

inline constexpr const char* temporary_banner_text = "Temporary conversation will not be saved.";

class ConversationSection {
public:
    ConversationSection(rizu::Entity<headless::TextInputRenderer> message_text_area_renderer,
                        rizu::Entity<xmodels::AIChatWindowState> window_state, rizu::Entity<AppState> app_state)
        : m_message_text_area_renderer(std::move(message_text_area_renderer)),
          m_window_state(std::move(window_state)), m_app_state(std::move(app_state))
    {
    }

    rizu::AnyElement into_any_element() &&;

private:
    rizu::Entity<headless::TextInputRenderer> m_message_text_area_renderer;
    rizu::Entity<xmodels::AIChatWindowState> m_window_state;
    rizu::Entity<AppState> m_app_state;
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_section
