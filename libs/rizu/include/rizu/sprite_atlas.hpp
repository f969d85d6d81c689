#pragma once

// The window's sprite atlas as image and icon painting use it: the tile of a
// key, built from a callback only on a miss. An SVG icon is keyed by its path
// and raster size (one tile serves every colour and transform), a frame of a
// decoded image by the image id and frame index.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <absl/hash/hash.h>
#include <xstd/error.hpp>

#include <rizu/geometry.hpp>
#include <rizu/scene.hpp>
#include <rizu/shared_string.hpp>

namespace rizu {

// An SVG rasterised at `size` device pixels; a monochrome tile (alpha only).
struct SvgAtlasKey {
    SharedString path;
    Size<DevicePixels> size;
    bool operator==(const SvgAtlasKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const SvgAtlasKey& key)
    {
        return H::combine(std::move(h), std::string_view(key.path), key.size.width.value, key.size.height.value);
    }
};

// One frame of a decoded image; a polychrome tile (straight-alpha BGRA).
struct ImageAtlasKey {
    std::uint64_t image_id = 0;
    std::uint64_t frame_index = 0;
    bool operator==(const ImageAtlasKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const ImageAtlasKey& key)
    {
        return H::combine(std::move(h), key.image_id, key.frame_index);
    }
};

using SpriteAtlasKey = std::variant<SvgAtlasKey, ImageAtlasKey>;

// Tightly packed rows: one byte per pixel for SVG tiles, four for images.
struct SpritePixels {
    Size<DevicePixels> size;
    std::vector<std::uint8_t> bytes;
};

// Nothing built means no tile, and nothing is cached.
using SpriteBuild = std::function<xstd::Result<std::optional<SpritePixels>>()>;
using SpriteAtlas =
    std::function<xstd::Result<std::optional<AtlasTile>>(const SpriteAtlasKey& key, const SpriteBuild& build)>;

} // namespace rizu
