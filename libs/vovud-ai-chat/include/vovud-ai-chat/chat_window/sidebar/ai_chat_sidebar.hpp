#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rizu/app.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

// The sidebar's logic: the filtered and ordered entries, opening a
// conversation from its row, and the row menu's rename and delete. Main
// thread; the store work goes to the runtime.
namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar {

// A copy of a preview with its match score (meaningful only while a search
// is active).
struct SidebarEntry {
    xmodels::ConversationPreview preview;
    std::int64_t score = 0;
    bool operator==(const SidebarEntry&) const = default;
};

// The sidebar's lasting state, kept in the window's element state.
struct AIChatSidebarRenderer {
    std::optional<rizu::SharedString> search_text;
    std::vector<SidebarEntry> conversation_previews;
    // The positions in the preview list, in list order, that matched
    // `matched_query`: a query that extends it can only match among them.
    // None after the list changed.
    std::optional<std::string> matched_query;
    std::vector<std::uint32_t> matched_positions;
};

// The entries in display order. With a search text (even blanks only) the
// names (an absent one as "") are matched with the fuzzy matcher and misses
// dropped; the order is temporary first, then starred, then, while
// searching, by score; ties keep the list's order.
std::vector<SidebarEntry> filter_conversation_previews(std::span<const xmodels::ConversationPreview> previews,
                                                       const std::optional<rizu::SharedString>& search_text);
// Recomputes the renderer's entries from the window's preview list.
void filter_conversation_previews(rizu::App& app, AIChatSidebarRenderer& renderer,
                                  const rizu::Entity<xmodels::AIChatWindowState>& state);

// The search field's change handler: keeps the text as typed and refilters.
void set_search_text(rizu::App& app, const rizu::Entity<AIChatSidebarRenderer>& renderer,
                     const rizu::Entity<xmodels::AIChatWindowState>& state, rizu::SharedString text);

// Follows the preview list: every notification refilters.
[[nodiscard]] rizu::Subscription observe_conversation_previews(rizu::App& app,
                                                               const rizu::Entity<AIChatSidebarRenderer>& renderer,
                                                               const rizu::Entity<xmodels::AIChatWindowState>& state);

// A row's text: its name (empty when it was cleared), or "Untitled" when it has none.
rizu::SharedString preview_label(const std::optional<rizu::SharedString>& name);

// A row's click. The open conversation's own row does nothing; a row whose
// preview has left the list does nothing. Otherwise temporary conversations
// other than the clicked one are deleted, the conversation is loaded, and
// the screen switches to it once its threads are in place (a failed load is
// logged and the screen stays).
void open_conversation_preview(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                               std::int64_t conversation_id);

// The rename drawer's Save: none (never edited, no name before) changes
// nothing; any text, the empty one included, is stored as it is.
void rename_conversation(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                         std::int64_t conversation_id, std::optional<rizu::SharedString> name);

// The delete dialog's confirm: the new-conversation screen, then the
// deletion.
void confirm_delete_conversation(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                                 std::int64_t conversation_id);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar
