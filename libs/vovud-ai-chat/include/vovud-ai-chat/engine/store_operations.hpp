#pragma once

#include <cstdint>
#include <optional>
#include <source_location>

#include "rizu/app_core.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

// What the user's switches, stars, bookmarks and deletions do: the entities
// change at once on the main thread, so the screen answers, then the store is
// written in a task on the runtime's blocking pool that nobody awaits. A store
// failure becomes one Error record naming the caller; nothing on screen is
// rolled back. The application needs the globals xruntime::AsyncRuntime and
// DataFolder.
namespace vovud_ai_chat::xmodels {

// The open conversation's message `message_id` in thread `thread_id`, while
// both are still there.
std::optional<rizu::Entity<Message>> find_message(rizu::App& app, const AIChatWindowState& state,
                                                  std::int64_t thread_id, std::int64_t message_id);

namespace conversation {
// The switches of an open conversation; `shown` is the value drawn, the new
// value is its opposite.
void update_conversation_is_web_search_enabled(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                               std::int64_t conversation_id, bool shown,
                                               std::source_location at = std::source_location::current());
void update_conversation_is_temporary(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                      std::int64_t conversation_id, bool shown,
                                      std::source_location at = std::source_location::current());
// The star of a sidebar entry; nothing happens when the entry is gone.
void change_conversation_is_pinned(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                   std::int64_t conversation_id,
                                   std::source_location at = std::source_location::current());
// Takes the entry off the sidebar at once; the rows go, then the files, and
// the conversation's bookmarks leave the bookmark list.
void delete_conversation(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                         std::int64_t conversation_id, std::source_location at = std::source_location::current());
// Deletes every conversation marked temporary (at window creation, before a
// new conversation and before opening another one), except `keep` (the one
// being opened; 0 keeps none).
void delete_temporary_conversations(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                    std::source_location at = std::source_location::current());
void delete_temporary_conversations(rizu::App& app, const rizu::Entity<AIChatWindowState>& state, std::int64_t keep,
                                    std::source_location at = std::source_location::current());
} // namespace conversation

namespace thread {
// The composer's reasoning button: none, One, Two, Three, none.
void step_reasoning_effort(rizu::App& app, const rizu::Entity<Thread>& thread,
                           std::source_location at = std::source_location::current());
// Removes the open conversation's thread; its row, messages and files follow.
void delete_thread(rizu::App& app, const rizu::Entity<AIChatWindowState>& state, std::int64_t thread_id,
                   std::source_location at = std::source_location::current());
} // namespace thread

namespace message {
// The bookmark action of a message of the open conversation.
void change_bookmarked_message(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                               std::int64_t thread_id, std::int64_t message_id,
                               std::source_location at = std::source_location::current());
// The delete action of a bookmarks-drawer entry.
void delete_bookmarked_message(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                               std::int64_t thread_id, std::int64_t message_id,
                               std::source_location at = std::source_location::current());
// Removes a message of the open conversation; its row and files follow.
void delete_message(rizu::App& app, const rizu::Entity<AIChatWindowState>& state, std::int64_t thread_id,
                    std::int64_t message_id, std::source_location at = std::source_location::current());
} // namespace message

} // namespace vovud_ai_chat::xmodels
