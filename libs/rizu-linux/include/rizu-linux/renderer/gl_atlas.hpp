#pragma once

// The sprite atlas of one renderer: OpenGL textures into which rasterised
// glyphs, rendered SVG icons and decoded images are packed, and the table from
// each cached item's key to its tile. Painting asks for a tile and hands over a
// callback that produces the pixels only on a miss; the renderer later looks up
// the tile's texture to draw its sprite batch.
//
// Every call needs the renderer's GL context current on the calling thread
// (the main thread). One lock guards the state and is held while the build
// callback runs, so the callback must not call back into the atlas.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "rizu/scene.hpp"
#include "rizu/text_system/platform_text_system.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

enum class AtlasTextureKind : std::uint32_t { Monochrome = 0, Polychrome = 1, Subpixel = 2 };

// An SVG rendered at one size; always a monochrome tile.
struct RenderSvgParams {
    std::uint64_t path_hash = 0;
    rizu::Size<rizu::DevicePixels> size;
    bool operator==(const RenderSvgParams&) const = default;
};

// One frame of a decoded image; always a polychrome tile.
struct RenderImageParams {
    std::uint64_t image_id = 0;
    std::uint32_t frame_index = 0;
    bool operator==(const RenderImageParams&) const = default;
};

using AtlasKey = std::variant<rizu::RenderGlyphParams, RenderSvgParams, RenderImageParams>;

// Emoji glyphs are colour tiles, subpixel glyphs keep three coverages.
AtlasTextureKind texture_kind_of(const AtlasKey& key);

// What a build callback hands back: tightly packed rows of bytes-per-pixel ×
// width bytes (BGRA with straight alpha for polychrome tiles).
struct AtlasPixels {
    rizu::Size<rizu::DevicePixels> size;
    std::vector<std::uint8_t> bytes;
};
using AtlasBuild = std::function<xstd::Result<std::optional<AtlasPixels>>()>;

// A live texture of the atlas, for the renderer and for tests.
struct AtlasTextureInfo {
    std::uint32_t gl_texture = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t live_allocations = 0;
};

class GlAtlas {
public:
    GlAtlas();
    ~GlAtlas();
    GlAtlas(const GlAtlas&) = delete;
    GlAtlas& operator=(const GlAtlas&) = delete;

    // The cached tile of `key`, or the tile of the pixels `build` produces. A
    // build that produces nothing is not cached and yields no tile.
    xstd::Result<std::optional<rizu::AtlasTile>> get_or_insert_with(const AtlasKey& key, const AtlasBuild& build);
    // Forgets the key's tile; the texture goes when its last tile does.
    void remove(const AtlasKey& key);
    // Forgets the tiles of every image that none of `drawn` shows (an image
    // drawn in one frame of its animation keeps all of them), so a picture
    // the window no longer shows holds no texture.
    void forget_images_not_drawn(std::span<const rizu::PolychromeSprite> drawn);

    // The texture of `id` when it is live.
    std::optional<AtlasTextureInfo> texture(rizu::AtlasTextureId id) const;
    // Slots of a kind's list, empty ones included.
    std::size_t texture_slot_count(AtlasTextureKind kind) const;

    // After the GL context was replaced: every texture and tile is forgotten
    // (without deleting names of the lost context); items are produced again
    // on first use.
    void handle_device_lost();
    // Deletes every texture (the context current); the atlas is empty after.
    // The renderer calls it before its context goes, since textures outlive
    // no context.
    void delete_textures();

    struct State;

private:
    mutable std::mutex m_lock;
    std::unique_ptr<State> m_state;
};

} // namespace rizu_linux
