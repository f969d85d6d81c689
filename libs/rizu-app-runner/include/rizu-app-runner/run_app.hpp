#pragma once

// Runs a program of the framework on the Linux platform: installs the log
// output, builds the platform and the application on the calling thread
// (which becomes the main thread), calls `launch` once before the event loop
// and serves the loop until the application quits. Returns the process's exit
// status: 0 after a normal quit. When the platform cannot be built (no
// display, no OpenGL) it writes "Failed to launch: " and the reason to
// standard error, shows SDL's message box when a display exists, and returns 1.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace rizu {
class App;
}

namespace rizu_app_runner {

struct RunOptions {
    // An SVG document drawn as every window's icon; none leaves them without.
    std::span<const std::uint8_t> window_icon_svg;
    // Where the icon's raster is kept between starts; none renders it each time.
    std::filesystem::path icon_cache_dir;
    // Where windows keep their linked GL programs between starts; none
    // compiles them at each start.
    std::filesystem::path program_cache_dir;
};

int run_app(std::move_only_function<void(rizu::App&)> launch, RunOptions options = {});

} // namespace rizu_app_runner
