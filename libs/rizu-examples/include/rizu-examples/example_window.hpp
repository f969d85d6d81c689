#pragma once

// What the example programs share: starting the application on the Linux
// platform with the embedded fonts, a line printer that scripts can follow,
// and opening the one window whose root view holds the focus.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <rizu/app.hpp>
#include <rizu/view.hpp>

namespace rizu_examples {

// The application on the Linux platform with the embedded fonts added; none
// (the reason written to standard error) when it cannot start.
std::shared_ptr<rizu::App> launch_example_app();

// Window options whose place and size come from the arguments "X Y W H"
// where given, else from `fallback`.
rizu::WindowOptions options_from_args(int argc, char** argv, rizu::Bounds<rizu::Pixels> fallback);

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

// Runs the application until its window closes, calling `prepare` first
// and opening the window of `View`; the program's exit status.
template <typename View>
int run_example(std::shared_ptr<rizu::App> app, const rizu::WindowOptions& options,
                const std::function<void(rizu::App&)>& prepare = {})
{
    app->run([&](rizu::App& cx) {
        if (prepare)
            prepare(cx);
        open_example_window<View>(cx, options);
    });
    app.reset();
    return 0;
}

} // namespace rizu_examples
