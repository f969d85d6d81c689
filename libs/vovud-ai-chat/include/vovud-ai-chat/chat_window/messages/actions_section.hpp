#pragma once

// The row of icon buttons under a message: copy, bookmark, edit, speak, the
// token count, for replies regenerate and stop, and delete. Built every
// frame from the message's snapshot, so the bookmark icon and the enabled
// buttons follow the message on the next frame drawn. Main thread.

#include <optional>

#include "ai/provider/provider.hpp"
#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

rizu::AnyElement actions_section(const xmodels::Message& message, const std::optional<rizu::SharedString>& markdown,
                                 const rizu::Entity<ai::provider::Provider>& provider,
                                 const rizu::Entity<xmodels::AIChatWindowState>& window_state,
                                 const rizu::Entity<AppState>& app_state, rizu::Window& window, rizu::App& app);

// "Speak": the markdown read aloud by the provider on the runtime; a failure
// is only logged.
void speak_markdown(rizu::App& app, const rizu::Entity<ai::provider::Provider>& provider,
                    const std::optional<rizu::SharedString>& markdown);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
