#pragma once

// The windows' toasts: short notes stacked in the window's top-right corner
// by the kit's toaster, each staying until the user dismisses it.

#include <string>
#include <string_view>
#include <vector>

#include "rizu/app_core.hpp"
#include "vovud-ui/components/toaster/toast.hpp"

namespace vovud_ai_chat::xtoaster {

using Toaster = vovud_ui::Toaster;

// A window's toaster, at the top-right corner.
rizu::Entity<Toaster> new_toaster(rizu::App& app);

// Writes the Debug record "toast: " and the text, then pushes a persistent
// toast with that text onto the toaster.
void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app);

// The texts of the toaster's toasts, oldest first, shown or waiting.
std::vector<std::string> toast_texts(const rizu::Entity<Toaster>& toaster, rizu::App& app);

} // namespace vovud_ai_chat::xtoaster
