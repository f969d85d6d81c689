#pragma once

// The application global through which every popper backdrop is styled in
// one place. Installed by `headless::init` with the identity function.

#include <functional>
#include <memory>

#include <rizu/div.hpp>

namespace headless {

struct PopperElements {
    using Backdrop = std::function<rizu::Div(rizu::Div, rizu::Window&, rizu::App&)>;
    std::shared_ptr<Backdrop> backdrop;
};

} // namespace headless
