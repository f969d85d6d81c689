#pragma once

// What the examples' views share: a line printer that scripts can follow,
// and opening the one window whose root view holds the focus.

#include <cstdio>
#include <string>

#include <rizu/app.hpp>
#include <rizu/view.hpp>

#include "rizu-examples/example_main.hpp"

namespace rizu_examples {

// Writes one line to standard output at once, so a driving script sees it.
inline void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Opens the window with a focused root view `View{focus, say}`; a window that
// cannot open ends the program.
template <typename View>
void open_example_window(rizu::App& cx, const rizu::WindowOptions& options)
{
    auto opened = cx.open_window<View>(options, [](rizu::Window& window, rizu::App& cx) {
        rizu::FocusHandle focus(cx.focus_table());
        window.focus(focus.id());
        auto view = cx.new_entity<View>([&] { return View{focus, say}; });
        window.set_root_view(rizu::AnyView::from(view));
        return view;
    });
    if (!opened) {
        std::fprintf(stderr, "Failed to open the window: %s\n", opened.error().to_string().c_str());
        cx.platform().quit();
    }
}

} // namespace rizu_examples
