#pragma once

// The new-conversation screen: a greeting over a composer centred in the
// content area, whose controls act on the window's transient records (the
// unsent message and the settings the new thread starts with) until "enter"
// or the send button starts the conversation. Rebuilt every frame; all its
// lasting state is in the entities it is given. Main thread.

#include "rizu/element.hpp"
#include "rizu/forward.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::new_conversation_section {

// The screen's root, "NewConversationSection"; its caller places it.
rizu::AnyElement new_conversation_section(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                          const rizu::Entity<xmodels::AIChatWindowState>& state,
                                          const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                          rizu::App& app);

// The centred composer alone, key context "NewConversationInput".
rizu::AnyElement new_conversation_input_section(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                                const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                                rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::new_conversation_section
