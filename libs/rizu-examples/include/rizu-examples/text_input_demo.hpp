#pragma once

// The text input example: a page holding one text area that has the focus.
// Every change of its text prints "text " and the text with line feeds
// written as "\n", so a script typing into it can follow what it holds.

#include <functional>
#include <string>

#include <rizu/app.hpp>
#include <rizu/focus.hpp>

namespace rizu_examples {

inline constexpr std::uint32_t text_input_background = 0xf4f1eaff;

// "text a\nb" for the text "a", line feed, "b".
std::string describe_text(std::string_view text);

struct TextInputDemo {
    rizu::FocusHandle focus;
    std::function<void(const std::string&)> say;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<TextInputDemo>& cx);
};

} // namespace rizu_examples
