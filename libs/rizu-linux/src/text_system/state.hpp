#pragma once

// Internal state of the Linux text system; every member is used under the
// text system's mutex.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <absl/container/flat_hash_map.h>

#include "rizu-linux/text_system.hpp"
#include "rizu/text_system/font.hpp"

namespace rizu_linux {

inline constexpr std::string_view log_target = "rizu_linux::text_system";

// One face of a font file, loaded once for FreeType and HarfBuzz. A face
// added with a description starts closed (`ft` and `hb` null, its bytes
// unread) and is opened when a font first selects it; only selected faces
// reach shaping and rasterising.
struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    // Keeps the bytes of a face added from memory alive.
    std::shared_ptr<const std::vector<std::uint8_t>> owned;
    // The bytes of a face not opened yet.
    std::span<const std::uint8_t> closed_bytes;
    // Set when a described face failed to open: it is never selected.
    bool unusable = false;
    std::vector<std::string> families;
    float weight = 400;
    rizu::FontStyle style = rizu::FontStyle::Normal;
    bool has_png = false;
    bool has_layers = false;
    // The HarfBuzz font's scale; setting it anew drops HarfBuzz's caches.
    int hb_scale = 0;

    void set_hb_scale(int scale)
    {
        if (scale != hb_scale) {
            hb_font_set_scale(hb, scale, scale);
            hb_scale = scale;
        }
    }

    bool has_char(char32_t ch) const
    {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(hb, ch, &glyph) && glyph != 0;
    }
    bool has_family(std::string_view family) const;
};

// A selected font: a face with the request's features and fallback faces.
struct LoadedFont {
    std::size_t face = 0;
    std::vector<hb_feature_t> features;
    std::string family_name;
    std::vector<std::size_t> fallback_faces;
};

struct LinuxTextSystem::State {
    FT_Library library = nullptr;
    std::string system_ui_font_name;
    std::vector<std::unique_ptr<Face>> faces;
    // "path#index" of faces loaded from files, to their index in `faces`.
    absl::flat_hash_map<std::string, std::size_t> file_faces;
    // Faces added by the application, searched before installed ones.
    std::vector<std::size_t> custom_faces;
    std::vector<LoadedFont> fonts;
    absl::flat_hash_map<rizu::Font, rizu::FontId, std::hash<rizu::Font>> font_selections;
    absl::flat_hash_map<std::size_t, rizu::FontId> font_id_by_face;
    // Keyed by the character, with bit 31 set for colour-only searches.
    absl::flat_hash_map<char32_t, std::optional<std::size_t>> fallback_by_char;
    hb_buffer_t* buffer = nullptr;

    ~State();

    // faces
    xstd::Result<std::size_t> load_file_face(const std::string& path, int index);
    xstd::Result<std::size_t> load_memory_face(std::shared_ptr<const std::vector<std::uint8_t>> owned,
                                               std::span<const std::uint8_t> bytes, int index);
    // Records a described face without reading its bytes.
    std::size_t add_closed_face(std::shared_ptr<const std::vector<std::uint8_t>> owned,
                                std::span<const std::uint8_t> bytes, rizu::FontDescription description);
    // Opens a closed face; an open one is left as it is.
    xstd::Result<void> open_face(Face& face);
    // The installed face fontconfig matches for the family, only when its
    // family is the one asked for.
    std::optional<std::size_t> match_system_face(std::string_view family, float weight, rizu::FontStyle style);
    std::optional<std::size_t> match_custom_face(std::string_view family, float weight, rizu::FontStyle style);
    // An installed face with the character; with `emoji`, a colour face only.
    std::optional<std::size_t> fallback_face_for_char(char32_t ch, bool emoji);

    // fonts
    std::optional<rizu::FontId> select(const rizu::Font& font);
    rizu::FontId font_id_for_face(std::size_t face);
    const LoadedFont* loaded(rizu::FontId id) const
    {
        return id.value < fonts.size() ? &fonts[id.value] : nullptr;
    }
    Face* face_of(rizu::FontId id) const
    {
        const LoadedFont* font = loaded(id);
        return font ? faces[font->face].get() : nullptr;
    }
};

std::string freetype_error(int code);

} // namespace rizu_linux
