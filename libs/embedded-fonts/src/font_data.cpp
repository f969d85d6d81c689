/*
 * Copies an embedded font's families, weight and slant into a description that owns its strings,
 * and pairs it with the font's bytes through `FontData::borrowed`, so those bytes must outlive the
 * result.
 */
#include "embedded-fonts/font_data.hpp"

namespace embedded_fonts {

rizu::FontData font_data(const EmbeddedFont& font)
{
    rizu::FontDescription description;
    description.families.assign(font.families.begin(), font.families.end());
    description.weight = font.weight;
    switch (font.slant) {
    case Slant::Normal:
        description.style = rizu::FontStyle::Normal;
        break;
    case Slant::Italic:
        description.style = rizu::FontStyle::Italic;
        break;
    case Slant::Oblique:
        description.style = rizu::FontStyle::Oblique;
        break;
    }
    return rizu::FontData::borrowed(font.bytes, std::move(description));
}

} // namespace embedded_fonts
