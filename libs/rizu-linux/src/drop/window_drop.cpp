#include <SDL.h>

#include "window/window_state.hpp"

namespace rizu_linux {

void WindowState::handle_drop(const SDL_DropEvent& event)
{
    switch (event.type) {
    case SDL_DROPBEGIN: file_drop.begin(); break;
    case SDL_DROPFILE:
        if (event.file)
            file_drop.add_file(event.file);
        break;
    case SDL_DROPCOMPLETE: {
        // SDL gives no drop position: the pointer's place over the window is it.
        int x = 0, y = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&x, &y);
        if (sdl)
            SDL_GetWindowPosition(sdl, &wx, &wy);
        for (auto& drop_event : file_drop.complete(logical(static_cast<float>(x - wx), static_cast<float>(y - wy))))
            send_input(std::move(drop_event));
        break;
    }
    default: break;
    }
    // The dropped name belongs to the receiver of the event.
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
        SDL_free(event.file);
}

} // namespace rizu_linux
