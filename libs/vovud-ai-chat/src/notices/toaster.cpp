#include "vovud-ai-chat/notices/toaster.hpp"

#include <algorithm>

#include "xlog/log.hpp"

namespace vovud_ai_chat::xtoaster {

rizu::Entity<Toaster> new_toaster(rizu::App& app)
{
    return app.new_entity<Toaster>([&] {
        Toaster toaster(app, headless::ToasterPosition::TopRight);
        toaster.set_max_shown(max_toasts_shown);
        return toaster;
    });
}

void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app)
{
    XLOG_DEBUG("vovud_ai_chat::xtoaster", "toast: {}", text);
    target.update(app, [&](Toaster& toaster, rizu::Context<Toaster>& cx) {
        // A notice already on show counts the new one and comes to the front,
        // where the newest toasts stand.
        const auto list = toaster.toasts();
        for (const rizu::Entity<vovud_ui::Toast>& shown : cx.app.read(list).toasts) {
            const vovud_ui::Toast& toast = cx.app.read(shown);
            if (toast.text().view() != text || !toast.is_visible())
                continue;
            const rizu::Entity<vovud_ui::Toast> same = shown;
            same.update(cx.app, [](vovud_ui::Toast& t, rizu::Context<vovud_ui::Toast>& tcx) {
                t.repeat();
                tcx.notify();
            });
            using List = headless::ToastList<vovud_ui::Toast>;
            cx.app.update(list, [&](List& l, rizu::Context<List>& lcx) {
                auto it = std::ranges::find(l.toasts, same);
                std::rotate(it, it + 1, l.toasts.end());
                lcx.notify();
            });
            cx.notify();
            return;
        }
        rizu::Entity<vovud_ui::Toast> toast = vovud_ui::Toast::create(cx.app);
        toast.update(cx.app, [&](vovud_ui::Toast& t, rizu::Context<vovud_ui::Toast>&) {
            t.set_text(rizu::SharedString(std::string(text)));
            t.persistent();
        });
        toaster.add(toast, cx);
    });
}

namespace toaster_detail {

struct WindowToasters {
    std::vector<std::pair<rizu::WindowId, rizu::WeakEntity<Toaster>>> windows;
};

} // namespace toaster_detail

void register_window_toaster(rizu::WindowId window, const rizu::Entity<Toaster>& toaster, rizu::App& app)
{
    auto& windows = app.default_global<toaster_detail::WindowToasters>().windows;
    // Closed windows leave with the next registration.
    std::erase_if(windows, [&](const auto& w) { return w.first == window || !w.second.upgrade(); });
    windows.emplace_back(window, toaster.downgrade());
}

void show_window_toast(std::string_view text, rizu::WindowId window, rizu::App& app)
{
    const auto* registered = app.try_global<toaster_detail::WindowToasters>();
    if (!registered)
        return;
    std::optional<rizu::Entity<Toaster>> toaster;
    for (const auto& [id, weak] : registered->windows)
        if (id == window)
            toaster = weak.upgrade();
    if (toaster)
        show_toast(text, *toaster, app);
}

std::vector<std::string> toast_texts(const rizu::Entity<Toaster>& toaster, rizu::App& app)
{
    std::vector<std::string> texts;
    for (const rizu::Entity<vovud_ui::Toast>& toast : app.read(app.read(toaster).toasts()).toasts)
        texts.emplace_back(app.read(toast).text().view());
    return texts;
}

} // namespace vovud_ai_chat::xtoaster
