#pragma once

// The open conversation's composer in its two arrangements: a card in a
// band along the bottom of the conversation view, which slides down from the
// centre and widens as it first appears, or a column beside the thread
// columns. Both send with "enter" in the key context "ConversationInput" and
// share the text, the attachments and the controls of the new-conversation
// screen's composer. Rebuilt every frame. Main thread.

#include <cstdint>

#include "rizu/element.hpp"
#include "rizu/forward.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section {

// The horizontal composer: a layer over the whole conversation view holding
// the entrance-animated band.
rizu::AnyElement conversation_input_section(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                            const rizu::Entity<xmodels::AIChatWindowState>& state,
                                            const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                            rizu::App& app);

// The vertical composer: controls on top, the text filling the rest.
rizu::AnyElement vertical_conversation_input_section(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                                     const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                     const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                                     rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section
