#include "vovud-ai-chat/xtoaster/toaster.hpp"

#include "xlog/log.hpp"

namespace vovud_ai_chat::xtoaster {

void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app)
{
    XLOG_DEBUG("vovud_ai_chat::xtoaster", "toast: {}", text);
    target.update(app, [&](Toaster& toaster, rizu::Context<Toaster>& cx) {
        toaster.toasts.emplace_back(text);
        cx.notify();
    });
}

} // namespace vovud_ai_chat::xtoaster
