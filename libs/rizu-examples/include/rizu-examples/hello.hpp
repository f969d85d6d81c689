#pragma once

// The hello example: a framework window whose root view paints a page and
// reports every input event it receives, kept apart from the program so the
// test can check the same texts it prints.

#include <functional>
#include <memory>
#include <string>

#include <rizu/app.hpp>
#include <rizu/focus.hpp>
#include <rizu/input.hpp>
#include <rizu/line/scene_glyph_painter.hpp>
#include <rizu/paint_context.hpp>
#include <rizu/text_system/text_system.hpp>

namespace rizu_examples {

// The colours of the boxes, left to right, and of the page behind them.
inline constexpr std::uint32_t hello_background = 0xf4f1eaff;
inline constexpr std::uint32_t hello_box_colors[3] = {0xd9480fff, 0x2f9e44ff, 0x1971c2ff};
inline constexpr const char* hello_text = "Hello from Vovud";
// The custom title bar: a drag area across the top holding the title and a
// button the framework handles ("wave").
inline constexpr float hello_title_bar_height = 36;
inline constexpr std::uint32_t hello_title_bar_color = 0x343a40ff;
inline constexpr std::uint32_t hello_button_color = 0x868e96ff;
inline constexpr std::uint32_t hello_button_pressed_color = 0xced4daff;

// Paints the page: the title bar with its button, the background, three
// rounded boxes in a row, and the text line below them, all laid out from the
// window's logical size.
xstd::Result<void> paint_hello(rizu::PaintContext& cx, rizu::WindowTextSystem& text, const rizu::GlyphAtlas& atlas,
                               rizu::Size<rizu::Pixels> size, bool button_pressed = false);

// Where the boxes go, so a screenshot can be sampled at their centres.
rizu::Bounds<rizu::Pixels> hello_box_bounds(int index, rizu::Size<rizu::Pixels> size);
rizu::Bounds<rizu::Pixels> hello_text_bounds(rizu::Size<rizu::Pixels> size);
rizu::Bounds<rizu::Pixels> hello_title_bar_bounds(rizu::Size<rizu::Pixels> size);
rizu::Bounds<rizu::Pixels> hello_button_bounds(rizu::Size<rizu::Pixels> size);

// One line per input event: "key_down ctrl-a", "mouse_down left 1 100 110", ...
std::string describe_input(const rizu::AnyInputEvent& event);

// The root view: the page fills the window, holds the focus, prints one line
// per input event and per drawn frame ("frame W H" in device pixels), and
// types through an input handler that prints "text ..." and "marked ...".
// It binds ctrl-a itself, so that press types nothing. A click on the title
// bar's button prints "button clicked" and is the button's alone: it neither
// reaches the page nor moves the window.
struct HelloView {
    rizu::FocusHandle focus;
    std::function<void(const std::string&)> say;
    std::shared_ptr<bool> button_pressed = std::make_shared<bool>(false);

    rizu::AnyElement render(rizu::Window& window, rizu::Context<HelloView>& cx);
};

} // namespace rizu_examples
