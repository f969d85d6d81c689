#pragma once

// The chat window's title bar: the sidebar toggle, new conversation and the
// product title on the left; delete conversation, new thread, bookmarks,
// appearance and settings on the right; the window controls last. Which
// buttons show follows the open conversation and the content tab each frame.

#include <functional>
#include <memory>
#include <string>

#include "rizu/element.hpp"
#include "rizu/entity_map.hpp"

namespace vovud_ai_chat {
struct AppState;
namespace xmodels {
struct AIChatWindowState;
}
} // namespace vovud_ai_chat

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar {

// "No bookmarked messages", "1 bookmarked message", "{n} bookmarked messages".
std::string bookmarks_tooltip(std::size_t count);

class AIChatTitleBar {
public:
    // Collapses or expands the window's sidebar.
    using ToggleSidebar = std::shared_ptr<const std::function<void(rizu::App&)>>;

    AIChatTitleBar(ToggleSidebar toggle_sidebar, rizu::Entity<xmodels::AIChatWindowState> window_state,
                   rizu::Entity<AppState> app_state)
        : m_toggle_sidebar(std::move(toggle_sidebar)), m_window_state(std::move(window_state)),
          m_app_state(std::move(app_state))
    {
    }

    rizu::AnyElement into_any_element() &&;

private:
    ToggleSidebar m_toggle_sidebar;
    rizu::Entity<xmodels::AIChatWindowState> m_window_state;
    rizu::Entity<AppState> m_app_state;
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar
