#pragma once

namespace rizu {

class App;
class Window;

// Registers the framework's callbacks with a new window's platform window:
// activation, hover, resize and move, appearance, close, window-control hit
// testing, native tab commands and input. Each runs inside an update of the
// window through a weak handle.
void install_platform_window_callbacks(Window& window, App& app);

} // namespace rizu
