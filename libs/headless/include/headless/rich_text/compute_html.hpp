#pragma once

// HTML found in markdown (an HTML block or an inline tag) turned into
// rich-text records. Four elements are understood (img, div, embed, audio);
// every other element is looked through. Text inside HTML shows as a browser
// shows it, without its tags and without what scripts and styles hold.
// Utility classes of a class attribute become a style.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <rizu/components/img/img_geometry.hpp>
#include <rizu/style.hpp>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text {

// Where the HTML stands: a block of its own, whose text makes paragraphs, or
// a tag inside a paragraph, whose text joins it.
enum class HtmlPlace : std::uint8_t { Block, Inline };

// `s` and `e` are the HTML event's source range, `html` its text (its source
// stretch, or the lines of a block inside a quote or list without their
// markers); `rich_ix` is the running rich-text index, advanced by the text
// shown. Never fails: malformed HTML is repaired by the parser.
std::vector<RichTextMarkup> compute_html(std::size_t s, std::size_t e, std::uint64_t& rich_ix, std::string_view html,
                                         HtmlPlace place = HtmlPlace::Block);

// The layout, spacing, border and size utility classes found in the text.
rizu::StyleRefinement style_from_class(std::optional<std::string_view> class_text);
rizu::ObjectFit image_style_from_class(std::string_view class_text);
// "80", "80px" or "50%"; none when the value is not a number.
std::optional<rizu::Length> length_from_attribute(std::optional<std::string_view> value);

} // namespace headless::rich_text
