#pragma once

// Conversion of a message's markdown into the rich-text record list: one pass
// over the markdown parser's events, each turned into records whose positions
// pair its place in the markdown with its place in the rich text. What a text
// record shows is the markdown slice its range points at; nothing is copied.
// Bare web addresses with a scheme and e-mail addresses in text become links.
// HTML in the markdown goes through `compute_html`. A pure function of the
// text, callable from any thread.

#include <string_view>
#include <vector>

#include "headless/rich_text/incremental_markdown.hpp"
#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text {

// Never fails: every text is markdown.
RichTextMarkups markdown_to_rich_text(std::string_view markdown);

// Links found in plain text: web addresses that carry a scheme, and e-mail
// addresses whose domain holds a dot. Ranges are byte offsets into `text`.
struct FoundLink {
    std::size_t start = 0;
    std::size_t end = 0;
};
std::vector<FoundLink> find_links(std::string_view text);

} // namespace headless::rich_text
