/*
 * Starts an example program in steps: it builds the application on the Linux platform and loads
 * the embedded fonts, reads the window's place and size from the command line, then opens the
 * window from inside the running event loop. A platform that cannot be created, or one without a
 * text system, gives a null pointer, and run_example dereferences what it gets, so a caller has to
 * check in between.
 */
#include "rizu-examples/example_window.hpp"

#include <cstdlib>
#include <vector>

#include <embedded-fonts/font_data.hpp>
#include <rizu-linux/platform/linux_platform.hpp>

namespace rizu_examples {

std::shared_ptr<rizu::App> launch_example_app()
{
    auto created = rizu_linux::LinuxPlatform::create();
    if (!created) {
        std::fprintf(stderr, "Failed to launch: %s\n", created.error().to_string().c_str());
        return nullptr;
    }
    auto app = rizu::App::create(std::move(*created));
    if (!app->text_system()) {
        std::fprintf(stderr, "Failed to launch: no text system\n");
        return nullptr;
    }
    std::vector<rizu::FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(embedded_fonts::font_data(font));
    // A font failure is only reported; the application still starts.
    if (auto added = app->text_system()->add_fonts(std::move(fonts)); !added)
        std::fprintf(stderr, "fonts: %s\n", added.error().to_string().c_str());
    return app;
}

rizu::WindowOptions options_from_args(int argc, char** argv, rizu::Bounds<rizu::Pixels> fallback)
{
    // Positions 1 to 4 are x, y, width and height; a missing one keeps its fallback.
    auto arg = [&](int index, rizu::Pixels given) {
        return index < argc ? rizu::px(std::strtof(argv[index], nullptr)) : given;
    };
    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed({{arg(1, fallback.origin.x), arg(2, fallback.origin.y)},
                                                          {arg(3, fallback.size.width), arg(4, fallback.size.height)}});
    return options;
}

int run_example(std::shared_ptr<rizu::App> app, const rizu::WindowOptions& options, OpenExampleWindow open,
                void (*prepare)(rizu::App& cx))
{
    app->run([&](rizu::App& cx) {
        // Runs before the window opens, so its setup is there for the first render; it may be
        // null.
        if (prepare)
            prepare(cx);
        open(cx, options);
    });
    app.reset();
    return 0;
}

} // namespace rizu_examples
