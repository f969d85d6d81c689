#pragma once

// The title bar example: the application's own title bar across the top of
// an undecorated window, its drag area holding the window's name, over a
// plain page. Every part of it is drawn by the framework; moving,
// maximising, minimising and closing are the platform's answers to the
// bar's window control areas.

#include <cstdint>
#include <functional>
#include <string>

#include <rizu/app.hpp>
#include <rizu/focus.hpp>

#include "rizu-examples/example_main.hpp"

namespace rizu_examples {

inline constexpr std::uint32_t title_bar_demo_background = 0xf4f1eaff;
inline constexpr std::uint32_t title_bar_demo_bar_color = 0x343a40ff;

// Prints "render W H STATE" (logical size; STATE is windowed, maximized or
// fullscreen) whenever the page is built for a new size or state.
struct TitleBarDemo {
    rizu::FocusHandle focus;
    std::function<void(const std::string&)> say;
    std::string last;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<TitleBarDemo>& cx);
};

} // namespace rizu_examples
