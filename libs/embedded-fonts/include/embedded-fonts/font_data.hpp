#pragma once

// An embedded font as the text system takes it: borrowed bytes with their
// description, so a face is read only once a font selects it.

#include "embedded-fonts/embedded_fonts.hpp"
#include "rizu/text_system/platform_text_system.hpp"

namespace embedded_fonts {

rizu::FontData font_data(const EmbeddedFont& font);

} // namespace embedded_fonts
