// Opens one window with a text area that has the focus. Prints "text ..."
// once it is first drawn and after every change of its text, so a script
// can type into it with xdotool and follow what it holds.

#include "rizu-examples/example_main.hpp"

int main()
{
    auto app = rizu_examples::launch_example_app();
    if (!app)
        return 1;
    rizu_examples::install_text_input_demo_actions(*app);

    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(40), rizu::px(40)}, {rizu::px(480), rizu::px(320)}});
    options.titlebar = rizu::TitlebarOptions{.title = "text input"};
    return rizu_examples::run_example(std::move(app), options, rizu_examples::open_text_input_window);
}
