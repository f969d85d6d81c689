#include "vovud-ai-chat/notices/app_update.hpp"

#include "vovud-ui/xtoaster/app.hpp"

namespace vovud_ai_chat::xtoaster {

void toast_app_update(const rizu::Entity<xupdate::UpdateState>& update_state, const rizu::Entity<Toaster>& toaster,
                      rizu::App& app)
{
    const auto& status = update_state.read(app).status;
    if (status.kind != xupdate::UpdateStatus::Kind::Updated)
        return;
    // The platform waits for this process to end, then starts the program
    // again: the installer has put the new version in place.
    vovud_ui::xtoaster::toast_app_update(status.version.to_string(), toaster, app, [](rizu::App& a) {
        rizu::log_err(a.platform().restart(std::nullopt));
    });
}

} // namespace vovud_ai_chat::xtoaster
