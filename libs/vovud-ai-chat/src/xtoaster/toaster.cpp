/*
 * Keeps the list of toasts on display and makes the ids by which they are dismissed. The toaster
 * holds two parallel lists, the rendered toasts and their data, and an index must mean the same
 * toast in both.
 */
#include "vovud-ai-chat/xtoaster/toaster.hpp"

#include <sys/random.h>

#include <algorithm>

#include "xlog/log.hpp"

namespace vovud_ai_chat::xtoaster {

std::uint64_t random_toast_id()
{
    std::uint64_t id = 0;
    // Zero is never returned: a zero draw is tried again.
    while (id == 0) {
        // A failed or short read falls back to the steady clock's count.
        if (getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id))
            id = static_cast<std::uint64_t>(rizu::Duration(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    return id;
}

void Toaster::push_toast(Toast toast)
{
    XLOG_DEBUG("vovud_ai_chat::xtoaster", "toast_id={}, timeout={}", toast.id,
               toast.timeout ? fmt::format("Some({}ms)", std::chrono::duration_cast<std::chrono::milliseconds>(*toast.timeout).count())
                             : std::string("None"));
    toasts.emplace_back(toast.text.view());
    items.push_back(std::move(toast));
}

void Toaster::dismiss(std::uint64_t id)
{
    auto it = std::ranges::find(items, id, &Toast::id);
    if (it == items.end())
        return;
    // The position comes from items, so this erase must run before items shrinks and the iterator
    // becomes invalid. An unknown id has already returned above.
    toasts.erase(toasts.begin() + (it - items.begin()));
    items.erase(it);
}

void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app)
{
    XLOG_DEBUG("vovud_ai_chat::xtoaster", "toast: {}", text);
    target.update(app, [&](Toaster& toaster, rizu::Context<Toaster>& cx) {
        toaster.push_toast(Toast{.id = random_toast_id(), .text = rizu::SharedString(std::string(text))});
        cx.notify();
    });
}

} // namespace vovud_ai_chat::xtoaster
