// Opens one undecorated window drawn with the application's title bar. Prints
// "render W H STATE" when the page is built for a new size or state, so a
// script can drag, maximise, restore, minimise and close it with xdotool and
// follow what the window saw. Closing the window ends the program.

#include <cstdio>
#include <cstdlib>

#include <embedded-fonts/embedded_fonts.hpp>
#include <rizu/app.hpp>
#include <rizu-linux/platform/linux_platform.hpp>

#include "rizu-examples/example_window.hpp"
#include "rizu-examples/title_bar_demo.hpp"

int main(int argc, char** argv)
{
    auto created = rizu_linux::LinuxPlatform::create();
    if (!created) {
        std::fprintf(stderr, "Failed to launch: %s\n", created.error().to_string().c_str());
        return 1;
    }
    auto app = rizu::App::create(std::move(*created));
    if (!app->text_system()) {
        std::fprintf(stderr, "Failed to launch: no text system\n");
        return 1;
    }
    std::vector<rizu::FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(rizu::FontData::borrowed(font.bytes));
    if (auto added = app->text_system()->add_fonts(std::move(fonts)); !added)
        std::fprintf(stderr, "fonts: %s\n", added.error().to_string().c_str());

    auto arg = [&](int index, float fallback) { return index < argc ? std::strtof(argv[index], nullptr) : fallback; };
    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed(
        {{rizu::px(arg(1, 100)), rizu::px(arg(2, 80))}, {rizu::px(arg(3, 480)), rizu::px(arg(4, 320))}});
    options.titlebar = rizu::TitlebarOptions{.title = rizu_examples::title_bar_demo_title, .appears_transparent = true};
    options.window_decorations = rizu::WindowDecorations::Client;

    app->run([&](rizu::App& cx) {
        rizu_examples::install_title_bar_demo_assets(cx);
        rizu_examples::open_example_window<rizu_examples::TitleBarDemo>(cx, options);
    });
    app.reset();
    return 0;
}
