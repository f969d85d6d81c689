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
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <ImfIO.h>
#include <ImfRgbaFile.h>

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
    return Raster::None;
}

RenderImage single(ImageFrame frame, float scale = 1)
{
    RenderImage image;
    image.frames.push_back(std::move(frame));
    image.scale_factor = scale;
    return image;
}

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
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return xstd::errf("png: {}", image.message);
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
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

xstd::Result<ImageFrame> decode_jpeg(Bytes bytes)
{
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = [](j_common_ptr c) {
        auto* e = reinterpret_cast<JpegError*>(c->err);
        e->base.format_message(c, e->message);
        std::longjmp(e->jump, 1);
    };
    ImageFrame frame;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return xstd::errf("jpeg: {}", error.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    frame.width = cinfo.output_width;
    frame.height = cinfo.output_height;
    frame.bgra.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = frame.bgra.data() + static_cast<std::size_t>(cinfo.output_scanline) * frame.width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return frame;
}

// --- WebP ---

xstd::Result<ImageFrame> decode_webp_still(Bytes bytes)
{
    int w = 0, h = 0;
    std::uint8_t* pixels = WebPDecodeBGRA(bytes.data(), bytes.size(), &w, &h);
    if (!pixels)
        return xstd::err("webp: cannot decode the image");
    ImageFrame frame{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                     std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(w) * h * 4), {}};
    WebPFree(pixels);
    return frame;
}

xstd::Result<RenderImage> decode_webp(Bytes bytes, bool allow_animation)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return xstd::err("webp: not a WebP image");
    if (!features.has_animation) {
        auto frame = XSTD_TRY(decode_webp_still(bytes));
        return single(std::move(frame));
    }
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                              WebPAnimDecoderDelete);
    if (!decoder)
        return xstd::err("webp: cannot read the animation");
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder.get(), &info);
    RenderImage image;
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
            return xstd::err("webp: cannot decode an animation frame");
        std::size_t size = static_cast<std::size_t>(info.canvas_width) * info.canvas_height * 4;
        image.frames.push_back(ImageFrame{info.canvas_width, info.canvas_height,
                                          std::vector<std::uint8_t>(pixels, pixels + size),
                                          std::chrono::milliseconds(timestamp - previous)});
        previous = timestamp;
        if (!allow_animation) {
            // As one image: the first frame only.
            image.frames.back().delay = {};
            break;
        }
    }
    return image;
}

// --- GIF and BMP through stb ---

xstd::Result<RenderImage> decode_gif(Bytes bytes)
{
    int* delays = nullptr;
    int w = 0, h = 0, frames = 0, channels = 0;
    stbi_uc* pixels = stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays, &w, &h,
                                                &frames, &channels, 4);
    if (!pixels)
        return xstd::errf("gif: {}", stbi_failure_reason());
    RenderImage image;
    std::size_t frame_size = static_cast<std::size_t>(w) * h * 4;
    xstd::Result<void> ok;
    for (int i = 0; i < frames && ok; ++i) {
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
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels)
        return xstd::errf("{}: {}", what, stbi_failure_reason());
    std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return rgba_frame(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), std::move(rgba));
}

// --- TIFF ---

struct MemoryTiff {
    Bytes bytes;
    toff_t at = 0;
};

