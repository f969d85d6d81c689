#pragma once

// A piece of source code with syntax highlighting: a header row with the
// language's label (and an optional trailing element from the caller) above a
// body holding the highlighted code. A builder value rendered once per frame;
// the highlight of a text is computed once per text, language and code theme
// and then reused, so a theme change still shows on the next frame. A large
// block is highlighted on a worker: until its colours arrive it shows plain
// code, or the colours of its previous text over the part that is unchanged,
// and the window that drew it is drawn again when they arrive. Main thread
// only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/components/span/span_layout.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>

#include "syntax/language.hpp"

namespace syntax {
class SyntaxManager;
struct HighlightRuns;
} // namespace syntax

namespace headless {

// From this size on a block missing from the cache is highlighted on a worker:
// highlighting takes about a millisecond per 1 KB of code.
inline constexpr std::size_t code_block_background_highlight_bytes = 4 * 1024;

// The highlight of `code` under the manager's current code theme, as
// `syntax::highlight_runs` gives it, from a cache of recent texts kept per
// thread. Null while the highlighters are not built.
std::shared_ptr<const syntax::HighlightRuns> cached_highlight(const syntax::SyntaxManager& manager,
                                                             syntax::Language language, const rizu::SharedString& code);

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
