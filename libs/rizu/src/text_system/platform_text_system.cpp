/*
 * Holds font bytes that are either borrowed or owned, and hashes the parameters of a glyph to
 * render, taking floats by their bit patterns.
 */
#include "rizu/text_system/platform_text_system.hpp"

#include <bit>

#include "xstd/fx_hash.hpp"

namespace rizu {

// Nothing is copied, so the caller must keep the bytes alive while the data is in use.
FontData FontData::borrowed(std::span<const std::uint8_t> bytes)
{
    FontData data;
    data.m_bytes = bytes;
    return data;
}

FontData FontData::borrowed(std::span<const std::uint8_t> bytes, FontDescription description)
{
    FontData data;
    data.m_bytes = bytes;
    data.m_description = std::move(description);
    return data;
}

FontData FontData::owned(std::vector<std::uint8_t> bytes)
{
    FontData data;
    data.m_owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    // The view points into the shared vector, which stays put when m_owned is copied or moved.
    data.m_bytes = *data.m_owned;
    return data;
}

std::shared_ptr<const std::vector<std::uint8_t>> FontData::take_storage() &&
{
    // Null for borrowed data.
    return std::move(m_owned);
}

std::size_t hash_value(const RenderGlyphParams& p)
{
    xstd::FxHasher h;
    h.write_u64(p.font_id.value);
    h.write_u32(p.glyph_id);
    h.write_u32(std::bit_cast<std::uint32_t>(p.font_size));
    h.write_u32(std::bit_cast<std::uint32_t>(p.scale_factor));
    h.write_u8(p.subpixel_variant_x);
    h.write_u8(p.subpixel_variant_y);
    h.write_u8(p.is_emoji);
    h.write_u8(p.subpixel);
    return h.finish();
}

} // namespace rizu
