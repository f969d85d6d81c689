/*
 * Packs glyph, SVG and image pixels into shared GL textures and hands out the tile that holds a
 * key's pixels. A known key returns its stored tile; an unknown one has its pixels built, placed
 * in a texture with room or in a new one, and uploaded. Textures count their live tiles, and
 * removing the last one deletes the texture and frees its slot for reuse. The public calls that
 * read or change this state take the lock, while the helpers inside the state expect it to be
 * held. Calls that create, fill or delete textures need the GL context current.
 */
#include "rizu-linux/renderer/gl_atlas.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "renderer/shelf_allocator.hpp"

namespace rizu_linux {

namespace {

constexpr std::int32_t kMinTextureSide = 1024;
constexpr std::int32_t kMaxTextureSide = 16384;

struct KeyHash {
    std::size_t operator()(const AtlasKey& key) const
    {
        return std::visit(
            [&](const auto& k) -> std::size_t {
                using K = std::decay_t<decltype(k)>;
                std::size_t h;
                if constexpr (std::is_same_v<K, rizu::RenderGlyphParams>)
                    h = rizu::hash_value(k);
                else if constexpr (std::is_same_v<K, RenderSvgParams>)
                    h = std::hash<std::uint64_t>{}(k.path_hash) ^
                        (static_cast<std::size_t>(k.size.width.value) * 31 + k.size.height.value);
                else
                    h = std::hash<std::uint64_t>{}(k.image_id) * 31 + k.frame_index;
                // Mixing in the alternative's index sets apart keys of different types whose own
                // hashes agree: a hash of 10 becomes 30 for index 0 and 31 for index 1.
                return h * 3 + key.index();
            },
            key);
    }
};

struct Format {
    GLint internal_format;
    GLenum upload_format;
    std::uint8_t bytes_per_pixel;
};

// `bytes_per_pixel` has to match `upload_format` with unsigned bytes, because the size check
// before an upload relies on it. Polychrome pixels arrive as BGRA and GL reorders them into the
// RGBA store.
Format format_of(AtlasTextureKind kind)
{
    switch (kind) {
    case AtlasTextureKind::Monochrome:
        return {GL_R8, GL_RED, 1};
    case AtlasTextureKind::Polychrome:
        return {GL_RGBA8, GL_BGRA, 4};
    case AtlasTextureKind::Subpixel:
        return {GL_RGBA8, GL_RGBA, 4};
    }
    return {GL_R8, GL_RED, 1};
}

// One GL texture and the allocator that shares out its area. `live_atlas_allocations` counts the
// tiles handed out and not yet removed, which decides when the texture can go.
struct AtlasTexture {
    ShelfAllocator allocator;
    rizu::AtlasTextureId id;
    GLuint texture = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t bytes_per_pixel = 1;
    std::uint32_t live_atlas_allocations = 0;
};

// A texture's place in `textures` is the index its tiles carry, so a deleted texture leaves an
// empty slot instead of shifting the others. `free_list` holds the empty slots.
struct TextureList {
    std::vector<std::optional<AtlasTexture>> textures;
    std::vector<std::uint32_t> free_list;
};

void delete_texture(AtlasTexture& t)
{
    if (t.texture != 0)
        glDeleteTextures(1, &t.texture);
    // Zeroing the name makes a second call do nothing.
    t.texture = 0;
}

} // namespace

AtlasTextureKind texture_kind_of(const AtlasKey& key)
{
    // Emoji is tested before subpixel, so an emoji glyph with both flags set still goes to a
    // colour texture.
    if (const auto* glyph = std::get_if<rizu::RenderGlyphParams>(&key)) {
        if (glyph->is_emoji)
            return AtlasTextureKind::Polychrome;
        return glyph->subpixel ? AtlasTextureKind::Subpixel : AtlasTextureKind::Monochrome;
    }
    return std::holds_alternative<RenderSvgParams>(key) ? AtlasTextureKind::Monochrome : AtlasTextureKind::Polychrome;
}

// A polychrome tile told by its texture slot and allocation.
std::uint64_t polychrome_tile(const rizu::AtlasTile& tile)
{
    // Slot 2 with tile 5 gives 0x200000005. The texture kind is left out, so the value tells tiles
    // apart among polychrome textures alone.
    return std::uint64_t{tile.texture_id.index} << 32 | tile.tile_id;
}

struct GlAtlas::State {
    // Indexed by the numeric value of `AtlasTextureKind`, which is also the `kind` stored in a
    // texture id.
    std::array<TextureList, 3> lists;
    std::unordered_map<AtlasKey, rizu::AtlasTile, KeyHash> tiles_by_key;
    // The images among the tiles: which image a tile shows, and the frames
    // each image has tiles for.
    std::unordered_map<std::uint64_t, std::uint64_t> image_of_tile;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> image_frames;

