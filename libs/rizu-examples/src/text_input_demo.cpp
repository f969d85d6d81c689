/*
 * Builds a page with one text area and prints its content after each input. The view is rebuilt on
 * every render and hands its own focus handle to the area, so typing goes there as soon as the
 * window opens. The editing keys work through actions and bindings registered on the application,
 * which should be in place before the window opens.
 */
#include "rizu-examples/text_input_demo.hpp"

#include <headless/actions.hpp>
#include <headless/components/text_input/text_input.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "rizu-examples/example_window.hpp"

namespace rizu_examples {

std::string describe_text(std::string_view text)
{
    std::string out = "text ";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

rizu::AnyElement TextInputDemo::render(rizu::Window&, rizu::Context<TextInputDemo>&)
{
    // Writes the number as eight hex digits and parses that, so 0xf4f1eaff becomes "#f4f1eaff".
    // The zero padding keeps a small red value from shortening the string, and value() relies on
    // the parse succeeding.
    auto hex = [](std::uint32_t rgba) { return rizu::rgba_to_hsla(rizu::Rgba::parse_hex(fmt::format("#{:08x}", rgba)).value()); };
    rizu::Div page;
    page.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    page.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    page.style().display = rizu::Display::Flex;
    page.style().flex_direction = rizu::FlexDirection::Column;
    page.style().padding = {rizu::DefiniteLength(rizu::px(16)), rizu::DefiniteLength(rizu::px(16)),
                            rizu::DefiniteLength(rizu::px(16)), rizu::DefiniteLength(rizu::px(16))};
    page.style().background = rizu::Background(hex(text_input_background));

    headless::TextArea notes("notes");
    notes.rows(8).placeholder("Type here").focus_handle(focus);
    // The callback holds its own copy of `say` rather than a pointer to the view, and reads the
    // text from the renderer it is given, so each line shows the whole content and not just the
    // typed part.
    notes.on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
        [say = say](headless::TextInputRenderer& r, rizu::App&) { say(describe_text(r.text_string())); }));
    notes.style().background = rizu::Background(hex(0xffffffff));
    notes.style().border_widths = {rizu::AbsoluteLength(rizu::px(1)), rizu::AbsoluteLength(rizu::px(1)),
                                   rizu::AbsoluteLength(rizu::px(1)), rizu::AbsoluteLength(rizu::px(1))};
    notes.style().border_color = hex(0x868e96ff);
    notes.style().padding = {rizu::DefiniteLength(rizu::px(6)), rizu::DefiniteLength(rizu::px(8)),
                             rizu::DefiniteLength(rizu::px(6)), rizu::DefiniteLength(rizu::px(8))};
    page.child(std::move(notes).into_any_element());
    return page.into_any_element();
}

void install_text_input_demo_actions(rizu::App& app)
{
    // The actions are registered ahead of the key bindings that refer to them.
    rizu::ActionRegistrations actions;
    headless::register_actions(actions);
    app.register_actions(actions);
    app.bind_keys(headless::default_key_bindings());
}

void open_text_input_window(rizu::App& cx, const rizu::WindowOptions& options)
{
    open_example_window<TextInputDemo>(cx, options);
}

} // namespace rizu_examples
