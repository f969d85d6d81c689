#pragma once

// HTML found in markdown (an HTML block line or an inline tag) turned into
// rich-text records. Four elements are understood (img, div, embed, audio);
// every other element is looked through, and text inside HTML is not carried
// into the rich text. Utility classes of a class attribute become a style.

#include <optional>
#include <string_view>
#include <vector>

#include <rizu/components/img/img_geometry.hpp>
#include <rizu/style.hpp>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text {

// `s` and `e` are the HTML event's source range; `rich_ix` is the running
// rich-text index, advanced by one for each text node that is exactly a line
// feed. Never fails: malformed HTML is repaired by the parser.
std::vector<RichTextMarkup> compute_html(std::size_t s, std::size_t e, std::uint64_t& rich_ix, std::string_view html);

// The layout, spacing, border and size utility classes found in the text.
rizu::StyleRefinement style_from_class(std::optional<std::string_view> class_text);
rizu::ObjectFit image_style_from_class(std::string_view class_text);
// "80", "80px" or "50%"; none when the value is not a number.
std::optional<rizu::Length> length_from_attribute(std::optional<std::string_view> value);

} // namespace headless::rich_text
