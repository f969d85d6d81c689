// The raster half of the modules behind codec_table.hpp: it links the heavy
// decoding libraries so that the program itself does not.

#include "codec_table.hpp"
#include "pixel_limits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <ImfIO.h>
#include <ImfRgbaFile.h>

namespace rizu_image::codecs {

namespace {

// --- WebP ---

void decode_webp_still(const std::uint8_t* bytes, std::size_t size, Decoded& out)
{
    int w = 0, h = 0;
    // libwebp allocates this buffer, so the pixels are copied into the frame and the buffer is
    // then released with WebPFree.
    std::uint8_t* pixels = WebPDecodeBGRA(bytes, size, &w, &h);
    if (!pixels) {
        out.error = "webp: cannot decode the image";
        return;
    }
    out.frames.push_back(Frame{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                               std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(w) * h * 4), 0});
    WebPFree(pixels);
}

// Reports through `out`: either frames or an error text. The header alone gives the size, so the
// limit is checked before any pixels are decoded. A still image then takes the one-shot decoder,
// while an animation is composited onto its canvas frame by frame.
void decode_webp(const std::uint8_t* bytes, std::size_t size, bool allow_animation, Decoded& out)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes, size, &features) != VP8_STATUS_OK) {
        out.error = "webp: not a WebP image";
        return;
    }
    // The canvas, for an animation.
    out.error = pixel_limit_error("webp", static_cast<std::uint32_t>(features.width),
                                  static_cast<std::uint32_t>(features.height));
    if (!out.error.empty())
        return;
    if (!features.has_animation)
        return decode_webp_still(bytes, size, out);
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    // This only points at the caller's bytes, which must stay alive as long as the decoder does.
    WebPData data{bytes, size};
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                              WebPAnimDecoderDelete);
    if (!decoder) {
        out.error = "webp: cannot read the animation";
        return;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder.get(), &info);
    // The frame count matters only when every frame is kept; otherwise the loop below stops after
    // one.
    if (allow_animation) {
        out.error = pixel_limit_error("webp", info.canvas_width, info.canvas_height, info.frame_count);
        if (!out.error.empty())
            return;
    }
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
            // Frames decoded so far are dropped, so a failure never leaves a partial animation
            // beside the error.
            out.frames.clear();
            out.error = "webp: cannot decode an animation frame";
            return;
        }
        std::size_t frame_size = static_cast<std::size_t>(info.canvas_width) * info.canvas_height * 4;
        // The decoder owns `pixels` and reuses the buffer for the next frame, hence the copy.
        // Timestamps mark the end of each frame in milliseconds, counted from the start, so the
        // delay is the difference: ends at 100 and 250 give delays of 100 and 150.
        out.frames.push_back(Frame{info.canvas_width, info.canvas_height,
                                   std::vector<std::uint8_t>(pixels, pixels + frame_size), timestamp - previous});
        previous = timestamp;
        if (!allow_animation) {
            // As one image: the first frame only.
            out.frames.back().delay_ms = 0;
            break;
        }
    }
}

// --- TIFF ---

struct MemoryTiff {
    const std::uint8_t* bytes;
    std::size_t size;
    // The read position, shared by the read and seek callbacks below.
    toff_t at = 0;
};