    void forget_images()
    {
        image_of_tile.clear();
        image_frames.clear();
    }
    void remove_locked(const AtlasKey& key);

    TextureList& list(AtlasTextureKind kind) { return lists[static_cast<std::size_t>(kind)]; }
    const TextureList& list(AtlasTextureKind kind) const { return lists[static_cast<std::size_t>(kind)]; }

    // Returns nothing, and leaves the count as it was, when the texture has no room. Each success
    // must be matched by one `remove_locked` for the texture to be freed.
    std::optional<rizu::AtlasTile> allocate_in(AtlasTexture& texture, std::int32_t w, std::int32_t h)
    {
        auto a = texture.allocator.allocate(w, h);
        if (!a)
            return std::nullopt;
        ++texture.live_atlas_allocations;
        rizu::AtlasTile tile;
        tile.texture_id = texture.id;
        tile.tile_id = a->id;
        tile.padding = 0;
        tile.bounds = {{rizu::DevicePixels(a->x), rizu::DevicePixels(a->y)},
                       {rizu::DevicePixels(w), rizu::DevicePixels(h)}};
        return tile;
    }

    // A new texture able to hold w × h, in a freed slot when there is one.
    xstd::Result<AtlasTexture*> push_texture(AtlasTextureKind kind, std::int32_t w, std::int32_t h)
    {
        // A tile of 300 × 2000 gets a texture of 1024 × 2000. Sizes above the maximum are clamped
        // too and would not fit, so the caller turns them away first.
        std::int32_t tw = std::min(std::max(w, kMinTextureSide), kMaxTextureSide);
        std::int32_t th = std::min(std::max(h, kMinTextureSide), kMaxTextureSide);
        Format format = format_of(kind);
        // Drains errors left by earlier calls, so that the check below tells of this texture
        // alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, format.internal_format, tw, th, 0, format.upload_format, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        if (name == 0 || glGetError() != GL_NO_ERROR) {
            if (name != 0)
                glDeleteTextures(1, &name);
            return xstd::err("failed to allocate");
        }
        TextureList& l = list(kind);
        std::uint32_t index;
        // Slots of deleted textures are taken before the list grows, which keeps the indices
        // small.
        if (!l.free_list.empty()) {
            index = l.free_list.back();
            l.free_list.pop_back();
        } else {
            index = static_cast<std::uint32_t>(l.textures.size());
            l.textures.emplace_back();
        }
        // The id records both slot and kind, so a tile by itself is enough to find its texture
        // again.
        l.textures[index] = AtlasTexture{ShelfAllocator(tw, th),
                                         {index, static_cast<std::uint32_t>(kind)},
                                         name,
                                         tw,
                                         th,
                                         format.bytes_per_pixel,
                                         0};
        // Points into the vector, so it holds only until the list grows or the slot is reset.
        return &*l.textures[index];
    }
};

GlAtlas::GlAtlas() : m_state(std::make_unique<State>()) {}

// Makes no GL calls. Textures still alive must have gone through `delete_textures` while their
// context was current.
GlAtlas::~GlAtlas() = default;

