// Opens one framework window with three boxes and a line of text. Prints
// "frame W H" after every drawn frame (device pixels) and one line per input
// event the root view receives, so a script can drive it with xdotool and
// follow what it saw. Closing the window ends the program.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <embedded-fonts/embedded_fonts.hpp>
#include <rizu/app.hpp>
#include <rizu/view.hpp>
#include <rizu-linux/platform/linux_platform.hpp>

#include "rizu-examples/example_window.hpp"
#include "rizu-examples/hello.hpp"

namespace {

float arg(int argc, char** argv, int index, float fallback)
{
    return index < argc ? std::strtof(argv[index], nullptr) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    auto created = rizu_linux::LinuxPlatform::create();
    if (!created) {
        std::fprintf(stderr, "Failed to launch: %s\n", created.error().to_string().c_str());
        return 1;
    }
    std::shared_ptr<rizu_linux::LinuxPlatform> platform = std::move(*created);
    auto app = rizu::App::create(platform);
    if (!app->text_system()) {
        std::fprintf(stderr, "Failed to launch: no text system\n");
        return 1;
    }
    std::vector<rizu::FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(rizu::FontData::borrowed(font.bytes));
    if (auto added = app->text_system()->add_fonts(std::move(fonts)); !added)
        std::fprintf(stderr, "fonts: %s\n", added.error().to_string().c_str());

    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed(
        {{rizu::px(arg(argc, argv, 1, 80)), rizu::px(arg(argc, argv, 2, 60))},
         {rizu::px(arg(argc, argv, 3, 480)), rizu::px(arg(argc, argv, 4, 320))}});
    // The page draws its own title bar.
    options.titlebar = rizu::TitlebarOptions{.title = "hello", .appears_transparent = true};

    app->run([&](rizu::App& cx) {
        rizu_examples::open_example_window<rizu_examples::HelloView>(cx, options);
    });
    app.reset();
    return 0;
}
