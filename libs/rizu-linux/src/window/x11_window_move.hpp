#pragma once

// Hands a pointer drag to the window manager. Kept apart because the SDL
// window-manager header pulls in Xlib and its macros.

#include <SDL.h>

namespace rizu_linux {

// Asks the window manager to move `window` with the left button held, as if
// its own frame had been dragged from the client point of the press; the
// window then gets the button's release at once. False when the window is not on X11 or the
// manager does not offer interactive moves; nothing is changed then.
bool x11_begin_window_move(SDL_Window* window, int press_x, int press_y);

} // namespace rizu_linux
