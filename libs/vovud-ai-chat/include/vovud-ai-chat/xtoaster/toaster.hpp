#pragma once

// The chat window's toasts: short notes stacked in the window's top-right
// corner, newest last, each staying until the user dismisses it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/app.hpp"
#include "rizu/shared_string.hpp"

namespace vovud_ai_chat::xtoaster {

struct Toast {
    // Random, so two toasts with one text stay apart.
    std::uint64_t id = 0;
    rizu::SharedString text;
    // None: the toast stays until dismissed.
    std::optional<rizu::Duration> timeout;
    rizu::SharedString icon_path = rizu::SharedString::from_static("tabler-icons/x.svg");
    // What a click on the body does; none: the click dismisses the toast.
    std::function<void(rizu::App&)> on_click;
};

// Where the stack sits; 2 is the top-right corner.
enum class ToastPlacement : std::uint8_t { TopLeft = 0, TopCenter = 1, TopRight = 2 };

struct Toaster {
    ToastPlacement placement = ToastPlacement::TopRight;
    std::vector<Toast> items;
    // The texts of `items`, oldest first.
    std::vector<std::string> toasts;

    // At most this many are drawn, the oldest first.
    static constexpr std::size_t max_shown = 5;

    void push_toast(Toast toast);
    void dismiss(std::uint64_t id);
};

// A fresh random identifier, never 0.
std::uint64_t random_toast_id();

// Writes the Debug record "toast: " and the text, then adds a toast without a
// timeout to the target's window.
void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app);

} // namespace vovud_ai_chat::xtoaster