// Leaves an empty atlas that can be filled again; tiles handed out earlier no longer name
// anything.
void GlAtlas::delete_textures()
{
    std::lock_guard lock(m_lock);
    for (auto& l : m_state->lists) {
        for (auto& t : l.textures)
            if (t)
                delete_texture(*t);
        l.textures.clear();
        l.free_list.clear();
    }
    m_state->tiles_by_key.clear();
    m_state->forget_images();
}

// Yields the tile, an empty optional when the builder has no pixels, or an error. The lock stays
// held while `build` runs, so calls from other threads wait for it.
xstd::Result<std::optional<rizu::AtlasTile>> GlAtlas::get_or_insert_with(const AtlasKey& key, const AtlasBuild& build)
{
    std::lock_guard lock(m_lock);
    State& s = *m_state;
    if (auto it = s.tiles_by_key.find(key); it != s.tiles_by_key.end())
        return std::optional(it->second);

    auto built = build();
    if (!built)
        return std::unexpected(std::move(built.error()));
    // Nothing is remembered for an empty result, so the next request for this key builds again.
    if (!*built)
        return std::optional<rizu::AtlasTile>{};
    const AtlasPixels& pixels = **built;
    std::int32_t w = pixels.size.width.value;
    std::int32_t h = pixels.size.height.value;
    AtlasTextureKind kind = texture_kind_of(key);
    Format format = format_of(kind);
    // The signs are tested first because a negative width would turn huge as an unsigned size. A
    // 10 × 4 polychrome tile needs 160 bytes; surplus bytes are accepted and ignored.
    if (w <= 0 || h <= 0 || pixels.bytes.size() < static_cast<std::size_t>(w) * h * format.bytes_per_pixel)
        return xstd::errf("atlas pixels do not match their size {}x{}", w, h);

    std::optional<rizu::AtlasTile> tile;
    AtlasTexture* texture = nullptr;
    auto& textures = s.list(kind).textures;
    // Tries the highest slot first and skips the empty ones. `texture` is also set by attempts
    // that fail, so it means something only once `tile` is set.
    for (auto it = textures.rbegin(); it != textures.rend() && !tile; ++it) {
        if (!*it)
            continue;
        tile = s.allocate_in(**it, w, h);
        texture = &**it;
    }
    if (!tile) {
        if (w > kMaxTextureSide || h > kMaxTextureSide)
            return xstd::err("failed to allocate");
        texture = XSTD_TRY(s.push_texture(kind, w, h));
        tile = s.allocate_in(*texture, w, h);
        if (!tile)
            return xstd::err("failed to allocate");
    }

    glBindTexture(GL_TEXTURE_2D, texture->texture);
    // The rows are tightly packed. With GL's default alignment of 4, a monochrome tile 5 pixels
    // wide would be read as rows of 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, tile->bounds.origin.x.value, tile->bounds.origin.y.value, w, h,
                    format.upload_format, GL_UNSIGNED_BYTE, pixels.bytes.data());
    // Recorded after the upload call, so no earlier error return leaves a key pointing to a tile
    // without pixels.
    s.tiles_by_key.insert_or_assign(key, *tile);
    if (const auto* image = std::get_if<RenderImageParams>(&key)) {
        s.image_of_tile[polychrome_tile(*tile)] = image->image_id;
        s.image_frames[image->image_id].push_back(image->frame_index);
    }
    return tile;
}

void GlAtlas::remove(const AtlasKey& key)
{
    std::lock_guard lock(m_lock);
    m_state->remove_locked(key);
}

