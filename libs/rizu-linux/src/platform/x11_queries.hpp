#pragma once

// The few X server settings SDL does not expose. Kept apart because Xlib's
// macros (None, Success, Bool ...) collide with the framework's names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <xstd/error.hpp>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace rizu_linux {

// The Xft.dpi resource, when the X server sets it.
std::optional<std::string> x11_xft_dpi();
// Asks the X server to report changes of the root window's properties on
// SDL's own connection, where they arrive as SDL_SYSWMEVENT; false when the
// window is not an X11 window.
bool x11_watch_root_properties(SDL_Window* window);
// Whether the message says the X resources (and with them Xft.dpi) changed.
bool x11_resources_changed(const SDL_SysWMmsg& message);
// Whether the window manager's request to close `window` (WM_DELETE_WINDOW)
// waits on SDL's X connection or in SDL's queue. Only looks: nothing is taken
// from either queue and nothing is dispatched, so no SDL callback runs; the
// main loop handles the request as usual. Main thread, where SDL reads its
// connection.
bool x11_close_is_queued(SDL_Window* window);
// Whether a key press waits to be handled (in SDL's queue or Xlib's), without
// taking it out.
bool x11_key_is_queued(SDL_Window* window);
// Makes `rgba` (rows top-down, the window's size in device pixels) the
// window's background, which the X server shows the moment it maps the
// window, before the first frame is presented to it. False (nothing changed)
// where the window's visual is not 24-bit true colour.
bool x11_set_background_picture(SDL_Window* window, const std::vector<std::uint8_t>& rgba, int width, int height);
// The X server paints no background again (exposed parts wait for a frame).
void x11_clear_background(SDL_Window* window);
// The first layout of the root window's XKB rule names ("us", "de" ...).
xstd::Result<std::string> x11_keyboard_layout();

} // namespace rizu_linux
