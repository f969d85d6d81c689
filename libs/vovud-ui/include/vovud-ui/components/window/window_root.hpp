#pragma once

// The root view of every window of the program: the framework's window root
// over the caller's content, styled each frame with the kit's font, text
// colour and window background, so everything drawn inside inherits them
// and a look switch recolours the window at the next frame.

#include <rizu/components/window/window_root.hpp>

namespace rizu {
class Div;
}

namespace vovud_ui {

struct WindowRoot {
    // A root with a new focus handle and the kit's root style.
    static rizu::Entity<rizu::WindowRoot> create(rizu::AnyView content, rizu::App& app);
};

// The kit's root style: the font family, the look's foreground text colour
// and the theme's window background.
rizu::Div root_style(rizu::Div box, rizu::Window& window, rizu::App& app);

// One line of text cut with "…", laid out from the start.
rizu::StyleRefinement ellipsis_text_style(rizu::StyleRefinement style);

} // namespace vovud_ui
