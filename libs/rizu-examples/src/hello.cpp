/*
 * Draws the hello page and turns the input it receives into printed lines. Each render of the view
 * makes a fresh HelloPage, which asks for the whole window, then places its hitboxes, then paints
 * and registers its listeners and text handler. The button's pressed state sits behind a pointer
 * shared with the view, so it outlasts the page that changed it. Painting and hit testing take
 * their rectangles from the same bounds functions, which depend on the window size alone, so what
 * is seen and what is clicked stay in step.
 */
#include "rizu-examples/hello.hpp"

#include <variant>

#include <fmt/format.h>

#include <rizu/line/line_box_paint.hpp>
#include <rizu/text_system/text_shaper.hpp>
#include <rizu/window.hpp>

#include "rizu-examples/example_window.hpp"

namespace rizu_examples {

namespace {

// The order is fixed and each name ends in a dash, so a key can follow directly: control and shift
// with "a" give "ctrl-shift-a". With nothing held the result is empty, which is why letting go of
// the last modifier prints "modifiers " with a trailing space.
std::string modifier_prefix(const rizu::Modifiers& m)
{
    std::string out;
    if (m.control)
        out += "ctrl-";
    if (m.alt)
        out += "alt-";
    if (m.shift)
        out += "shift-";
    if (m.platform)
        out += "super-";
    return out;
}

const char* button_name(const rizu::MouseButton& b)
{
    switch (b.kind) {
    case rizu::MouseButton::Kind::Left: return "left";
    case rizu::MouseButton::Kind::Right: return "right";
    case rizu::MouseButton::Kind::Middle: return "middle";
    case rizu::MouseButton::Kind::Navigate:
        return b.direction == rizu::NavigationDirection::Back ? "back" : "forward";
    }
    // Reached only by a kind outside the cases above, since each of them returns.
    return "?";
}

// Prints what the window would type into a focused text field.
class PrintingInputHandler final : public rizu::PlatformInputHandler {
public:
    explicit PrintingInputHandler(std::function<void(const std::string&)> say) : m_say(std::move(say)) {}

    // The handler stores no text, so it has no real selection to report and gives a default range
    // instead of no value.
    std::optional<rizu::Utf16Range> selected_text_range() override { return rizu::Utf16Range{}; }
    // The range is ignored because there is no stored text to replace. The line has the same form
    // as the one from insert_text, so a reader of the output sees typed text alike by either
    // route.
    void replace_text_in_range(std::optional<rizu::Utf16Range>, std::string_view text) override
    {
        m_say(fmt::format("text {}", text));
    }
    void replace_and_mark_text_in_range(std::optional<rizu::Utf16Range>, std::string_view text,
                                        std::optional<rizu::Utf16Range>) override
    {
        m_say(fmt::format("marked {}", text));
    }
    void insert_text(std::string_view text, rizu::Window&, rizu::App&) override
    {
        m_say(fmt::format("text {}", text));
    }

private:
    std::function<void(const std::string&)> m_say;
};

// The whole page as one element: it fills the window, tracks the view's
// focus and listens for everything.
struct HelloPage {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    rizu::FocusId focus;
    std::function<void(const std::string&)> say;
    // Shared with the view and its later pages: a press noted by one page's listener is still
    // known when the next page paints and when the release arrives.
    std::shared_ptr<bool> button_pressed;

