#pragma once

// The application's own SVG icons, rasterised once and kept in a folder, so
// that a start whose icons are all there never opens the SVG module (librsvg
// and its libraries weigh more than the rest of a settled window's images).
// Only for documents the application ships: outside input is not ours to
// write to disk, and would grow the folder without bound.
//
// A file holds one raster, named by a hash of the document, its size and
// what is kept. A file that is missing, short, corrupt or foreign is
// rendered again and replaced; a folder that cannot be written leaves
// rendering as it is. Past `max_bytes` the oldest files are removed.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <xstd/error.hpp>

namespace rizu_image {

class IconCache {
public:
    enum class Channels : std::uint32_t {
        // The alpha channel, one byte a pixel.
        Alpha = 1,
        // Premultiplied RGBA, four bytes a pixel.
        Rgba = 4,
    };

    static constexpr std::uint64_t default_max_bytes = std::uint64_t{4} << 20;

    // No folder: every icon is rendered.
    IconCache() = default;
    explicit IconCache(std::filesystem::path dir, std::uint64_t max_bytes = default_max_bytes)
        : m_dir(std::move(dir)), m_max_bytes(max_bytes)
    {
    }

    // `svg` scaled into `width` x `height`: width * height * channels bytes,
    // read from the folder when it holds them, else rendered and stored.
    xstd::Result<std::vector<std::uint8_t>> render(std::span<const std::uint8_t> svg, std::uint32_t width,
                                                   std::uint32_t height, Channels channels) const;

    const std::filesystem::path& dir() const { return m_dir; }
    // The file that holds (or would hold) this raster; empty without a folder.
    std::filesystem::path file_for(std::span<const std::uint8_t> svg, std::uint32_t width, std::uint32_t height,
                                   Channels channels) const;

private:
    std::filesystem::path m_dir;
    std::uint64_t m_max_bytes = default_max_bytes;
};

} // namespace rizu_image
