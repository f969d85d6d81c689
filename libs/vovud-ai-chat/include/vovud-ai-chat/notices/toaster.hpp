#pragma once

// The windows' toasts: short notes stacked in the window's top-right corner
// by the kit's toaster, each staying until the user dismisses it. At most
// three show at once (the newest; the others wait), and a notice given again
// while its toast is on show is counted on that toast instead of adding one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/app_core.hpp"
#include "rizu/window_handle.hpp"
#include "vovud-ui/components/toaster/toast.hpp"

namespace vovud_ai_chat::xtoaster {

using Toaster = vovud_ui::Toaster;

inline constexpr std::size_t max_toasts_shown = 3;

// A window's toaster, at the top-right corner.
rizu::Entity<Toaster> new_toaster(rizu::App& app);

// Writes the Debug record "toast: " and the text, then pushes a persistent
// toast with that text onto the toaster, or counts it on the toast on show
// that has the same text.
void show_toast(std::string_view text, const rizu::Entity<Toaster>& target, rizu::App& app);

// The toaster of each open window, for a notice that knows only the window
// it belongs to (a link refused after a click).
void register_window_toaster(rizu::WindowId window, const rizu::Entity<Toaster>& toaster, rizu::App& app);
// Shows the toast in that window, when it is open and has a toaster.
void show_window_toast(std::string_view text, rizu::WindowId window, rizu::App& app);

// The texts of the toaster's toasts, oldest first, shown or waiting.
std::vector<std::string> toast_texts(const rizu::Entity<Toaster>& toaster, rizu::App& app);

} // namespace vovud_ai_chat::xtoaster
