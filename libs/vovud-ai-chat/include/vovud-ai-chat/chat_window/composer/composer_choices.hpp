#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rizu/app_core.hpp"
#include "vovud-ai-chat/engine/prompt_filter.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/store/prompt.hpp"

// The composer's choices that do not draw: the model chosen in its model
// select (one-thread conversations), and the quick prompt menu's entries and
// choice. Main thread.
namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section {

// The model select's choice: the sidebar entry and the conversation take the
// provider, the thread (when still in the conversation) takes both ids; the
// conversation row and the thread row follow in the store.
void choose_composer_model(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                           std::int64_t thread_id, rizu::SharedString provider_id, rizu::SharedString model_id);

// The quick prompt menu: prompts whose name matches the search (all without
// one), best score first, ties in library order.
std::vector<xerod::prompt_filter::PromptMatch> quick_prompt_entries(
    rizu::App& app, const xmodels::VecEntity<xdb::prompt::Prompt>& prompts,
    const std::optional<rizu::SharedString>& search_text);

// Choosing a prompt replaces the composer's whole text with its content.
void choose_quick_prompt(rizu::App& app, const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                         const rizu::SharedString& content);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section