// Drops the tiles of images that have no tile in `drawn`. An image counts as a whole: one drawn
// frame keeps the tiles of all its frames.
void GlAtlas::forget_images_not_drawn(std::span<const rizu::PolychromeSprite> drawn)
{
    std::lock_guard lock(m_lock);
    State& s = *m_state;
    if (s.image_frames.empty())
        return;
    std::unordered_set<std::uint64_t> shown;
    for (const rizu::PolychromeSprite& sprite : drawn) {
        // Since `polychrome_tile` ignores the kind, a tile of another kind with the same slot and
        // id would be mistaken for an image's.
        if (sprite.tile.texture_id.kind != static_cast<std::uint32_t>(AtlasTextureKind::Polychrome))
            continue;
        // Emoji share the polychrome textures but are not in this map, so they are passed over.
        if (auto it = s.image_of_tile.find(polychrome_tile(sprite.tile)); it != s.image_of_tile.end())
            shown.insert(it->second);
    }
    // Collected first, because `remove_locked` erases from `image_frames` and would upset the loop
    // over it.
    std::vector<RenderImageParams> gone;
    for (const auto& [image, frames] : s.image_frames) {
        if (!shown.contains(image))
            for (std::uint32_t frame : frames)
                gone.push_back({image, frame});
    }
    for (const RenderImageParams& key : gone)
        s.remove_locked(key);
}

// Expects the lock to be held, which lets `forget_images_not_drawn` call it repeatedly under one
// lock. An unknown key is ignored.
void GlAtlas::State::remove_locked(const AtlasKey& key)
{
    State& s = *this;
    auto it = s.tiles_by_key.find(key);
    if (it == s.tiles_by_key.end())
        return;
    // Copied, because the erase below destroys the map's entry.
    rizu::AtlasTile tile = it->second;
    s.tiles_by_key.erase(it);
    if (const auto* image = std::get_if<RenderImageParams>(&key)) {
        s.image_of_tile.erase(polychrome_tile(tile));
        if (auto frames = s.image_frames.find(image->image_id); frames != s.image_frames.end()) {
            std::erase(frames->second, image->frame_index);
            if (frames->second.empty())
                s.image_frames.erase(frames);
        }
    }
    TextureList& l = s.list(static_cast<AtlasTextureKind>(tile.texture_id.kind));
    std::uint32_t index = tile.texture_id.index;
    if (index >= l.textures.size() || !l.textures[index])
        return;
    AtlasTexture& texture = *l.textures[index];
    if (texture.live_atlas_allocations > 0)
        --texture.live_atlas_allocations;
    // A removed tile's area is not given back to the allocator by itself; it returns with the
    // whole texture. Of three tiles, the first two removals only lower the count, and the third
    // deletes the texture and frees the slot.
    if (texture.live_atlas_allocations == 0) {
        delete_texture(texture);
        l.textures[index].reset();
        l.free_list.push_back(index);
    }
}

std::optional<AtlasTextureInfo> GlAtlas::texture(rizu::AtlasTextureId id) const
{
    std::lock_guard lock(m_lock);
    // The id comes from outside, so its kind is checked before it indexes the three lists; a stale
    // slot also yields nothing.
    if (id.kind > 2)
        return std::nullopt;
    const TextureList& l = m_state->list(static_cast<AtlasTextureKind>(id.kind));
    if (id.index >= l.textures.size() || !l.textures[id.index])
        return std::nullopt;
    const AtlasTexture& t = *l.textures[id.index];
    return AtlasTextureInfo{t.texture, t.width, t.height, t.live_atlas_allocations};
}

// Counts empty slots as well, so it does not fall when a texture is deleted.
std::size_t GlAtlas::texture_slot_count(AtlasTextureKind kind) const
{
    std::lock_guard lock(m_lock);
    return m_state->list(kind).textures.size();
}

// Ends in the same empty state as `delete_textures`, but without any GL call; each key is built
// anew at its next request.
void GlAtlas::handle_device_lost()
{
    std::lock_guard lock(m_lock);
    // The names belonged to the lost context: forget them without deleting.
    for (auto& l : m_state->lists) {
        l.textures.clear();
        l.free_list.clear();
    }
    m_state->tiles_by_key.clear();
    m_state->forget_images();
}

} // namespace rizu_linux
