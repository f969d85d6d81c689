// Opens one window with a text area that has the focus. Prints "text ..."
// once it is first drawn and after every change of its text, so a script
// can type into it with xdotool and follow what it holds.

#include <cstdio>
#include <string>

#include <embedded-fonts/embedded_fonts.hpp>
#include <headless/actions.hpp>
#include <rizu/app.hpp>
#include <rizu/view.hpp>
#include <rizu-linux/platform/linux_platform.hpp>

#include "rizu-examples/example_window.hpp"
#include "rizu-examples/text_input_demo.hpp"

int main()
{
    auto created = rizu_linux::LinuxPlatform::create();
    if (!created) {
        std::fprintf(stderr, "Failed to launch: %s\n", created.error().to_string().c_str());
        return 1;
    }
    auto app = rizu::App::create(std::move(*created));
    std::vector<rizu::FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(rizu::FontData::borrowed(font.bytes));
    if (auto added = app->text_system()->add_fonts(std::move(fonts)); !added)
        std::fprintf(stderr, "fonts: %s\n", added.error().to_string().c_str());

    rizu::ActionRegistrations actions;
    headless::register_actions(actions);
    app->register_actions(actions);
    app->bind_keys(headless::default_key_bindings());

    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(40), rizu::px(40)}, {rizu::px(480), rizu::px(320)}});
    options.titlebar = rizu::TitlebarOptions{.title = "text input"};

    app->run([&](rizu::App& cx) {
        rizu_examples::open_example_window<rizu_examples::TextInputDemo>(cx, options);
    });
    app.reset();
    return 0;
}
