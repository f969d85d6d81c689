#pragma once

// The right-hand column of the settings window: the section of the selected
// tab, laid out alone. Each section keeps its lasting state (the provider
// forms' renderers, the prompt search) under its own element id, so choosing
// another tab drops it and coming back starts the section afresh. Main
// thread.

#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/settings_window/settings_window.hpp"

namespace vovud_ai_chat::settings_window {

struct SettingsContent {
    rizu::Entity<AppState> app_state;
    rizu::Entity<SettingsContentTabState> tab;
    // Failures of the prompt drawers and dialog.
    rizu::Entity<xtoaster::Toaster> toaster;
    float vertical_inset = 0;

    rizu::AnyElement into_any_element() &&;
};

// The sections, each drawn from the application state at every frame.
rizu::AnyElement general_section_element(rizu::Entity<AppState> app_state, float vertical_inset);
rizu::AnyElement ai_provider_list_section_element(rizu::Entity<AppState> app_state,
                                                  std::optional<rizu::Entity<xtoaster::Toaster>> toaster,
                                                  float vertical_inset);
rizu::AnyElement prompts_section_element(rizu::Entity<AppState> app_state, rizu::Entity<xtoaster::Toaster> toaster,
                                         float vertical_inset);

} // namespace vovud_ai_chat::settings_window
