#pragma once

// The chat window's title bar: the sidebar toggle, new conversation and the
// product title on the left; delete conversation, new thread, bookmarks,
// appearance and settings on the right; the window controls last. Which
// buttons show follows the open conversation and the content tab each frame.

#include <functional>
#include <memory>
#include <string>

#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "rizu/entity_map.hpp"
#include "rizu/view.hpp"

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

// The title bar as a view of its own, its box fixed by the window state's
// bar height: it renders again only when something it read changed (the
// open conversation, its threads, the bookmarks, the appearance, a button's
// hover), so a key typed in the composer replays its last output. What the
// window's bounds and activation change refreshes the whole window.
struct AIChatTitleBarView {
    AIChatTitleBar::ToggleSidebar toggle_sidebar;
    rizu::Entity<xmodels::AIChatWindowState> window_state;
    rizu::Entity<AppState> app_state;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<AIChatTitleBarView>& cx);
    // The cached view that draws `view` across the window, `height` tall.
    static rizu::AnyView cached(const rizu::Entity<AIChatTitleBarView>& view, float height);
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar
