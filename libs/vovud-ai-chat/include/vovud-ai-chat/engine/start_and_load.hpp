#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>

#include "rizu/app_core.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::xerod::ai_chat_window_state {

// At most this many threads per conversation.
inline constexpr std::int64_t max_threads = 3;

// Stores a conversation with `count` threads from the transient settings in
// one transaction, then refills the window's conversation in place and puts
// its preview first in the sidebar. The composer's temporary switch goes
// off once the conversation exists.
rizu::Task<xstd::Result<void>> create_conversation_and_threads(
    rizu::App& app, std::size_t count, const rizu::Entity<xmodels::AIChatWindowState>& state);

// A new conversation's start, from the press to the screen showing it: the
// begin fails while another start runs, so one press starts one
// conversation. The end comes when the start has shown its outcome.
bool begin_conversation_start(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);
void end_conversation_start(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);

// A choice of what the window shows (a conversation opened, the new
// conversation screen): loads still running for an earlier choice no longer
// fill or switch the window. Gives the choice's ticket.
std::uint64_t supersede_conversation_loads(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);
bool is_latest_conversation_load(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                                 std::uint64_t ticket);

// Adds a thread to the open conversation unless it has three already (toast
// "Conversation is limited to a maximum of 3 threads"). The count and the
// insert are one transaction, so quick adds cannot pass the limit together;
// the new column shows the provider and model its row holds.
void create_thread(rizu::App& app, std::int64_t conversation_id,
                   std::optional<rizu::SharedString> provider_id, std::optional<rizu::SharedString> model_id,
                   const rizu::Entity<xmodels::AIChatWindowState>& state,
                   std::source_location at = std::source_location::current());

// Fill the sidebar's previews and the bookmarks from the store.
rizu::Task<xstd::Result<void>> read_conversation_preview_vec_entity(
    rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);
rizu::Task<xstd::Result<void>> read_bookmarked_message_vec_entity(
    rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);

} // namespace vovud_ai_chat::xerod::ai_chat_window_state
