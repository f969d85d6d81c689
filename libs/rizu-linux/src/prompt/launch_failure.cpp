/*
 * Logs the error's text, then shows it in an SDL message box without a parent window; if the box
 * cannot be shown, that is logged too.
 */
#include "rizu-linux/platform/launch_failure.hpp"

#include <SDL.h>

#include <xlog/log.hpp>

namespace rizu_linux {

void show_launch_failure(const xstd::Error& error)
{
    const std::string text = error.to_string();
    XLOG_ERROR("rizu_linux::platform", "Failed to launch: {}", text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Failed to launch", text.c_str(), nullptr) != 0)
        XLOG_ERROR("rizu_linux::platform", "showing the launch failure: {}", SDL_GetError());
}

} // namespace rizu_linux
