#include "vovud-ai-chat/notices/toaster.hpp"

#include "xlog/log.hpp"

namespace vovud_ai_chat::xtoaster {

rizu::Entity<Toaster> new_toaster(rizu::App& app)
{
    return app.new_entity<Toaster>([&] { return Toaster(app, headless::ToasterPosition::TopRight); });
}

void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app)
{
    XLOG_DEBUG("vovud_ai_chat::xtoaster", "toast: {}", text);
    target.update(app, [&](Toaster& toaster, rizu::Context<Toaster>& cx) {
        rizu::Entity<vovud_ui::Toast> toast = vovud_ui::Toast::create(cx.app);
        toast.update(cx.app, [&](vovud_ui::Toast& t, rizu::Context<vovud_ui::Toast>&) {
            t.set_text(rizu::SharedString(std::string(text)));
            t.persistent();
        });
        toaster.add(toast, cx);
    });
}

std::vector<std::string> toast_texts(const rizu::Entity<Toaster>& toaster, rizu::App& app)
{
    std::vector<std::string> texts;
    for (const rizu::Entity<vovud_ui::Toast>& toast : app.read(app.read(toaster).toasts()).toasts)
        texts.emplace_back(app.read(toast).text().view());
    return texts;
}

} // namespace vovud_ai_chat::xtoaster
