#pragma once

// The threads of the open conversation side by side: one resizable column
// per thread in the order of the conversation's thread list, each showing
// its messages. With two or more threads every column carries a floating bar
// with the thread's settings button (named after its model) and its delete
// button. With the vertical composer, the composer is the row's last panel
// at a fixed width of its own. Rebuilt every frame; column widths live in
// window element state and are dropped whenever the content tab or the
// layout notifies, while the composer keeps its width until the layout
// changes. Main thread.

#include <cstdint>
#include <optional>

#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_list_section {

// The composer panel's width before the user drags it, in logical pixels.
inline constexpr float vertical_composer_width = 400.0f;

struct ThreadListSection {
    // The composer's text, for the vertical composer.
    rizu::Entity<xmodels::TextInputRenderer> message_text_area_renderer;
    rizu::Entity<xmodels::AIChatWindowState> window_state;
    rizu::Entity<AppState> app_state;

    rizu::AnyElement into_any_element() &&;
};

// The model name a column's settings button shows: the first selectable
// model with the thread's provider and model ids; none when there is none.
std::optional<rizu::SharedString> thread_model_name(rizu::App& app, const rizu::Entity<AppState>& app_state,
                                                    const xmodels::Thread& thread);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_list_section
