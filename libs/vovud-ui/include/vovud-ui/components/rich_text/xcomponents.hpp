#pragma once

// The attachments inside a message, the same in both looks (only the theme
// values they read differ). An image tag whose class contains
// "user-content" becomes a 150 x 50 chip with a thumbnail and the title;
// any other image a picture 200 to 400 pixels wide in a rounded frame; every
// embed tag a chip with a red PDF square and the file's name. A click on any
// of them opens the tag's address (`open_embed`).

#include <string_view>

#include <rizu-image/image_source.hpp>
#include <rizu/div.hpp>

#include "headless/rich_text/rich_text.hpp"
#include "theme/theme.hpp"

namespace vovud_ui {

rizu::StatefulDiv user_image_div(rizu::Div div, rizu_image::ImageSource source,
                                 const headless::rich_text::ImageTag& tag, const theme::Theme& theme);
rizu::StatefulDiv assistant_image_div(rizu::Div div, rizu_image::ImageSource source,
                                      const headless::rich_text::ImageTag& tag, const theme::Theme& theme);
rizu::StatefulDiv user_embed_div(rizu::Div div, const headless::rich_text::EmbedTag& tag, const theme::Theme& theme);

// Puts the image and embed builders above into `callbacks`, replacing any.
void set_embed_builders(headless::rich_text::RichTextCallbacks& callbacks);

} // namespace vovud_ui
