#pragma once

// What an example program's main calls: it starts the application, sets the
// window's options and names the example to open. The framework's
// application headers stay behind these declarations, so a main compiles in
// a moment and the examples' views are compiled once, in the library.

#include <memory>
#include <utility>

#include <rizu/window_options.hpp>

namespace rizu {
class App;
}

namespace rizu_examples {

// The application on the Linux platform with the embedded fonts added; none
// (the reason written to standard error) when it cannot start.
std::shared_ptr<rizu::App> launch_example_app();

// Window options whose place and size come from the arguments "X Y W H"
// where given, else from `fallback`.
rizu::WindowOptions options_from_args(int argc, char** argv, rizu::Bounds<rizu::Pixels> fallback);

// Opens an example's window with its focused root view.
using OpenExampleWindow = void (*)(rizu::App& cx, const rizu::WindowOptions& options);
void open_hello_window(rizu::App& cx, const rizu::WindowOptions& options);
void open_text_input_window(rizu::App& cx, const rizu::WindowOptions& options);
void open_title_bar_window(rizu::App& cx, const rizu::WindowOptions& options);

// The text input example's editing actions and their default keys.
void install_text_input_demo_actions(rizu::App& app);

// The title bar example's window name, and what its bar draws with: its
// icons, from the embedded Lucide set.
inline constexpr const char* title_bar_demo_title = "title bar";
void install_title_bar_demo_assets(rizu::App& app);

// Runs the application until its window closes, calling `prepare` first
// when given and then `open`; the program's exit status.
int run_example(std::shared_ptr<rizu::App> app, const rizu::WindowOptions& options, OpenExampleWindow open,
                void (*prepare)(rizu::App& cx) = nullptr);

} // namespace rizu_examples
