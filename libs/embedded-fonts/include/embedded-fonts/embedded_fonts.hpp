#pragma once

// The application's own font files, compiled into the program: fourteen faces
// of IBM Plex Sans, two of IBM Plex Serif and ten of Lilex, as TrueType, each
// with what it says of itself, read at build time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace embedded_fonts {

enum class Slant : std::uint8_t { Normal, Italic, Oblique };

struct EmbeddedFont {
    // Relative to the "fonts/" asset folder, e.g. "lilex/Lilex-Regular.ttf".
    std::string_view path;
    // Static storage: never freed.
    std::span<const std::uint8_t> bytes;
    // The face's family names, the main one first, its weight (100 to 900)
    // and slant, as fontconfig reads them from the file: known without
    // touching `bytes`.
    std::span<const std::string_view> families;
    float weight = 400;
    Slant slant = Slant::Normal;
};

// Sorted by path.
std::span<const EmbeddedFont> all();

// The font at `path` (as in `EmbeddedFont::path`), or null.
const EmbeddedFont* find(std::string_view path);

} // namespace embedded_fonts
