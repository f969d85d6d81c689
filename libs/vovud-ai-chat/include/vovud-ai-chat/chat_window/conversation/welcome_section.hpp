#pragma once

// The screen every chat window opens on: an animated greeting over two
// cards, one to start a conversation or open the settings, one with the
// maker's pages. Main thread.

#include <cstdint>

#include "rizu/element.hpp"
#include "rizu/entity_map.hpp"

namespace vovud_ai_chat {
struct AppState;
namespace xmodels {
struct AIChatWindowState;
}
} // namespace vovud_ai_chat

namespace vovud_ai_chat::ai_chat_window::xcomponents::welcome_section {

enum class WelcomeTextAnimatorStep : std::uint8_t { WelcomeTextHigh, WelcomeTextLow };

// The greeting's space above its underline: 20 px at first, shrinking
// linearly to 0 over 500 ms.
inline constexpr float welcome_title_raised_px = 20.0f;
inline constexpr std::int64_t welcome_title_settle_ms = 500;

class WelcomeSection {
public:
    WelcomeSection(rizu::Entity<xmodels::AIChatWindowState> window_state, rizu::Entity<AppState> app_state)
        : m_window_state(std::move(window_state)), m_app_state(std::move(app_state))
    {
    }

    rizu::AnyElement into_any_element() &&;

private:
    rizu::Entity<xmodels::AIChatWindowState> m_window_state;
    rizu::Entity<AppState> m_app_state;
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::welcome_section
