// Pointer handling of the input box: clicks place the caret or select a
// word or a line; a press starts a drag that the window's move listener
// follows.

#include <xlog/log.hpp>

#include <rizu/window.hpp>

#include "headless/components/text_input/text_input_element.hpp"

namespace headless {

namespace mouse_impl {
constexpr const char* target = "headless::components::text_input::xaction::text_input_mouse_actions";
constexpr const char* drag_target = "headless::components::text_input::xelement::paint_mouse_callbacks";
} // namespace mouse_impl

void on_mouse_down(const rizu::Entity<TextInputRenderer>& renderer, const rizu::MouseDownEvent& event,
                   rizu::Window& window, rizu::App& app)
{
    (void)window;
    XLOG_DEBUG(mouse_impl::target, "on_mouse_down");
    app.update(renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
        if (r.is_placeholder_shown()) {
            r.move_to(0, cx);
            return;
        }
        const Point<Pixels> p = event.position - r.text_origin - r.scroll_handle.offset();
        auto [ix, bias] = r.index_for_position(p, r.text_width);
        XLOG_DEBUG(mouse_impl::target, "position={}", p);
        XLOG_DEBUG(mouse_impl::target, "utf8_ix={}", ix);
        XLOG_DEBUG(mouse_impl::target, "bias={}", bias == text::Bias::Left ? "Left" : "Right");
        if (event.click_count == 3) {
            r.select_line(ix);
        } else if (event.click_count == 2) {
            r.select_word(ix);
        } else {
            if (event.modifiers.shift) {
                r.select_to(ix);
            } else {
                r.move_to(ix, cx);
                text::set_caret_bias(r.cursor, bias);
            }
            text::set_dragging(r.selection, true);
        }
        cx.notify();
    });
}

void on_mouse_up(const rizu::Entity<TextInputRenderer>& renderer, rizu::App& app)
{
    XLOG_DEBUG(mouse_impl::target, "on_mouse_up");
    app.update(renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx&) {
        if (!r.is_placeholder_shown())
            text::set_dragging(r.selection, false);
    });
}

void on_drag_move(const rizu::Entity<TextInputRenderer>& renderer, const rizu::MouseMoveEvent& event,
                  rizu::Window& window, rizu::App& app)
{
    if (!(event.pressed_button == rizu::MouseButton::left()))
        return;
    XLOG_DEBUG(mouse_impl::drag_target, "on_drag_move");
    app.update(renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
        if (r.is_placeholder_shown() || !r.is_focused(window) || !r.selection.borrow()->is_dragging)
            return;
        const Point<Pixels> p = event.position - r.text_origin - r.scroll_handle.offset();
        const std::size_t ix = r.index_for_position(p, r.text_width).first;
        XLOG_DEBUG(mouse_impl::drag_target, "utf8_ix={}", ix);
        r.select_to(ix);
        cx.notify();
    });
}

} // namespace headless
