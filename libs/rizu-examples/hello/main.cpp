// Opens one framework window with three boxes and a line of text. Prints
// "frame W H" after every drawn frame (device pixels) and one line per input
// event the root view receives, so a script can drive it with xdotool and
// follow what it saw. Closing the window ends the program.

#include "rizu-examples/example_main.hpp"

int main(int argc, char** argv)
{
    auto app = rizu_examples::launch_example_app();
    if (!app)
        return 1;
    auto options =
        rizu_examples::options_from_args(argc, argv, {{rizu::px(80), rizu::px(60)}, {rizu::px(480), rizu::px(320)}});
    // The page draws its own title bar.
    options.titlebar = rizu::TitlebarOptions{.title = "hello", .appears_transparent = true};
    return rizu_examples::run_example(std::move(app), options, rizu_examples::open_hello_window);
}
