#pragma once

// The element that lays out, scrolls, hit-tests and paints the text of one
// text input. It holds only a handle of the input's renderer; everything it
// reads or writes lives there and in the shared caret and selection. Paint
// order: selection, text, caret. While its input is focused it registers the
// input-method handler for the frame.

#include <optional>
#include <utility>

#include <rizu/element.hpp>
#include <rizu/input.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

class TextInputElement {
public:
    struct RequestLayoutState {
        rizu::AnyElement cursor;
        rizu::AnyElement selection;
    };
    using PrepaintState = std::monostate;

    explicit TextInputElement(rizu::Entity<TextInputRenderer> renderer) : m_renderer(std::move(renderer)) {}

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, RequestLayoutState> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                 rizu::Window& window, rizu::App& app);
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<Pixels> bounds,
                            RequestLayoutState& children, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<Pixels> bounds,
               RequestLayoutState& children, std::monostate&, rizu::Window& window, rizu::App& app);
    // Out of line, so includers do not instantiate the element's drawable.
    rizu::AnyElement into_any_element() &&;

private:
    rizu::Entity<TextInputRenderer> m_renderer;
};

// The pointer handlers the input box registers for the left button.
void on_mouse_down(const rizu::Entity<TextInputRenderer>& renderer, const rizu::MouseDownEvent& event,
                   rizu::Window& window, rizu::App& app);
void on_mouse_up(const rizu::Entity<TextInputRenderer>& renderer, rizu::App& app);
// The window's pointer-move listener while the input is drawn: extends the
// selection while a left-button drag that started in the input goes on.
void on_drag_move(const rizu::Entity<TextInputRenderer>& renderer, const rizu::MouseMoveEvent& event,
                  rizu::Window& window, rizu::App& app);

// The input method's view of a text input, registered for one frame while it
// is focused. The platform calls it outside any update: each call updates
// the window and leases the renderer. Offsets are UTF-16 units.
class TextInputHandler final : public rizu::PlatformInputHandler {
public:
    TextInputHandler(rizu::Entity<TextInputRenderer> renderer, rizu::WindowHandle window, std::weak_ptr<rizu::App> app,
                     rizu::Bounds<Pixels> element_bounds);

    // the platform's slots
    std::optional<Utf16Range> selected_text_range() override;
    std::optional<Utf16Range> marked_text_range();
    std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* adjusted);
    void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) override;
    void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                        std::optional<Utf16Range> selected) override;
    void unmark_text();
    // The window bounds of the range's start, one caret wide and a line high,
    // so the candidate window opens at the composition.
    std::optional<rizu::Bounds<Pixels>> bounds_for_range(Utf16Range range) override;
    std::optional<rizu::Bounds<Pixels>> element_bounds() const override { return m_element_bounds; }
    // The UTF-16 offset under a window point.
    std::optional<std::size_t> character_index_for_point(Point<Pixels> point);
    bool accepts_text_input(rizu::Window& window, rizu::App& app) override;
    void insert_text(std::string_view text, rizu::Window& window, rizu::App& app) override;

private:
    template <typename F>
    auto with_renderer(F&& f) -> std::optional<decltype(f(std::declval<TextInputRenderer&>(),
                                                           std::declval<TextInputRenderer::Cx&>(),
                                                           std::declval<rizu::Window&>()))>;

    rizu::Entity<TextInputRenderer> m_renderer;
    rizu::WindowHandle m_window;
    std::weak_ptr<rizu::App> m_app;
    rizu::Bounds<Pixels> m_element_bounds;
};

} // namespace headless