    std::optional<rizu::ElementId> id() const { return std::nullopt; }

    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App&)
    {
        rizu::Style style;
        style.size = {rizu::Length(rizu::DefiniteLength::fraction(1)), rizu::Length(rizu::DefiniteLength::fraction(1))};
        return {window.request_layout(style, {}), {}};
    }

    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels> bounds,
                            std::monostate&, rizu::Window& window, rizu::App&)
    {
        // Ties this element to the handle that open_example_window focused, so that key events and
        // typed text have a place to go.
        window.set_focus_id(focus);
        window.insert_hitbox(bounds, rizu::HitboxBehavior::Normal);
        // The hitboxes go in from back to front: page, bar, button. Only the bar is marked as a
        // drag area; the button, inserted after it and covering part of it, keeps a press there
        // from moving the window.
        const auto bar = window.insert_hitbox(hello_title_bar_bounds(bounds.size), rizu::HitboxBehavior::Normal);
        window.insert_window_control_hitbox(rizu::WindowControlArea::Drag, bar);
        window.insert_hitbox(hello_button_bounds(bounds.size), rizu::HitboxBehavior::Normal);
        return {};
    }

    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels> bounds, std::monostate&,
               std::monostate&, rizu::Window& window, rizu::App&)
    {
        // Without an atlas nothing is painted, and a paint error is only printed; in both cases
        // the listeners below are still registered and the frame line still appears.
        if (auto atlas = window.glyph_atlas()) {
            if (auto painted =
                    paint_hello(window.paint_context(), window.text_system(), *atlas, bounds.size, *button_pressed);
                !painted)
                say(fmt::format("paint failed: {}", painted.error().to_string()));
        }
        window.handle_input(std::make_unique<PrintingInputHandler>(say));
        // Registered before the page's listener, so it bubbles after it: the
        // page reports the button's press only when it propagates.
        window.on_mouse_event([say = say, pressed = button_pressed, button = hello_button_bounds(bounds.size)](
                                  const rizu::AnyInputEvent& event, rizu::DispatchPhase phase, rizu::Window& window,
                                  rizu::App&) {
            // Acting in the capture phase, ahead of the bubble phase, lets stop_propagation below
            // keep the button's press and release from the page's listener, which reports only
            // while bubbling.
            if (phase != rizu::DispatchPhase::Capture)
                return;
            if (auto* down = event.as<rizu::MouseDownEvent>();
                down && down->button == rizu::MouseButton::left() && button.contains(down->position)) {
                *pressed = true;
                window.stop_propagation();
                // Asks for a new frame, as the button's colour is chosen from the pressed flag at
                // paint time.
                window.refresh();
            } else if (auto* up = event.as<rizu::MouseUpEvent>(); up && *pressed) {
                *pressed = false;
                // Once a press began on the button, the next release clears the flag and is
                // swallowed wherever it lands, but only a left release over the button is a click.
                // In a window 480 wide the button covers x 388 to 472 and y 5 to 31, so letting go
                // at 400, 15 clicks, and at 300, 15 just resets it.
                if (up->button == rizu::MouseButton::left() && button.contains(up->position))
                    say("button clicked");
                window.stop_propagation();
                window.refresh();
            }
        });
        window.on_mouse_event([say = say](const rizu::AnyInputEvent& event, rizu::DispatchPhase phase, rizu::Window&,
                                          rizu::App&) {
            if (phase == rizu::DispatchPhase::Bubble)
                say(describe_input(event));
        });
        window.on_key_event([say = say](const rizu::AnyInputEvent& event, rizu::DispatchPhase phase,
                                        rizu::Window& window, rizu::App&) {
            if (phase != rizu::DispatchPhase::Bubble)
                return;
            // Printed before the check below, so ctrl-a is still reported although it goes no
            // further.
            say(describe_input(event));
            // The modifiers are compared as a whole, so control must be the only one held:
            // ctrl-shift-a is not caught. Stopping the event is what keeps the press from reaching
            // the text handler.
            if (auto* key = event.as<rizu::KeyDownEvent>();
                key && key->keystroke.modifiers == rizu::Modifiers{.control = true} && key->keystroke.key == "a")
                window.stop_propagation();
        });
        // Bounds are logical pixels and the line is in device pixels: a width of 480 at scale 1.5
        // prints 720. The cast drops any fraction.
        const float scale = window.scale_factor();
        say(fmt::format("frame {} {}", static_cast<int>(bounds.size.width.value * scale),
                        static_cast<int>(bounds.size.height.value * scale)));
    }
};

} // namespace

// Three boxes share the width left by four gaps, one at each edge and two between. At 480 by 320
// each is (480 - 80) / 3 = 133.3 wide, with left edges at 20, 173.3 and 326.7; they start at 36 +
// 20 = 56 and end at half the height, 160. The floor of 10 takes over in windows less than 132
// high, where the height would otherwise shrink to nothing or turn negative.
rizu::Bounds<rizu::Pixels> hello_box_bounds(int index, rizu::Size<rizu::Pixels> size)
{
    const float gap = 20;
    const float width = (size.width.value - 4 * gap) / 3;
    const float top = hello_title_bar_height + gap;
    return {{rizu::px(gap + index * (width + gap)), rizu::px(top)},
            {rizu::px(width), rizu::px(std::max(size.height.value * 0.5f - top, 10.0f))}};
}

rizu::Bounds<rizu::Pixels> hello_title_bar_bounds(rizu::Size<rizu::Pixels> size)
{
    return {{}, {size.width, rizu::px(hello_title_bar_height)}};
}

// Leaves 92 - 84 = 8 pixels to the window's right edge and 5 above and below within the bar.
rizu::Bounds<rizu::Pixels> hello_button_bounds(rizu::Size<rizu::Pixels> size)
{
    return {{rizu::px(size.width.value - 92), rizu::px(5)}, {rizu::px(84), rizu::px(hello_title_bar_height - 10)}};
}

// Starts 20 below the window's middle, where the boxes normally end: at a height of 320 the line
// takes y 180 to 220.
rizu::Bounds<rizu::Pixels> hello_text_bounds(rizu::Size<rizu::Pixels> size)
{
    return {{rizu::px(20), rizu::px(size.height.value * 0.5f + 20)}, {rizu::px(size.width.value - 40), rizu::px(40)}};
}