void decode_tiff(const std::uint8_t* bytes, std::size_t size, Decoded& out)
{
    // libtiff keeps a pointer to this local, so the handle has to be closed before the function
    // returns.
    MemoryTiff source{bytes, size};
    // These handlers are global to the process; null silences libtiff's own messages, and failures
    // are reported through `out.error` instead.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // The "m" in the mode turns off memory mapping, so the map callbacks can be stubs. Writing
    // always fails, and closing does nothing because the bytes belong to the caller.
    TIFF* tiff = TIFFClientOpen(
        "memory", "rm", &source,
        [](thandle_t h, tdata_t buf, tmsize_t n) -> tmsize_t {
            auto* m = static_cast<MemoryTiff*>(h);
            // Seeking does not check the end, so a position past it is caught here and reads as
            // end of file.
            if (m->at >= m->size)
                return 0;
            // A read near the end is shortened: with 100 bytes, position 90 and a request for 20,
            // it returns 10.
            tmsize_t count = std::min<tmsize_t>(n, static_cast<tmsize_t>(m->size - m->at));
            std::memcpy(buf, m->bytes + m->at, static_cast<std::size_t>(count));
            m->at += static_cast<toff_t>(count);
            return count;
        },
        [](thandle_t, tdata_t, tmsize_t) -> tmsize_t { return -1; },
        [](thandle_t h, toff_t off, int whence) -> toff_t {
            auto* m = static_cast<MemoryTiff*>(h);
            toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->size;
            m->at = base + off;
            return m->at;
        },
        [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return static_cast<MemoryTiff*>(h)->size; },
        [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {});
    if (!tiff) {
        out.error = "tiff: cannot read the image";
        return;
    }
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    out.error = pixel_limit_error("tiff", w, h);
    if (!out.error.empty()) {
        TIFFClose(tiff);
        return;
    }
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    // The top-left orientation gives rows from the top down, as the frame stores them. The final 0
    // asks libtiff to carry on past decoding errors and extract what it can.
    bool ok = w && h && TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    if (!ok) {
        out.error = "tiff: cannot decode the image";
        return;
    }
    // libtiff hands out premultiplied pixels; the atlas takes straight alpha.
    std::vector<std::uint8_t> bgra(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        std::uint32_t a = TIFFGetA(raster[i]);
        auto straight = [a](std::uint32_t c) {
            // Divides the alpha back out, rounding to nearest: c = 64 with a = 128 gives (16320 +
            // 64) / 128 = 128. Alpha 0 would divide by zero and 255 changes nothing, so both keep
            // c; the clamp covers a colour larger than its alpha.
            return static_cast<std::uint8_t>(a == 0 || a == 255 ? c : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        bgra[i * 4 + 0] = straight(TIFFGetB(raster[i]));
        bgra[i * 4 + 1] = straight(TIFFGetG(raster[i]));
        bgra[i * 4 + 2] = straight(TIFFGetR(raster[i]));
        bgra[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    out.frames.push_back(Frame{w, h, std::move(bgra), 0});
}

// --- OpenEXR ---

class MemoryStream final : public Imf::IStream {
public:
    MemoryStream(const std::uint8_t* bytes, std::size_t size) : Imf::IStream("memory"), m_bytes(bytes), m_size(size) {}
    bool read(char c[], int n) override
    {
        // OpenEXR expects a short read to throw, not to return fewer bytes; decode_exr turns the
        // exception into an error text.
        if (m_at + static_cast<std::uint64_t>(n) > m_size)
            throw std::runtime_error("unexpected end of file");
        std::memcpy(c, m_bytes + m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::uint64_t>(n);
        // The result tells whether any bytes are left after this read.
        return m_at < m_size;
    }
    std::uint64_t tellg() override { return m_at; }
    void seekg(std::uint64_t pos) override { m_at = pos; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::uint64_t m_at = 0;
};

// Maps 0..1 to 0..255 with rounding, so 0.5 becomes 128. Brighter values, infinity included, clip
// to 255.
std::uint8_t to_byte(float v)
{
    // Written as a negation so that NaN also ends up as 0.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255));
}

void decode_exr(const std::uint8_t* bytes, std::size_t size, Decoded& out)
{
    // The header check throws before any buffer of the claimed size is made.
    static const bool limited = [] {
        // These limits are static in OpenEXR and hold for the whole process; the static
        // initialiser sets them once, before the first file is opened.
        Imf::Header::setMaxImageSize(static_cast<int>(max_side), static_cast<int>(max_side));
        Imf::Header::setMaxTileSize(static_cast<int>(max_side), static_cast<int>(max_side));
        return true;
    }();
    (void)limited;
    try {
        MemoryStream stream(bytes, size);
        Imf::RgbaInputFile file(stream);
        Imath::Box2i window = file.dataWindow();
        // Both corners of the data window are inclusive: 10 to 109 is 100 pixels wide.
        int w = window.max.x - window.min.x + 1;
        int h = window.max.y - window.min.y + 1;
        out.error = pixel_limit_error("exr", static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        if (!out.error.empty())
            return;
        std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(w) * h);
        // OpenEXR finds pixel (x, y) at base + x + y * w in the file's own coordinates, which need
        // not start at 0. The base is shifted so that the window's first pixel lands on element 0:
        // with a minimum of (10, 5) and w = 100 it moves back by 510.
        file.setFrameBuffer(pixels.data() - window.min.x - static_cast<std::ptrdiff_t>(window.min.y) * w, 1,
                            static_cast<std::size_t>(w));
        file.readPixels(window.min.y, window.max.y);
        Frame frame{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}, 0};
        frame.pixels.reserve(pixels.size() * 4);
        for (const Imf::Rgba& p : pixels) {
            frame.pixels.push_back(to_byte(p.b));
            frame.pixels.push_back(to_byte(p.g));
            frame.pixels.push_back(to_byte(p.r));
            frame.pixels.push_back(to_byte(p.a));
        }
        out.frames.push_back(std::move(frame));
    } catch (const std::exception& e) {
        // Errors from the stream, the library or an allocation all end here. The frame is added
        // last, so none is left behind.
        out.error = std::string("exr: ") + e.what();
    }
}

// The entries are positional and must follow the order of Table's members; this module leaves the
// fourth one null.
constexpr Table table{decode_webp, decode_tiff, decode_exr, nullptr};

} // namespace

} // namespace rizu_image::codecs

// C linkage keeps the symbol name unmangled and default visibility exports it, so it can be looked
// up by name. The table has static storage, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const rizu_image::codecs::Table* rizu_image_codec_table()
{
    return &rizu_image::codecs::table;
}
