// Opens one window with three boxes and a line of text. Prints "frame W H"
// after every drawn frame (device pixels) and one line per input event, so a
// script can drive it with xdotool and follow what it saw.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include <embedded-fonts/embedded_fonts.hpp>
#include <rizu-linux/platform/linux_platform.hpp>
#include <rizu-linux/text_system.hpp>
#include <rizu-linux/window/linux_window.hpp>

#include "rizu-examples/hello.hpp"

namespace {

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Prints what the window would type into a focused text field.
class PrintingInputHandler final : public rizu_linux::PlatformInputHandler {
public:
    std::optional<rizu_linux::Utf16Range> selected_text_range() override { return rizu_linux::Utf16Range{}; }
    std::optional<rizu::Bounds<rizu::Pixels>> bounds_for_range(rizu_linux::Utf16Range) override
    {
        return std::nullopt;
    }
    void replace_text_in_range(std::optional<rizu_linux::Utf16Range>, std::string_view text) override
    {
        say(fmt::format("text {}", text));
    }
    void replace_and_mark_text_in_range(std::optional<rizu_linux::Utf16Range>, std::string_view text,
                                        std::optional<rizu_linux::Utf16Range>) override
    {
        say(fmt::format("marked {}", text));
    }
};

float arg(int argc, char** argv, int index, float fallback)
{
    return index < argc ? std::strtof(argv[index], nullptr) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    auto platform = rizu_linux::LinuxPlatform::create();
    if (!platform) {
        std::fprintf(stderr, "Failed to launch: %s\n", platform.error().to_string().c_str());
        return 1;
    }
    auto text_platform = rizu_linux::LinuxTextSystem::create();
    if (!text_platform) {
        std::fprintf(stderr, "Failed to launch: %s\n", text_platform.error().to_string().c_str());
        return 1;
    }
    std::vector<rizu::FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(rizu::FontData::borrowed(font.bytes));
    if (auto added = (*text_platform)->add_fonts(std::move(fonts)); !added)
        std::fprintf(stderr, "fonts: %s\n", added.error().to_string().c_str());
    auto text_system =
        std::make_shared<rizu::TextSystem>(*text_platform, rizu::TextSystem::default_fallback_stack());
    rizu::WindowTextSystem window_text(text_system);

    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed(
        {{rizu::px(arg(argc, argv, 1, 80)), rizu::px(arg(argc, argv, 2, 60))},
         {rizu::px(arg(argc, argv, 3, 480)), rizu::px(arg(argc, argv, 4, 320))}});
    options.titlebar = rizu::TitlebarOptions{.title = "hello"};

    std::unique_ptr<rizu_linux::LinuxWindow> window;
    auto& linux_platform = **platform;
    linux_platform.run([&] {
        auto opened = linux_platform.open_linux_window({}, options);
        if (!opened) {
            std::fprintf(stderr, "Failed to open the window: %s\n", opened.error().to_string().c_str());
            linux_platform.quit();
            return;
        }
        window = std::move(*opened);
        window->set_input_handler(std::make_unique<PrintingInputHandler>());
        window->on_input([](rizu_linux::PlatformInput input) {
            say(rizu_examples::describe_input(input));
            rizu_linux::DispatchEventResult result = rizu_linux::unhandled_input;
            // The example binds ctrl-a itself, so that press types nothing.
            if (auto* key = std::get_if<rizu_linux::KeyDownEvent>(&input);
                key && key->keystroke.modifiers == rizu_linux::Modifiers{.control = true} && key->keystroke.key == "a")
                result.propagate = false;
            return result;
        });
        window->on_request_frame([&](rizu_linux::RequestFrameOptions) {
            rizu::Scene scene;
            const auto size = window->content_size();
            rizu::PaintContext cx(scene, size, window->scale_factor());
            if (auto painted = rizu_examples::paint_hello(cx, window_text, *window->sprite_atlas(), size); !painted)
                std::fprintf(stderr, "paint: %s\n", painted.error().to_string().c_str());
            scene.finish();
            if (auto drawn = window->render(scene); !drawn) {
                std::fprintf(stderr, "draw: %s\n", drawn.error().to_string().c_str());
                return;
            }
            const auto device = window->drawable_size();
            say(fmt::format("frame {} {}", device.width.value, device.height.value));
        });
        window->on_close([&] { linux_platform.quit(); });
        window->activate();
    });
    window.reset();
    return 0;
}
