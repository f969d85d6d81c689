#pragma once

// The decoders whose libraries are heavy (WebP, TIFF and OpenEXR in one
// module; SVG through librsvg and cairo in another) live in modules opened on
// first use: a window that shows no such image never maps them. Each module
// fills its part of the table. Both sides are built together, so the table
// may pass standard types.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rizu_image::codecs {

struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    int delay_ms = 0;
};

// The frames, or an error message when `error` is not empty.
struct Decoded {
    std::vector<Frame> frames;
    std::string error;
};

struct Table {
    // BGRA frames with straight alpha.
    void (*decode_webp)(const std::uint8_t* bytes, std::size_t size, bool allow_animation, Decoded& out);
    void (*decode_tiff)(const std::uint8_t* bytes, std::size_t size, Decoded& out);
    void (*decode_exr)(const std::uint8_t* bytes, std::size_t size, Decoded& out);
    // One RGBA frame, premultiplied: the document's own size times `scale`
    // when `scale` > 0, else `width` x `height`.
    void (*render_svg)(const std::uint8_t* bytes, std::size_t size, float scale, std::uint32_t width,
                       std::uint32_t height, Decoded& out);
};

} // namespace rizu_image::codecs

#define RIZU_IMAGE_CODECS_ENTRY "rizu_image_codec_table"
