#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "rizu/app_core.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

// The title bar's conversation buttons. Main thread.
namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar {

// New conversation: temporary conversations go, and the new-conversation
// screen shows with no conversation open.
void start_new_conversation(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);

// The provider and model ids of the first enabled selectable model; both
// none when no model is enabled.
std::pair<std::optional<rizu::SharedString>, std::optional<rizu::SharedString>> first_enabled_model(
    rizu::App& app, const rizu::Entity<AppState>& app_state);

// New thread is offered while the open conversation has fewer than three.
bool can_add_thread(std::size_t thread_count);

// New thread in an open conversation: a thread with the first enabled model
// (the engine refuses a fourth with its toast).
void create_thread_click(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                         std::int64_t conversation_id, std::optional<rizu::SharedString> provider_id,
                         std::optional<rizu::SharedString> model_id);

// New thread on the new-conversation screen: a conversation with two threads
// from the transient settings; then the settings other than the model go
// back to none and the conversation shows. A failure is the toast "Unable
// to create conversation" and changes nothing else.
void create_conversation_thread(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar
