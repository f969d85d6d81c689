#pragma once

// The look of every tooltip of the program: the shared tooltip geometry,
// then the colours and corners of the look in force. Installed by
// `vovud_ui::init` as the application's tooltip style, so a look switch
// restyles an open tooltip at the next frame.

namespace rizu {
class App;
class Div;
class Window;
} // namespace rizu

namespace vovud_ui {

rizu::Div tooltip_style(rizu::Div box, rizu::Window& window, rizu::App& app);

} // namespace vovud_ui