namespace {

xstd::Result<void> paint_text_line(rizu::PaintContext& cx, rizu::WindowTextSystem& text, const rizu::GlyphAtlas& atlas,
                                   std::string_view content, rizu::Bounds<rizu::Pixels> where, float font_size,
                                   rizu::Hsla color)
{
    rizu::Font font = rizu::font(rizu::SharedString("IBM Plex Sans"));
    auto font_id = XSTD_TRY(text.text_system().font_id(font));
    const rizu::SharedString line{std::string(content)};
    // One run covers the whole line. Its line height is the full height of `where`, so the title
    // gets the bar's 36 and the label the button's 26.
    const std::vector<rizu::LineRun> runs{
        {line.size(), font_id, rizu::px(font_size), where.size.height, color, std::nullopt, std::nullopt, std::nullopt}};
    auto boxes = rizu::TextShaper::shape_paragraphs(text, line, runs, {.line_height = where.size.height});
    rizu::SceneGlyphPainter painter(text.text_system(), cx, atlas);
    // Each box is painted at the same origin, so `content` has to be a single paragraph; a second
    // one would land on top of the first.
    for (const auto& box : boxes) {
        auto painted =
            rizu::paint_line_box(box, {.origin = where.origin, .available_width = where.size.width}, text, cx, painter);
        if (!painted)
            return painted;
    }
    return {};
}

} // namespace

xstd::Result<void> paint_hello(rizu::PaintContext& cx, rizu::WindowTextSystem& text, const rizu::GlyphAtlas& atlas,
                               rizu::Size<rizu::Pixels> size, bool button_pressed)
{
    // Painted from back to front: the background covers the whole window and must come first, and
    // each text follows the shape it stands on. A text that fails returns at once, leaving what
    // was already painted. Positions count from the window's corner, not from an element's origin.
    cx.paint_quad(rizu::fill_quad({{}, size}, rizu::Fill::solid(rizu::hsla_from_u32(hello_background))));
    const auto bar = hello_title_bar_bounds(size);
    cx.paint_quad(rizu::fill_quad(bar, rizu::Fill::solid(rizu::hsla_from_u32(hello_title_bar_color))));
    if (auto title = paint_text_line(cx, text, atlas, "hello",
                                     {{rizu::px(12), rizu::px(0)}, {rizu::px(200), bar.size.height}}, 16,
                                     rizu::hsla(0, 0, 0.95f, 1));
        !title)
        return title;
    const auto button = hello_button_bounds(size);
    cx.paint_quad(rizu::fill_quad(
        button,
        rizu::Fill::solid(rizu::hsla_from_u32(button_pressed ? hello_button_pressed_color : hello_button_color)),
        rizu::Corners<rizu::Pixels>::all(rizu::px(6))));
    if (auto label = paint_text_line(cx, text, atlas, "wave",
                                     {{button.origin.x + rizu::px(24), button.origin.y}, button.size}, 14,
                                     rizu::hsla(0, 0, 0.1f, 1));
        !label)
        return label;
    for (int i = 0; i < 3; ++i) {
        auto box = rizu::fill_quad(hello_box_bounds(i, size), rizu::Fill::solid(rizu::hsla_from_u32(hello_box_colors[i])),
                                   rizu::Corners<rizu::Pixels>::all(rizu::px(12)));
        cx.paint_quad(box);
    }

    return paint_text_line(cx, text, atlas, hello_text, hello_text_bounds(size), 28, rizu::hsla(0, 0, 0.1f, 1));
}

// Scripts and the test compare these lines word for word, so a changed format has to be changed
// there too. Positions are logical pixels, and whole values print without decimals, as in
// "mouse_down left 1 100 110".
std::string describe_input(const rizu::AnyInputEvent& event)
{
    using namespace rizu;
    if (auto* e = event.as<KeyDownEvent>())
        return fmt::format("key_down {}{}", modifier_prefix(e->keystroke.modifiers), e->keystroke.key);
    if (auto* e = event.as<KeyUpEvent>())
        return fmt::format("key_up {}{}", modifier_prefix(e->keystroke.modifiers), e->keystroke.key);
    if (auto* e = event.as<ModifiersChangedEvent>())
        return fmt::format("modifiers {}", modifier_prefix(e->modifiers));
    if (auto* e = event.as<MouseDownEvent>())
        return fmt::format("mouse_down {} {} {} {}", button_name(e->button), e->click_count, e->position.x.value,
                           e->position.y.value);
    if (auto* e = event.as<MouseUpEvent>())
        return fmt::format("mouse_up {} {} {} {}", button_name(e->button), e->click_count, e->position.x.value,
                           e->position.y.value);
    // Carries no position, so a reader can drop moves by comparing with one fixed word.
    if (event.as<MouseMoveEvent>())
        return "mouse_move";
    if (event.as<MouseExitEvent>())
        return "mouse_exit";
    if (auto* e = event.as<ScrollWheelEvent>())
        return fmt::format("scroll {} {}", e->delta.delta.x, e->delta.delta.y);
    // Whatever matched nothing above ends here, so an event kind added later needs its own branch
    // before this line.
    return "file_drop";
}

rizu::AnyElement HelloView::render(rizu::Window&, rizu::Context<HelloView>&)
{
    // The page gets the focus id and a copy of `say`, but the same flag object as the view.
    return rizu::AnyElement::from(HelloPage{focus.id(), say, button_pressed});
}

void open_hello_window(rizu::App& cx, const rizu::WindowOptions& options)
{
    open_example_window<HelloView>(cx, options);
}

} // namespace rizu_examples
