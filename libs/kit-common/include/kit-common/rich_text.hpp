#pragma once

// The rich-text pieces both looks share: the components tables, lists, code
// blocks and finished elements become; the callbacks whose result does not
// depend on the look (the root column, paragraphs, divs, lists and their
// items, strong, emphasis and strikethrough); the table callbacks over a
// look's colours; the code-block callback over a look's block; and the copy
// button's behaviour. Each look fills its own callbacks first and then
// these, so a callback the caller or the look set stays.

#include <optional>
#include <string_view>

#include <rizu-image/image_source.hpp>
#include <rizu-image/image_style.hpp>

#include "headless/rich_text/rich_text.hpp"
#include "syntax/language.hpp"
#include "theme/theme.hpp"

namespace headless {
class Button;
}

namespace kit_common {

// A component showing one finished element; whatever the rich text nests in
// it is dropped (an image or an embed has no children to show).
headless::rich_text::RichTextComponentBox element_component(rizu::AnyElement element);

// The root of both looks: a column with 1 rem gaps.
rizu::StyleRefinement rich_text_root_style();

// Fills the unset look-independent callbacks.
void fill_shared_rich_text_callbacks(headless::rich_text::RichTextCallbacks& callbacks);

// The image of an image tag: a "file://" address loads through
// `local_images` (the files folder only, off the main thread); any other
// address is the framework's source for it.
rizu_image::ImageSource resolve_image_source(std::string_view url);
// What a picture that cannot be shown leaves in its place: its alt text in a
// thin frame with `corners`; nothing without alt text.
rizu_image::ElementBuilder alt_text_fallback(const headless::rich_text::ImageTag& tag, const theme::Theme& theme,
                                             float corners);
// Fills an unset image callback: the image fills a box with the theme's
// corners at radius step 3, laid over `frame` (a look's own sizing).
void fill_image_callback(headless::rich_text::RichTextCallbacks& callbacks, rizu::StyleRefinement frame = {});

// What a look gives a table: the frame and separator colour, the head's
// background and the cells' padding in pixels. The frame has 0.25 rem
// corners and 0.875 rem text; the head is semibold.
struct TableLook {
    rizu::Hsla line;
    rizu::Hsla head_background;
    float cell_padding = 8;
};
using TableLookFn = TableLook (*)(const theme::Theme& theme);

// Fills the unset table callbacks: separators under every row but the last
// and after every column but the last.
void fill_table_callbacks(headless::rich_text::RichTextCallbacks& callbacks, TableLookFn look);

// A look's code block: the code, its language (none for plain text) and the
// fence's span layout, which the block fills as it lays the code out.
using CodeBlockFn = rizu::AnyElement (*)(rizu::ElementId id, rizu::SharedString code,
                                         std::optional<syntax::Language> language, rizu::SpanLayout layout,
                                         rizu::Window& window, rizu::App& app);

// A look's styles of a code block's frame, header and body.
struct CodeBlockStyles {
    rizu::StyleRefinement frame;
    rizu::StyleRefinement header;
    rizu::StyleRefinement body;
};
// The unstyled code block under a look's styles, with `copy_button` centred
// at the end of its header.
rizu::AnyElement styled_code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                                   rizu::SpanLayout layout, CodeBlockStyles styles, rizu::AnyElement copy_button,
                                   rizu::Window& window, rizu::App& app);

// Fills the unset code-block callback with `block` for the fence's language
// (an unknown or absent name gives plain text), in a box that does not wrap,
// clips, and keeps 1 rem below it.
void fill_code_block_callback(headless::rich_text::RichTextCallbacks& callbacks, CodeBlockFn block);

// Makes `button` a copy button: a pointing hand on hover, and a click that
// writes `code` to the clipboard as one plain-text item, with no other
// feedback.
void make_copy_button(headless::Button& button, rizu::SharedString code);

} // namespace kit_common
