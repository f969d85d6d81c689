// Opens one undecorated window drawn with the application's title bar. Prints
// "render W H STATE" when the page is built for a new size or state, so a
// script can drag, maximise, restore, minimise and close it with xdotool and
// follow what the window saw. Closing the window ends the program.

#include "rizu-examples/example_main.hpp"

int main(int argc, char** argv)
{
    auto app = rizu_examples::launch_example_app();
    if (!app)
        return 1;
    auto options =
        rizu_examples::options_from_args(argc, argv, {{rizu::px(100), rizu::px(80)}, {rizu::px(480), rizu::px(320)}});
    options.titlebar = rizu::TitlebarOptions{.title = rizu_examples::title_bar_demo_title, .appears_transparent = true};
    options.window_decorations = rizu::WindowDecorations::Client;
    return rizu_examples::run_example(std::move(app), options, rizu_examples::open_title_bar_window,
                                     rizu_examples::install_title_bar_demo_assets);
}
