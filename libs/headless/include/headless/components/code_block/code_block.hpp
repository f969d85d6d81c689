#pragma once

// A piece of source code with syntax highlighting: a header row with the
// language's label (and an optional trailing element from the caller) above a
// body holding the highlighted code. A builder value rendered once per frame
// that keeps nothing between frames: every render parses and highlights the
// code again under the syntax manager's current code theme, so a theme change
// shows on the next frame. Main thread only.

#include <optional>

#include <rizu/components/span/span_layout.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>

#include "syntax/language.hpp"

namespace headless {

class CodeBlock {
public:
    // `layout` is the fence's shared span layout, handed on to the code span.
    CodeBlock(rizu::SharedString code, std::optional<syntax::Language> language, rizu::SpanLayout layout);

    CodeBlock&& interactivity(rizu::Interactivity interactivity) &&;
    CodeBlock&& style(rizu::StyleFns fns) &&;
    CodeBlock&& header_style(rizu::StyleFns fns) &&;
    CodeBlock&& body_style(rizu::StyleFns fns) &&;
    CodeBlock&& trailing(rizu::AnyElement element) &&;

    // The outer box: the header row, then the body.
    rizu::AnyElement render(rizu::Window& window, rizu::App& app) &&;

private:
    rizu::Interactivity m_interactivity;
    rizu::StyleFns m_style;
    rizu::StyleFns m_header_style;
    rizu::StyleFns m_body_style;
    rizu::SharedString m_code;
    std::optional<syntax::Language> m_language;
    std::optional<rizu::AnyElement> m_trailing;
    rizu::SpanLayout m_layout;
};

} // namespace headless
