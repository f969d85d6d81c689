/*
 * Shows a title bar drawn by the application over a plain page and prints the window's size and
 * state when either changes. Render compares a line describing the window with the last one
 * printed, then builds the element tree from scratch, so `last` is the only thing it remembers
 * between frames. The embedded icon files are served to the application by a separate setup step
 * that belongs before the window opens.
 */
#include "rizu-examples/title_bar_demo.hpp"

#include <fmt/format.h>

#include <lucide-icons/lucide_icon.hpp>
#include <rizu-image/embedded_asset_source.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>
#include <title-bar/title_bar.hpp>

#include "rizu-examples/example_window.hpp"

namespace rizu_examples {

namespace {

rizu::Hsla demo_color(std::uint32_t rgba) { return rizu::hsla_from_u32(rgba); }

const char* bounds_kind(rizu::WindowBounds::Kind kind)
{
    switch (kind) {
    case rizu::WindowBounds::Kind::Maximized: return "maximized";
    case rizu::WindowBounds::Kind::Fullscreen: return "fullscreen";
    // Leaves the switch for the shared return, which also covers a value outside the enum.
    case rizu::WindowBounds::Kind::Windowed: break;
    }
    return "windowed";
}

} // namespace

void install_title_bar_demo_assets(rizu::App& app)
{
    rizu_image::serve_embedded_assets(app, {lucide_icons::lucide_icon_files()});
}

rizu::AnyElement TitleBarDemo::render(rizu::Window& window, rizu::Context<TitleBarDemo>&)
{
    const auto size = window.viewport_size();
    // Gives, for example, "render 480 320 windowed". The casts drop fractions, so a change of less
    // than a whole pixel can leave the line as it was.
    const std::string state = fmt::format("render {} {} {}", static_cast<int>(size.width.value),
                                          static_cast<int>(size.height.value),
                                          bounds_kind(window.platform_window().window_bounds().kind));
    // `last` starts empty and the line never is, so the first render prints too.
    if (state != last) {
        last = state;
        say(state);
    }

    title_bar::TitleBar bar(rizu::ElementId("demo-title-bar"));
    bar.style().background = rizu::Background(demo_color(title_bar_demo_bar_color));
    bar.style().text.color = rizu::Hsla::white();
    // The column layout puts the bar across the top, and the page itself tracks the focus.
    return rizu::div()
        .size_full()
        .flex()
        .flex_col()
        .bg(demo_color(title_bar_demo_background))
        .track_focus(focus)
        .child(std::move(bar)
                   .decorations(rizu::WindowDecorations::Client)
                   .child(rizu::div().text_size(rizu::px(14)).child(rizu::SharedString(title_bar_demo_title)).into_any_element())
                   .into_any_element())
        .into_any_element();
}

void open_title_bar_window(rizu::App& cx, const rizu::WindowOptions& options)
{
    open_example_window<TitleBarDemo>(cx, options);
}

} // namespace rizu_examples
