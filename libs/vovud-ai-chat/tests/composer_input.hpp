#pragma once

#include <optional>
#include <string_view>

#include "headless/components/text_input/text_input.hpp"
#include "rizu/app.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"

namespace vovud_ai_chat::testing {

// The composer's text input for handler tests: the renderer of a bare window
// of the test platform, made during its first frame as a composer makes it.
inline rizu::Entity<headless::TextInputRenderer> make_composer_input(rizu::App& app, std::string_view text = {})
{
    struct InputHolder {
        std::optional<rizu::Entity<headless::TextInputRenderer>> input;
        rizu::AnyElement render(rizu::Window& window, rizu::Context<InputHolder>& cx)
        {
            if (!input)
                input = headless::create_renderer(rizu::ElementId("composer"), window, cx.app);
            return rizu::div().into_any_element();
        }
    };
    std::optional<rizu::Entity<InputHolder>> root;
    auto handle = app.open_window<InputHolder>(rizu::WindowOptions{}, [&](rizu::Window& window, rizu::App& cx) {
        root = cx.new_entity<InputHolder>([] { return InputHolder{}; });
        window.set_root_view(rizu::AnyView::from(*root));
        return *root;
    });
    app.window(handle->id)->draw(app);
    auto input = *root->read(app).input;
    input.update(app, [&](headless::TextInputRenderer& r, rizu::Context<headless::TextInputRenderer>& cx) {
        r.set_text(text, cx.app);
    });
    return input;
}

} // namespace vovud_ai_chat::testing
