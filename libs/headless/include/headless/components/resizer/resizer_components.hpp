#pragma once

// The application global that decides how the visible line of every resize
// handle looks. `headless::init` installs a solid black line; an application
// may replace it (this program's launch keeps the plain box).

#include <functional>
#include <memory>

#include <rizu/div.hpp>

namespace headless {

using HandleRenderer = std::function<rizu::AnyElement(rizu::Div, rizu::Window&, rizu::App&)>;

struct ResizerComponents {
    std::shared_ptr<HandleRenderer> handle_renderer;
};

} // namespace headless
