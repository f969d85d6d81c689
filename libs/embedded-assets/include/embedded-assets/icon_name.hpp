#pragma once

// The names of one icon variant: its identifier ("Grid2X2Check", the text
// form of the variant) and its file name without ".svg" ("grid-2x2-check").

#include <cstdint>
#include <string>
#include <string_view>

namespace embedded_assets {

// Both as offsets and sizes in the set's name text, so the table needs no
// relocations (see `EmbeddedEntry`).
struct IconName {
    std::uint32_t variant_offset = 0;
    std::uint32_t variant_size = 0;
    std::uint32_t file_offset = 0;
    std::uint32_t file_size = 0;

    std::string_view variant(const char* text) const { return {text + variant_offset, variant_size}; }
    std::string_view file(const char* text) const { return {text + file_offset, file_size}; }
};

// folder + file name + ".svg", e.g. "lucide-icons/check.svg".
inline std::string icon_asset_path(std::string_view folder, std::string_view file)
{
    std::string path;
    path.reserve(folder.size() + file.size() + 4);
    path.append(folder).append(file).append(".svg");
    return path;
}

} // namespace embedded_assets
