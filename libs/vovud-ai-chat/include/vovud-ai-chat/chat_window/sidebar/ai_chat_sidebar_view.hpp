#pragma once

// The conversation sidebar as drawn: the search field over a scrolling list
// of conversation rows, each opening its conversation on a click and its
// context menu on a right-button press. The filtering and the handlers are
// those of ai_chat_sidebar.hpp. Main thread.

#include <cstdint>
#include <optional>

#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "rizu/entity_map.hpp"
#include "rizu/shared_string.hpp"

namespace vovud_ai_chat {
struct AppState;
namespace xmodels {
struct AIChatWindowState;
}
} // namespace vovud_ai_chat

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar {

inline constexpr const char* search_placeholder = "Search conversations…";

// The sidebar as a view of its own, laid out to fill its panel: it renders
// again only when something it read changed, so a key typed in the composer
// or a chunk streamed into a thread replays its last output.
struct AIChatSidebarView {
    rizu::Entity<xmodels::AIChatWindowState> window_state;
    rizu::Entity<AppState> app_state;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<AIChatSidebarView>& cx);
    // The cached view that draws `view` filling its panel.
    static rizu::AnyView cached(const rizu::Entity<AIChatSidebarView>& view);
};

class AIChatSidebar {
public:
    AIChatSidebar(rizu::Entity<xmodels::AIChatWindowState> window_state, rizu::Entity<AppState> app_state)
        : m_window_state(std::move(window_state)), m_app_state(std::move(app_state))
    {
    }

    rizu::AnyElement into_any_element() &&;

private:
    rizu::Entity<xmodels::AIChatWindowState> m_window_state;
    rizu::Entity<AppState> m_app_state;
};

// One row: the provider's icon, the name ("Untitled" without one) cut to
// one line, and a ghost mark while temporary, else a star while starred;
// drawn selected while its conversation is open.
class ConversationPreviewButton {
public:
    ConversationPreviewButton(rizu::Entity<xmodels::AIChatWindowState> window_state, std::int64_t id,
                              std::optional<rizu::SharedString> name, std::optional<rizu::AnyElement> icon)
        : m_window_state(std::move(window_state)), m_id(id), m_name(std::move(name)), m_icon(std::move(icon))
    {
    }

    // The row's marks as the caller already knows them; without, the row
    // looks its preview up in the window's list.
    ConversationPreviewButton&& marks(bool starred, bool temporary) &&
    {
        m_marks = Marks{starred, temporary};
        return std::move(*this);
    }

    rizu::AnyElement into_any_element() &&;

    struct Marks {
        bool starred = false;
        bool temporary = false;
    };

private:
    rizu::Entity<xmodels::AIChatWindowState> m_window_state;
    std::int64_t m_id = 0;
    std::optional<rizu::SharedString> m_name;
    std::optional<rizu::AnyElement> m_icon;
    std::optional<Marks> m_marks;
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar
