#pragma once

// The few X server settings SDL does not expose. Kept apart because Xlib's
// macros (None, Success, Bool ...) collide with the framework's names.

#include <optional>
#include <string>

#include <xstd/error.hpp>

namespace rizu_linux {

// The Xft.dpi resource, when the X server sets it.
std::optional<std::string> x11_xft_dpi();
// The first layout of the root window's XKB rule names ("us", "de" ...).
xstd::Result<std::string> x11_keyboard_layout();

} // namespace rizu_linux
