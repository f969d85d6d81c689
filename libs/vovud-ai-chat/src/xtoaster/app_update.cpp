#include "vovud-ai-chat/xtoaster/app_update.hpp"

#include <fmt/format.h>

#include "xlog/log.hpp"

namespace vovud_ai_chat::xtoaster {

void toast_app_update(const rizu::Entity<xupdate::UpdateState>& update_state, const rizu::Entity<Toaster>& toaster,
                      rizu::App& app)
{
    const auto& status = update_state.read(app).status;
    if (status.kind != xupdate::UpdateStatus::Kind::Updated)
        return;
    XLOG_DEBUG("vovud_ui::xtoaster::app", "toast_app_update");
    auto text = fmt::format("Click to update to v{}", status.version.to_string());
    toaster.update(app, [&](Toaster& t, rizu::Context<Toaster>& cx) {
        Toast toast;
        toast.id = random_toast_id();
        toast.text = rizu::SharedString(std::move(text));
        // The platform waits for this process to end, then starts the
        // program again: the installer has put the new version in place.
        toast.on_click = [](rizu::App& app) { rizu::log_err(app.platform().restart(std::nullopt)); };
        t.push_toast(std::move(toast));
        cx.notify();
    });
}

} // namespace vovud_ai_chat::xtoaster
