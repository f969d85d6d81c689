#pragma once

// The application's own font files, compiled into the program: fourteen faces
// of IBM Plex Sans, two of IBM Plex Serif and ten of Lilex, as TrueType.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace embedded_fonts {

struct EmbeddedFont {
    // Relative to the "fonts/" asset folder, e.g. "lilex/Lilex-Regular.ttf".
    std::string_view path;
    // Static storage: never freed.
    std::span<const std::uint8_t> bytes;
};

// Sorted by path.
std::span<const EmbeddedFont> all();

} // namespace embedded_fonts
