#pragma once

// Decoded images ready for the sprite atlas: every frame is 8-bit BGRA.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <rizu/image.hpp>
#include <xstd/error.hpp>

namespace rizu_image {

struct ImageFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width * height * 4 bytes, B G R A.
    std::vector<std::uint8_t> bgra;
    std::chrono::milliseconds delay{0};
};

struct RenderImage {
    std::vector<ImageFrame> frames;
    // From one process-wide counter.
    std::uint64_t id = 0;
    // Image pixels per logical pixel: 1 for rasters, 2 for SVG.
    float scale_factor = 1;

    // The first frame's size in logical pixels.
    float natural_width() const { return frames.empty() ? 0 : static_cast<float>(frames[0].width) / scale_factor; }
    float natural_height() const
    {
        return frames.empty() ? 0 : static_cast<float>(frames[0].height) / scale_factor;
    }
};

// Detects the raster format from the content; other bytes are read as SVG
// and rasterised at scale 2.
xstd::Result<RenderImage> decode_bytes(std::span<const std::uint8_t> bytes);
// Decodes by the declared format (a WebP in memory as one image).
xstd::Result<RenderImage> decode_image(const rizu::Image& image);

// Premultiplied RGBA to straight BGRA, in place.
xstd::Result<void> premultiplied_rgba_to_bgra(std::span<std::uint8_t> pixels);

struct Pixmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Premultiplied RGBA.
    std::vector<std::uint8_t> rgba;
};
// Renders an SVG document at `scale` (image pixels per document unit).
xstd::Result<Pixmap> render_svg(std::span<const std::uint8_t> bytes, float scale);
// Renders an SVG document scaled into `width` x `height` pixels.
xstd::Result<Pixmap> render_svg_at_size(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                        std::uint32_t height);
// How many documents this process has handed to the SVG module.
std::uint64_t svg_module_renders();

} // namespace rizu_image
