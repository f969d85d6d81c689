/*
 * Turns encoded image bytes into a RenderImage of one or more BGRA frames. decode_bytes picks the
 * decoder from the leading bytes and falls back to SVG, while decode_image goes by the format the
 * image declares; both give a successful result a fresh id. PNG, JPEG and QOI have their own
 * libraries, GIF, BMP and bitmap icons go through stb, and WebP, TIFF and OpenEXR through the
 * codec module. For the formats decoded directly here, the dimensions are read from the header and
 * held against the pixel limit before the pixels are decoded.
 */
#include <rizu-image/render_image.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>
#include <rizu/color.hpp>
#include <jpeglib.h>
#include <png.h>

#include "codec_module.hpp"
#include "pixel_limits.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

namespace rizu_image {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::atomic<std::uint64_t> next_image_id{0};

enum class Raster : std::uint8_t { Png, Jpeg, Gif, Webp, Bmp, Tiff, Ico, Qoi, Exr, None };

bool starts_with(Bytes bytes, std::initializer_list<std::uint8_t> magic, std::size_t at = 0)
{
    // Input too short for the signature is simply no match; the test also keeps the comparison
    // below inside the bytes.
    if (bytes.size() < at + magic.size())
        return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

Raster detect(Bytes b)
{
    if (starts_with(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return Raster::Png;
    if (starts_with(b, {0xFF, 0xD8, 0xFF}))
        return Raster::Jpeg;
    if (starts_with(b, {'G', 'I', 'F', '8'}))
        return Raster::Gif;
    // RIFF is a container that other formats use as well, so the form type at byte 8 has to match
    // too.
    if (starts_with(b, {'R', 'I', 'F', 'F'}) && starts_with(b, {'W', 'E', 'B', 'P'}, 8))
        return Raster::Webp;
    if (starts_with(b, {'B', 'M'}))
        return Raster::Bmp;
    if (starts_with(b, {'I', 'I', 0x2A, 0x00}) || starts_with(b, {'M', 'M', 0x00, 0x2A}))
        return Raster::Tiff;
    if (starts_with(b, {0x00, 0x00, 0x01, 0x00}))
        return Raster::Ico;
    if (starts_with(b, {'q', 'o', 'i', 'f'}))
        return Raster::Qoi;
    if (starts_with(b, {0x76, 0x2F, 0x31, 0x01}))
        return Raster::Exr;
    // Not an error: SVG is text with no fixed signature, so decode_raster tries it on whatever is
    // left.
    return Raster::None;
}

// An error when `frames` frames of `width` x `height` are too many pixels.
xstd::Result<void> check_pixels(const char* what, std::uint64_t width, std::uint64_t height,
                                std::uint64_t frames = 1)
{
    // An empty string means the size is within the limit.
    std::string error = codecs::pixel_limit_error(what, width, height, frames);
    if (!error.empty())
        return xstd::err(std::move(error));
    return {};
}

RenderImage single(ImageFrame frame, float scale = 1)
{
    RenderImage image;
    image.frames.push_back(std::move(frame));
    image.scale_factor = scale;
    return image;
}

// Takes pixels in RGBA order and swaps red and blue in place, so the same vector becomes the
// frame's storage.
xstd::Result<ImageFrame> rgba_frame(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> rgba,
                                    std::chrono::milliseconds delay = {})
{
    if (auto swapped = rizu::swap_r_and_b(rgba); !swapped)
        return std::unexpected(swapped.error());
    return ImageFrame{w, h, std::move(rgba), delay};
}

// --- PNG ---

xstd::Result<ImageFrame> decode_png(Bytes bytes)
{
    png_image image{};
    // libpng refuses the struct unless this is set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return xstd::errf("png: {}", image.message);
    // Only the header has been read so far. The finishing call would release libpng's state, so
    // leaving before it means freeing by hand.
    if (auto fits = check_pixels("png", image.width, image.height); !fits) {
        png_image_free(&image);
        return std::unexpected(fits.error());
    }
    // Must be set between the begin and finish calls: libpng converts whatever the file holds to
    // these four bytes per pixel, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_BGRA;
    ImageFrame frame{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)), {}};
    if (!png_image_finish_read(&image, nullptr, frame.bgra.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return xstd::errf("png: {}", message);
    }
    return frame;
}

// --- JPEG ---

struct JpegError {
    // Kept as the first member, so the pointer libjpeg hands back can be cast to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

xstd::Result<ImageFrame> decode_jpeg(Bytes bytes)
{
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.base);
    // libjpeg does not allow error_exit to return, and its default ends the process. This one
    // formats the message and jumps back to the setjmp below.
    error.base.error_exit = [](j_common_ptr c) {
        auto* e = reinterpret_cast<JpegError*>(c->err);
        e->base.format_message(c, e->message);
        std::longjmp(e->jump, 1);
    };
    // Constructed before setjmp, so a jump back does not cut across the lifetime of its vector.
    ImageFrame frame;
    // Gives 0 on the first pass and 1 when error_exit jumps here. Every libjpeg call that can fail
    // comes after this point, as the jump needs a filled buffer.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return xstd::errf("jpeg: {}", error.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (auto fits = check_pixels("jpeg", cinfo.image_width, cinfo.image_height); !fits) {
        jpeg_destroy_decompress(&cinfo);
        return std::unexpected(fits.error());
    }
    // A libjpeg-turbo extension that writes BGRA directly, so no swap is needed. It goes after
    // jpeg_read_header, which sets a default, and before jpeg_start_decompress, which acts on it.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    frame.width = cinfo.output_width;
    frame.height = cinfo.output_height;
    frame.bgra.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    // jpeg_read_scanlines advances output_scanline itself. Each row is decoded straight into its
    // place in the frame.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = frame.bgra.data() + static_cast<std::size_t>(cinfo.output_scanline) * frame.width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return frame;
}

// --- WebP, TIFF and OpenEXR, through the codec module ---

RenderImage from_module(std::vector<codecs::Frame> frames)
{
    RenderImage image;
    for (codecs::Frame& f : frames)
        image.frames.push_back(
            ImageFrame{f.width, f.height, std::move(f.pixels), std::chrono::milliseconds(f.delay_ms)});
    return image;
}

xstd::Result<RenderImage> decode_webp(Bytes bytes, bool allow_animation)
{
    auto frames = XSTD_TRY(codecs::run(codecs::Module::Raster, "webp", [&](const codecs::Table& t, codecs::Decoded& out) {
        t.decode_webp(bytes.data(), bytes.size(), allow_animation, out);
    }));
    return from_module(std::move(frames));
}

xstd::Result<RenderImage> decode_tiff(Bytes bytes)
{
    auto frames = XSTD_TRY(codecs::run(codecs::Module::Raster,
        "tiff", [&](const codecs::Table& t, codecs::Decoded& out) { t.decode_tiff(bytes.data(), bytes.size(), out); }));
    return from_module(std::move(frames));
}

xstd::Result<RenderImage> decode_exr(Bytes bytes)
{
    auto frames = XSTD_TRY(codecs::run(codecs::Module::Raster,
        "exr", [&](const codecs::Table& t, codecs::Decoded& out) { t.decode_exr(bytes.data(), bytes.size(), out); }));
    return from_module(std::move(frames));
}

// --- GIF and BMP through stb ---

// The images of a GIF, counted from its block structure without decoding
// them: stb decodes every frame into one buffer, so the count bounds it. A
// truncated image still counts.
std::uint64_t gif_frame_count(Bytes b)
{
    // Six bytes of signature and seven of screen descriptor come first; byte 10 holds the flags of
    // the global colour table.
    if (b.size() < 13)
        return 0;
    std::size_t at = 13;
    auto skip_color_table = [&](std::uint8_t flags) {
        // The top bit says a table follows and the low three bits give its size, 2^(n+1) colours
        // of three bytes: flags 0x87 skip 3 << 8 = 768 bytes.
        if (flags & 0x80)
            at += std::size_t{3} << ((flags & 7) + 1);
    };
    // Sub-blocks are a length byte and that many bytes, ended by a zero length. Running off the
    // end gives false, which stops the count.
    auto skip_sub_blocks = [&] {
        while (at < b.size()) {
            std::size_t length = b[at++];
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    skip_color_table(b[10]);
    std::uint64_t frames = 0;
    while (at < b.size()) {
        std::uint8_t tag = b[at++];
        if (tag == 0x21) {
            ++at; // the extension's label
            if (!skip_sub_blocks())
                break;
        } else if (tag == 0x2C) {
            ++frames;
            // The position is at most the size here, because the loop condition held before the
            // tag was taken, so the subtraction cannot wrap. Nine descriptor bytes and the code
            // size must follow.
            if (b.size() - at < 10)
                break;
            std::uint8_t flags = b[at + 8];
            at += 9;
            skip_color_table(flags);
            // A colour table may have moved the position past the end; skip_sub_blocks then reads
            // nothing and returns false.
            ++at; // the LZW code size
            if (!skip_sub_blocks())
                break;
        } else {
            break; // the trailer, or a block stb stops at too
        }
    }
    return frames;
}

xstd::Result<void> check_stb_pixels(Bytes bytes, const char* what)
{
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
        return xstd::errf("{}: {}", what, stbi_failure_reason());
    return check_pixels(what, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
}

xstd::Result<RenderImage> decode_gif(Bytes bytes)
{
    int* delays = nullptr;
    int w = 0, h = 0, frames = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
        return xstd::errf("gif: {}", stbi_failure_reason());
    // The limit covers all frames together: 50 frames of 1000 x 1000 count as 50 million pixels.
    // The minimum of 1 keeps the canvas itself checked when no image block is found.
    XSTD_CHECK(check_pixels("gif", static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                          std::max<std::uint64_t>(1, gif_frame_count(bytes))));
    stbi_uc* pixels = stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays, &w, &h,
                                                &frames, &channels, 4);
    if (!pixels)
        return xstd::errf("gif: {}", stbi_failure_reason());
    RenderImage image;
    std::size_t frame_size = static_cast<std::size_t>(w) * h * 4;
    xstd::Result<void> ok;
    // A failed frame ends the loop instead of returning, because both stb buffers still have to be
    // freed below.
    for (int i = 0; i < frames && ok; ++i) {
        // Frames lie back to back: at 10 x 10 each takes 400 bytes, so frame 2 is bytes 800 to
        // 1199.
        std::vector<std::uint8_t> rgba(pixels + frame_size * i, pixels + frame_size * (i + 1));
        auto frame = rgba_frame(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), std::move(rgba),
                                std::chrono::milliseconds(delays ? delays[i] : 0));
        if (!frame)
            ok = std::unexpected(frame.error());
        else
            image.frames.push_back(std::move(*frame));
    }
    stbi_image_free(pixels);
    STBI_FREE(delays);
    if (!ok)
        return std::unexpected(ok.error());
    return image;
}

xstd::Result<ImageFrame> decode_stb(Bytes bytes, const char* what)
{
    XSTD_CHECK(check_stb_pixels(bytes, what));
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds, which the size computed below
    // relies on; channels reports the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels)
        return xstd::errf("{}: {}", what, stbi_failure_reason());
    std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return rgba_frame(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), std::move(rgba));
}

// --- QOI ---

xstd::Result<ImageFrame> decode_qoi(Bytes bytes)
{
    // The header: "qoif", then width and height big-endian.
    if (bytes.size() < 14)
        return xstd::err("qoi: truncated header");
    auto be32 = [&](std::size_t at) {
        // The top byte is widened first, as shifting a value of 128 or more by 24 would not fit an
        // int.
        return (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    // Read from the header by hand, because qoi_decode allocates the pixels before it returns any
    // size.
    XSTD_CHECK(check_pixels("qoi", be32(4), be32(8)));
    qoi_desc desc{};
    void* pixels = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4);
    if (!pixels)
        return xstd::err("qoi: cannot decode the image");
    auto* p = static_cast<std::uint8_t*>(pixels);
    std::vector<std::uint8_t> rgba(p, p + static_cast<std::size_t>(desc.width) * desc.height * 4);
    // The QOI library allocates with malloc by default, so free is its counterpart; the pixels
    // were copied into the vector first.
    std::free(pixels);
    return rgba_frame(desc.width, desc.height, std::move(rgba));
}

// --- ICO ---

std::uint32_t le32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The largest entry: a PNG, or a DIB whose height counts its mask too.
xstd::Result<ImageFrame> decode_ico(Bytes bytes)
{
    if (bytes.size() < 6)
        return xstd::err("ico: truncated header");
    std::size_t count = bytes[4] | (bytes[5] << 8);
    // The six-byte header is followed by 16 bytes per entry, all of which must be present before
    // the loop reads them.
    if (count == 0 || bytes.size() < 6 + count * 16)
        return xstd::err("ico: truncated directory");
    std::size_t best = 0;
    std::uint32_t best_area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + 6 + i * 16;
        // A stored 0 stands for 256, which a byte cannot hold: 0 x 0 gives 65536 and beats 128 x
        // 128 with 16384. On equal areas the earlier entry stays.
        std::uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        if (w * h > best_area) {
            best_area = w * h;
            best = i;
        }
    }
    const std::uint8_t* entry = bytes.data() + 6 + best * 16;
    std::uint32_t size = le32(entry + 8), offset = le32(entry + 12);
    // The size is compared with what remains after the offset, since adding the two could wrap in
    // 32 bits. The minimum of 40, the length of a plain DIB header, covers the fixed reads below,
    // which reach byte 35.
    if (offset > bytes.size() || size > bytes.size() - offset || size < 40)
        return xstd::err("ico: entry outside the file");
    Bytes image = bytes.subspan(offset, size);
    if (detect(image) == Raster::Png)
        return decode_png(image);
    // A BMP file header in front of the DIB, with the mask's half of the height removed.
    std::vector<std::uint8_t> bmp(14 + image.size());
    std::memcpy(bmp.data() + 14, image.data(), image.size());
    std::uint32_t header_size = le32(image.data());
    std::uint16_t bits = static_cast<std::uint16_t>(image[14] | (image[15] << 8));
    std::uint32_t colors = le32(image.data() + 32);
    // A count of zero means the full palette. At 8 bits that is 256 colours of four bytes, so with
    // a 40-byte header the pixels start at 14 + 40 + 1024 = 1078.
    if (colors == 0 && bits <= 8)
        colors = 1u << bits;
    std::uint32_t pixel_offset = 14 + header_size + colors * 4;
    std::uint32_t file_size = static_cast<std::uint32_t>(bmp.size());
    bmp[0] = 'B';
    bmp[1] = 'M';
    std::memcpy(bmp.data() + 2, &file_size, 4);
    std::memcpy(bmp.data() + 10, &pixel_offset, 4);
    // A 32 x 32 icon stores 64 here and stb is told 32. Reading it as signed keeps a top-down
    // image's negative height negative.
    auto height = static_cast<std::int32_t>(le32(image.data() + 8)) / 2;
    std::memcpy(bmp.data() + 14 + 8, &height, 4);
    return decode_stb(bmp, "ico");
}

xstd::Result<RenderImage> decode_svg_bytes(Bytes bytes)
{
    // The 2 passed here and the scale factor given to single below belong together; change both or
    // neither.
    auto pixmap = XSTD_TRY(render_svg(bytes, 2.0f));
    // Converts in place, so from here on pixmap.rgba holds BGRA.
    if (auto converted = premultiplied_rgba_to_bgra(pixmap.rgba); !converted)
        return std::unexpected(converted.error());
    return single(ImageFrame{pixmap.width, pixmap.height, std::move(pixmap.rgba), {}}, 2.0f);
}

xstd::Result<RenderImage> decode_raster(Bytes bytes, Raster kind)
{
    // Lifts a decoder that yields one frame to the RenderImage the others return, passing its
    // error through.
    auto one = [](xstd::Result<ImageFrame> frame) -> xstd::Result<RenderImage> {
        if (!frame)
            return std::unexpected(frame.error());
        return single(std::move(*frame));
    };
    switch (kind) {
    case Raster::Png:
        return one(decode_png(bytes));
    case Raster::Jpeg:
        return one(decode_jpeg(bytes));
    case Raster::Gif:
        return decode_gif(bytes);
    case Raster::Webp:
        return decode_webp(bytes, true);
    case Raster::Bmp:
        return one(decode_stb(bytes, "bmp"));
    case Raster::Tiff:
        return decode_tiff(bytes);
    case Raster::Ico:
        return one(decode_ico(bytes));
    case Raster::Qoi:
        return one(decode_qoi(bytes));
    case Raster::Exr:
        return decode_exr(bytes);
    case Raster::None:
        break;
    }
    return decode_svg_bytes(bytes);
}

RenderImage with_id(RenderImage image)
{
    // Relaxed order is enough: concurrent decodes need distinct ids, not any ordering of other
    // memory.
    image.id = next_image_id.fetch_add(1, std::memory_order_relaxed);
    return image;
}

} // namespace

// Swaps red and blue and divides the colours by alpha, all in place. Red 64 at alpha 128, bytes 64
// 0 0 128, becomes 0 0 127 128: 64 / (128 / 255) is 127.5, and the cast drops the fraction. A
// wrong length is refused before anything is written.
xstd::Result<void> premultiplied_rgba_to_bgra(std::span<std::uint8_t> pixels)
{
    if (pixels.size() % 4 != 0)
        return xstd::err("swap_r_and_b value must be a multiple of 4");
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::swap(pixels[i], pixels[i + 2]);
        std::uint8_t a = pixels[i + 3];
        // A fully transparent pixel has no colour to recover, and dividing by its alpha would
        // divide by zero.
        if (a == 0)
            continue;
        float alpha = static_cast<float>(a) / 255.0f;
        for (std::size_t c = 0; c < 3; ++c) {
            float v = static_cast<float>(pixels[i + c]) / alpha;
            // A colour byte above its alpha would come out over 255, and casting such a float to a
            // byte is undefined.
            pixels[i + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
        }
    }
    return {};
}

xstd::Result<RenderImage> decode_bytes(std::span<const std::uint8_t> bytes)
{
    auto image = XSTD_TRY(decode_raster(bytes, detect(bytes)));
    return with_id(std::move(image));
}

// The declared format alone picks the decoder: the leading bytes are not consulted and an unknown
// format does not fall back to SVG.
xstd::Result<RenderImage> decode_image(const rizu::Image& image)
{
    Bytes bytes = image.bytes;
    // Wrapped in a lambda so that each case can return directly while the id is still assigned in
    // one place, after success.
    xstd::Result<RenderImage> decoded = [&]() -> xstd::Result<RenderImage> {
        switch (image.format) {
        case rizu::ImageFormat::Png:
            return decode_raster(bytes, Raster::Png);
        case rizu::ImageFormat::Jpeg:
            return decode_raster(bytes, Raster::Jpeg);
        case rizu::ImageFormat::Webp:
            // Passes false for animation where decode_raster passes true, so this calls
            // decode_webp directly. A GIF keeps its frames on both routes.
            return decode_webp(bytes, false);
        case rizu::ImageFormat::Gif:
            return decode_gif(bytes);
        case rizu::ImageFormat::Svg:
            return decode_svg_bytes(bytes);
        case rizu::ImageFormat::Bmp:
            return decode_raster(bytes, Raster::Bmp);
        case rizu::ImageFormat::Tiff:
            return decode_raster(bytes, Raster::Tiff);
        case rizu::ImageFormat::Ico:
            return decode_raster(bytes, Raster::Ico);
        }
        return xstd::err("unknown image format");
    }();
    if (!decoded)
        return decoded;
    return with_id(std::move(*decoded));
}

} // namespace rizu_image
