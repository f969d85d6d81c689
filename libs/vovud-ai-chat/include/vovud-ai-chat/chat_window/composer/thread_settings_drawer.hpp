#pragma once

// The controls that open or change a thread's settings: the model selects of
// the composers and the thread-settings buttons with their drawers, for a
// saved thread (every change stored) and for the thread a new conversation
// starts with (memory only). Built every frame. Main thread.

#include <cstdint>
#include <source_location>

#include "rizu/element.hpp"
#include "rizu/forward.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread {

// The new-conversation composer's model select: the transient thread's
// model; a choice sets it (and notifies), nothing is stored.
rizu::AnyElement transient_model_select(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                        const rizu::Entity<AppState>& app_state, rizu::App& app);
// "Thread settings" of the new-conversation composer.
rizu::AnyElement transient_thread_settings_button(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                  const rizu::Entity<AppState>& app_state);

// The open conversation's composer's model select for its one thread.
rizu::AnyElement composer_model_select(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                       const rizu::Entity<AppState>& app_state, std::int64_t thread_id,
                                       rizu::App& app);
// The drawer of a saved thread around `trigger`: a click opens it for the
// thread, or opens nothing when the thread has left the open conversation.
// The composer's button and each column's button share it.
rizu::AnyElement thread_settings_drawer_root(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                             const rizu::Entity<AppState>& app_state, std::int64_t thread_id,
                                             rizu::AnyElement trigger,
                                             std::source_location at = std::source_location::current());
// "Thread settings" of the composer: the drawer root around its icon button.
rizu::AnyElement thread_settings_button(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                        const rizu::Entity<AppState>& app_state, std::int64_t thread_id);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread
