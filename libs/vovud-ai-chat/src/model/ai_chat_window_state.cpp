#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::xmodels {

void set_ai_chat_content_tab(rizu::App& app, const rizu::Entity<AIChatContentTab>& tab, std::uint8_t value)
{
    tab.update(app, [&](AIChatContentTab& t, rizu::Context<AIChatContentTab>& cx) {
        t.value = value;
        cx.notify();
    });
}

} // namespace vovud_ai_chat::xmodels
