#pragma once

#include "rizu/app_core.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "xupdate/update_state.hpp"

namespace vovud_ai_chat::xtoaster {

// "Click to update to v" + the installed version, when the update state says
// Updated; the click restarts the program into the new version. Called after
// every notification of the update state.
void toast_app_update(const rizu::Entity<xupdate::UpdateState>& update_state, const rizu::Entity<Toaster>& toaster,
                      rizu::App& app);

} // namespace vovud_ai_chat::xtoaster
