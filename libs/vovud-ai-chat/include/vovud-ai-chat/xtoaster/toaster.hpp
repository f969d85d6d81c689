#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rizu/app.hpp"

namespace vovud_ai_chat::xtoaster {

// The error toasts of one window, oldest first. The window's toast view
// observes this entity and shows and dismisses them.
struct Toaster {
    std::vector<std::string> toasts;
};

// Writes the Debug record "toast: " and the text, then adds an error toast to
// the target's window.
void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app);

} // namespace vovud_ai_chat::xtoaster