xstd::Result<ImageFrame> decode_tiff(Bytes bytes)
{
    MemoryTiff source{bytes};
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFClientOpen(
        "memory", "rm", &source,
        [](thandle_t h, tdata_t buf, tmsize_t size) -> tmsize_t {
            auto* m = static_cast<MemoryTiff*>(h);
            if (m->at >= m->bytes.size())
                return 0;
            tmsize_t n = std::min<tmsize_t>(size, static_cast<tmsize_t>(m->bytes.size() - m->at));
            std::memcpy(buf, m->bytes.data() + m->at, static_cast<std::size_t>(n));
            m->at += static_cast<toff_t>(n);
            return n;
        },
        [](thandle_t, tdata_t, tmsize_t) -> tmsize_t { return -1; },
        [](thandle_t h, toff_t off, int whence) -> toff_t {
            auto* m = static_cast<MemoryTiff*>(h);
            toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->bytes.size();
            m->at = base + off;
            return m->at;
        },
        [](thandle_t) { return 0; },
        [](thandle_t h) -> toff_t { return static_cast<MemoryTiff*>(h)->bytes.size(); },
        [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {});
    if (!tiff)
        return xstd::err("tiff: cannot read the image");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    bool ok = w && h && TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    if (!ok)
        return xstd::err("tiff: cannot decode the image");
    // libtiff hands out premultiplied pixels; the atlas takes straight alpha.
    std::vector<std::uint8_t> rgba(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        std::uint32_t a = TIFFGetA(raster[i]);
        auto straight = [a](std::uint32_t c) {
            return static_cast<std::uint8_t>(a == 0 || a == 255 ? c : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        rgba[i * 4 + 0] = straight(TIFFGetR(raster[i]));
        rgba[i * 4 + 1] = straight(TIFFGetG(raster[i]));
        rgba[i * 4 + 2] = straight(TIFFGetB(raster[i]));
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    return rgba_frame(w, h, std::move(rgba));
}

// --- QOI ---

xstd::Result<ImageFrame> decode_qoi(Bytes bytes)
{
    qoi_desc desc{};
    void* pixels = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4);
    if (!pixels)
        return xstd::err("qoi: cannot decode the image");
    auto* p = static_cast<std::uint8_t*>(pixels);
    std::vector<std::uint8_t> rgba(p, p + static_cast<std::size_t>(desc.width) * desc.height * 4);
    std::free(pixels);
    return rgba_frame(desc.width, desc.height, std::move(rgba));
}

// --- OpenEXR ---

class MemoryStream final : public Imf::IStream {
public:
    explicit MemoryStream(Bytes bytes) : Imf::IStream("memory"), m_bytes(bytes) {}
    bool read(char c[], int n) override
    {
        if (m_at + static_cast<std::uint64_t>(n) > m_bytes.size())
            throw std::runtime_error("unexpected end of file");
        std::memcpy(c, m_bytes.data() + m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::uint64_t>(n);
        return m_at < m_bytes.size();
    }
    std::uint64_t tellg() override { return m_at; }
    void seekg(std::uint64_t pos) override { m_at = pos; }

private:
    Bytes m_bytes;
    std::uint64_t m_at = 0;
};

std::uint8_t to_byte(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255));
}

xstd::Result<ImageFrame> decode_exr(Bytes bytes)
{
    try {
        MemoryStream stream(bytes);
        Imf::RgbaInputFile file(stream);
        Imath::Box2i window = file.dataWindow();
        int w = window.max.x - window.min.x + 1;
        int h = window.max.y - window.min.y + 1;
        std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(w) * h);
        file.setFrameBuffer(pixels.data() - window.min.x - static_cast<std::ptrdiff_t>(window.min.y) * w, 1,
                            static_cast<std::size_t>(w));
        file.readPixels(window.min.y, window.max.y);
        ImageFrame frame{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}, {}};
        frame.bgra.reserve(pixels.size() * 4);
        for (const Imf::Rgba& p : pixels) {
            frame.bgra.push_back(to_byte(p.b));
            frame.bgra.push_back(to_byte(p.g));
            frame.bgra.push_back(to_byte(p.r));
            frame.bgra.push_back(to_byte(p.a));
        }
        return frame;
    } catch (const std::exception& e) {
        return xstd::errf("exr: {}", e.what());
    }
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
    if (count == 0 || bytes.size() < 6 + count * 16)
        return xstd::err("ico: truncated directory");
    std::size_t best = 0;
    std::uint32_t best_area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + 6 + i * 16;
        std::uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        if (w * h > best_area) {
            best_area = w * h;
            best = i;
        }
    }
    const std::uint8_t* entry = bytes.data() + 6 + best * 16;
    std::uint32_t size = le32(entry + 8), offset = le32(entry + 12);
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
    if (colors == 0 && bits <= 8)
        colors = 1u << bits;
    std::uint32_t pixel_offset = 14 + header_size + colors * 4;
    std::uint32_t file_size = static_cast<std::uint32_t>(bmp.size());
    bmp[0] = 'B';
    bmp[1] = 'M';
    std::memcpy(bmp.data() + 2, &file_size, 4);
    std::memcpy(bmp.data() + 10, &pixel_offset, 4);
    auto height = static_cast<std::int32_t>(le32(image.data() + 8)) / 2;
    std::memcpy(bmp.data() + 14 + 8, &height, 4);
    return decode_stb(bmp, "ico");
}

xstd::Result<RenderImage> decode_svg_bytes(Bytes bytes)
{
    auto pixmap = XSTD_TRY(render_svg(bytes, 2.0f));
    if (auto converted = premultiplied_rgba_to_bgra(pixmap.rgba); !converted)
        return std::unexpected(converted.error());
    return single(ImageFrame{pixmap.width, pixmap.height, std::move(pixmap.rgba), {}}, 2.0f);
}

xstd::Result<RenderImage> decode_raster(Bytes bytes, Raster kind)
{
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
        return one(decode_tiff(bytes));
    case Raster::Ico:
        return one(decode_ico(bytes));
    case Raster::Qoi:
        return one(decode_qoi(bytes));
    case Raster::Exr:
        return one(decode_exr(bytes));
    case Raster::None:
        break;
    }
    return decode_svg_bytes(bytes);
}

RenderImage with_id(RenderImage image)
{
    image.id = next_image_id.fetch_add(1, std::memory_order_relaxed);
    return image;
}

} // namespace

xstd::Result<void> premultiplied_rgba_to_bgra(std::span<std::uint8_t> pixels)
{
    if (pixels.size() % 4 != 0)
        return xstd::err("swap_r_and_b value must be a multiple of 4");
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::swap(pixels[i], pixels[i + 2]);
        std::uint8_t a = pixels[i + 3];
        if (a == 0)
            continue;
        float alpha = static_cast<float>(a) / 255.0f;
        for (std::size_t c = 0; c < 3; ++c) {
            float v = static_cast<float>(pixels[i + c]) / alpha;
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

xstd::Result<RenderImage> decode_image(const rizu::Image& image)
{
    Bytes bytes = image.bytes;
    xstd::Result<RenderImage> decoded = [&]() -> xstd::Result<RenderImage> {
        switch (image.format) {
        case rizu::ImageFormat::Png:
            return decode_raster(bytes, Raster::Png);
        case rizu::ImageFormat::Jpeg:
            return decode_raster(bytes, Raster::Jpeg);
        case rizu::ImageFormat::Webp:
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
