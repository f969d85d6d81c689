/*
 * Turns clipboard items into the targets and bytes offered to other programs, and turns what other
 * programs offer back into clipboard items. Outgoing images pass through a PNG converter that
 * decodes with stb_image, libwebp or libtiff and encodes with libpng; incoming images keep their
 * bytes as fetched. Text with metadata goes out with a hash of the text, and reading takes the
 * metadata back only when that hash still matches, so both directions must use the same hash and
 * byte order. Apart from the two lazily opened libraries, nothing is kept between calls.
 */
#include "clipboard/clipboard_formats.hpp"
#include "xstd/encoding.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>

#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <rizu/pixel_limits.hpp>
#include <xlog/log.hpp>
#include <xstd/shared_library.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace rizu_linux::clipboard {

namespace {

constexpr auto clipboard_formats_log = "rizu_linux::clipboard";

// Pairs a target name with the format its bytes are taken to have: when reading, the format comes
// from the target another program named, not from a look at the bytes.
struct MimeFormat {
    std::string_view mime;
    rizu::ImageFormat format;
};
// Reading prefers the first image target found in this order.
constexpr MimeFormat image_targets[] = {
    {"image/png", rizu::ImageFormat::Png},   {"image/jpeg", rizu::ImageFormat::Jpeg},
    {"image/gif", rizu::ImageFormat::Gif},   {"image/svg+xml", rizu::ImageFormat::Svg},
    {"image/webp", rizu::ImageFormat::Webp}, {"image/bmp", rizu::ImageFormat::Bmp},
    {"image/tiff", rizu::ImageFormat::Tiff},
};

std::string_view format_name(rizu::ImageFormat format)
{
    // Indexed by the enumerator's value, so the order here must stay that of `rizu::ImageFormat`;
    // a format added there without a name here would read past the array.
    constexpr std::string_view names[] = {"Png", "Jpeg", "Webp", "Gif", "Svg", "Bmp", "Tiff", "Ico"};
    return names[static_cast<std::size_t>(format)];
}

// The mixing step of `seahash`. The top four bits choose how far the upper half is shifted down
// before the xor: 32 places when they are 0, 47 when they are 15. Multiplying by an odd number and
// this xor can both be undone, so two different words never give the same result; zero stays zero.
std::uint64_t diffuse(std::uint64_t x)
{
    x *= 0x6eed0e9da4d94a4fULL;
    x ^= (x >> 32) >> (x >> 60);
    x *= 0x6eed0e9da4d94a4fULL;
    return x;
}

// Builds the word byte by byte, so the result is the same on any machine: the bytes 01 02 give
// 0x0201. `n` must be at most 8, since a ninth byte would be shifted by the full width of the
// word. Bytes not read count as zero, which pads the tail in `seahash`.
std::uint64_t read_le(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool has(const std::vector<std::string>& targets, std::string_view name)
{
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

// Expects tightly packed RGBA rows, top row first; the row stride of 0 tells libpng so. The image
// is encoded twice: the first call has no buffer and only finds the size, the second writes into a
// buffer of that size.
xstd::Result<Bytes> encode_png(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr))
        return xstd::errf("encoding PNG: {}", image.message);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr))
        return xstd::errf("encoding PNG: {}", image.message);
    // The second call sets `size` to the bytes it wrote, so the buffer is cut to that.
    out.resize(size);
    return out;
}

// libtiff reads from memory through these callbacks.
struct TiffSource {
    // Borrowed: the image's bytes must outlive the open TIFF handle.
    const Bytes* bytes;
    toff_t offset = 0;
};

tsize_t tiff_read(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* source = static_cast<TiffSource*>(handle);
    // A seek may have left the offset past the end; nothing is left then, and the subtraction must
    // not wrap. With 100 bytes and the offset at 90, a request for 32 returns 10, and libtiff sees
    // the short read.
    const toff_t left = source->offset < source->bytes->size() ? source->bytes->size() - source->offset : 0;
    const auto n = std::min<toff_t>(left, static_cast<toff_t>(size));
    std::memcpy(buffer, source->bytes->data() + source->offset, n);
    source->offset += n;
    return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
// The new offset is not held within the data; `tiff_read` copes with one past the end. `toff_t` is
// unsigned, so a step backwards arrives as a huge number and wraps round to the right place in the
// addition.
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    const toff_t base = whence == SEEK_CUR ? source->offset : whence == SEEK_END ? source->bytes->size() : 0;
    source->offset = base + offset;
    return source->offset;
}
// Nothing to release: the bytes belong to the caller of `tiff_to_png`.
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes->size(); }
// Returning 0 says the data can not be mapped, so libtiff goes through `tiff_read`.
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

// libtiff and libwebp are opened when a TIFF or WebP image is first put on
// the clipboard: most runs never do.
struct TiffCalls {
    decltype(&::TIFFSetWarningHandler) set_warning_handler;
    decltype(&::TIFFClientOpen) client_open;
    decltype(&::TIFFClose) close;
    decltype(&::TIFFGetField) get_field;
    decltype(&::TIFFReadRGBAImageOriented) read_rgba_image_oriented;
};

// The lookup runs once, at the first call, and concurrent first callers wait for it. A failure is
// kept like a success: when the library or one function is missing, later TIFF images get the same
// error without another try.
const xstd::Result<TiffCalls>& tiff_calls()
{
    static const xstd::Result<TiffCalls> calls = []() -> xstd::Result<TiffCalls> {
        auto library = XSTD_TRY(xstd::SharedLibrary::open({"libtiff.so.6", "libtiff.so"}));
        return TiffCalls{
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, TIFFSetWarningHandler)),
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, TIFFClientOpen)),
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, TIFFClose)),
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, TIFFGetField)),
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, TIFFReadRGBAImageOriented)),
        };
    }();
    return calls;
}

// `free` is taken along with the decoder because pixels from `decode_rgba` must go back to
// libwebp's own allocator.
struct WebpCalls {
    decltype(&::WebPGetInfo) get_info;
    decltype(&::WebPDecodeRGBA) decode_rgba;
    decltype(&::WebPFree) free;
};

const xstd::Result<WebpCalls>& webp_calls()
{
    static const xstd::Result<WebpCalls> calls = []() -> xstd::Result<WebpCalls> {
        auto library = XSTD_TRY(xstd::SharedLibrary::open({"libwebp.so.7", "libwebp.so"}));
        return WebpCalls{
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, WebPGetInfo)),
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, WebPDecodeRGBA)),
            XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, WebPFree)),
        };
    }();
    return calls;
}

// Decodes the image to RGBA in memory and hands it to `encode_png`. Size checks come before the
// pixel buffer is allocated, since width and height are whatever the file claims.
xstd::Result<Bytes> tiff_to_png(const Bytes& bytes)
{
    const auto& loaded = tiff_calls();
    // The stored error is shared by later calls, so the context is added to a copy.
    if (!loaded)
        return xstd::err(xstd::Error(loaded.error()).context("decoding Tiff image failed"));
    const TiffCalls& lib = *loaded;
    TiffSource source{&bytes};
    // Silences libtiff's warnings, which it would otherwise print to stderr; the setting holds for
    // the whole process.
    lib.set_warning_handler(nullptr);
    // Declared after `source`, so the handle is closed while `source` still exists: closing calls
    // back into `tiff_close` with it. The "m" in the mode turns memory mapping off.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(lib.client_open("clipboard", "rm", &source, tiff_read, tiff_write,
                                                                tiff_seek, tiff_close, tiff_size, tiff_map, tiff_unmap),
                                                lib.close);
    if (!tiff)
        return xstd::err("decoding Tiff image failed");
    // A missing tag leaves its variable untouched, so the zeros make such a file fail the check
    // below.
    std::uint32_t width = 0, height = 0;
    lib.get_field(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    lib.get_field(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0)
        return xstd::errf("Tiff image of {}x{} pixels can not be converted", width, height);
    if (auto refused = rizu::pixel_limit_error("converting a Tiff image", width, height); !refused.empty())
        return xstd::err(refused);
    // ABGR words on little-endian machines are RGBA bytes.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Top-left orientation gives the row order `encode_png` expects, however the file stores its
    // rows. The last argument, 0, lets libtiff carry on after a read error in part of the image.
    if (!lib.read_rgba_image_oriented(tiff.get(), width, height, pixels.data(), ORIENTATION_TOPLEFT, 0))
        return xstd::err("decoding Tiff image failed");
    return encode_png(reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height);
}

} // namespace

// Twenty bytes, for example, put words in lanes 0 and 1 and the last four bytes in lane 2. The
// length is mixed in at the end so that data ending in zero bytes differs from the same data
// without them, which the padding alone would not tell apart. Changing any constant or step breaks
// the match with hashes already on the clipboard from another process.
std::uint64_t seahash(std::span<const std::uint8_t> bytes)
{
    std::uint64_t state[4] = {0x16f11fe89b0d677cULL, 0xb480a793d8e6c86cULL, 0x6fe2e5aaf078ebc9ULL,
                              0x14f994a4c5259381ULL};
    // Words go round the four lanes; the tail is one zero-padded word.
    std::size_t lane = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        state[lane] = diffuse(state[lane] ^ read_le(bytes.data() + i, 8));
        lane = (lane + 1) % 4;
    }
    if (i < bytes.size())
        state[lane] = diffuse(state[lane] ^ read_le(bytes.data() + i, bytes.size() - i));
    return diffuse(state[0] ^ state[1] ^ state[2] ^ state[3] ^ static_cast<std::uint64_t>(bytes.size()));
}

// Hashes the text followed by 0xFF, a byte that valid UTF-8 never contains. The result therefore
// differs from `seahash` of the text alone; writer and reader must both come through here.
std::uint64_t text_hash(std::string_view text)
{
    Bytes bytes = bytes_of(text);
    bytes.push_back(0xFF);
    return seahash(bytes);
}

// Offers the item's first entry only. Text goes out under every UTF-8 target name; PNG and SVG go
// out as they are; JPEG and GIF keep their own bytes and add a PNG copy; other formats are offered
// as PNG alone. An empty item, a null image or an entry of another kind gives an empty offer.
Offer offer_for(const rizu::ClipboardItem& item)
{
    Offer offer;
    if (item.entries.empty())
        return offer;
    const auto& entry = item.entries.front();
    if (const auto* s = std::get_if<rizu::ClipboardString>(&entry)) {
        for (auto name : utf8_targets)
            offer.emplace_back(std::string(name), bytes_of(s->text));
        if (s->metadata) {
            // The hash is sent lowest byte first, as `read_le` reads it back: 0x0102030405060708
            // goes out as 08 07 06 05 04 03 02 01.
            const std::uint64_t hash = text_hash(s->text);
            Bytes le(8);
            for (int b = 0; b < 8; ++b)
                le[b] = static_cast<std::uint8_t>(hash >> (8 * b));
            offer.emplace_back(std::string(text_hash_target), std::move(le));
            offer.emplace_back(std::string(metadata_target), bytes_of(*s->metadata));
        }
        return offer;
    }
    if (const auto* image_ptr = std::get_if<std::shared_ptr<const rizu::Image>>(&entry)) {
        if (!*image_ptr)
            return offer;
        const rizu::Image& image = **image_ptr;
        switch (image.format) {
        case rizu::ImageFormat::Png: offer.emplace_back("image/png", image.bytes); return offer;
        case rizu::ImageFormat::Svg: offer.emplace_back("image/svg+xml", image.bytes); return offer;
        case rizu::ImageFormat::Jpeg: offer.emplace_back("image/jpeg", image.bytes); break;
        case rizu::ImageFormat::Gif: offer.emplace_back("image/gif", image.bytes); break;
        default:
            XLOG_WARN(clipboard_formats_log, "Clipboard unsupported image format: {}, convert to PNG instead.",
                      format_name(image.format));
            break;
        }
        auto png = convert_to_png(image);
        // What was added before stays: a JPEG that can not be decoded is still offered as JPEG,
        // while a format offered only as PNG, such as Ico, leaves the offer empty.
        if (!png) {
            XLOG_ERROR(clipboard_formats_log, "copying an image: {}", png.error().to_string());
            return offer;
        }
        offer.emplace_back("image/png", std::move(*png));
    }
    return offer;
}

// Tries images first, then file lists, then text, and returns the first that can be fetched.
// `fetch` is asked only for names found in `targets`, and may fail for one of them, in which case
// the next candidate gets its turn.
std::optional<rizu::ClipboardItem> read_item(const std::vector<std::string>& targets,
                                             const std::function<std::optional<Bytes>(std::string_view)>& fetch)
{
    for (const auto& [mime, format] : image_targets) {
        if (!has(targets, mime))
            continue;
        // An empty reply counts as a failure, so a program that names PNG but delivers nothing may
        // still give its JPEG.
        if (auto bytes = fetch(mime); bytes && !bytes->empty()) {
            rizu::ClipboardItem item;
            item.entries.emplace_back(rizu::Image::from_bytes(format, std::move(*bytes)));
            return item;
        }
    }
    if (has(targets, uri_list_target)) {
        // A fetched list ends the search even when no line in it was usable; the item then holds
        // no paths, and text offered beside it is not read.
        if (auto bytes = fetch(uri_list_target)) {
            rizu::ClipboardItem item;
            item.entries.emplace_back(rizu::ExternalPaths{parse_uri_list(text_of(*bytes))});
            return item;
        }
    }
    for (auto name : utf8_targets) {
        if (!has(targets, name))
            continue;
        auto bytes = fetch(name);
        if (!bytes)
            continue;
        rizu::ClipboardString entry{text_of(*bytes), std::nullopt};
        // Metadata counts only while it belongs to the text read now.
        if (has(targets, text_hash_target) && has(targets, metadata_target)) {
            auto hash = fetch(text_hash_target);
            // Bytes beyond the eighth are ignored. A missing, short or differing hash drops only
            // the metadata; the text is still returned.
            if (hash && hash->size() >= 8 && read_le(hash->data(), 8) == text_hash(entry.text)) {
                if (auto metadata = fetch(metadata_target))
                    entry.metadata = text_of(*metadata);
            }
        }
        rizu::ClipboardItem item;
        item.entries.emplace_back(std::move(entry));
        return item;
    }
    // Reached also when known targets were offered but none could be fetched, so the logged list
    // may contain supported names.
    std::string offered;
    for (const auto& t : targets)
        offered += (offered.empty() ? "" : ", ") + t;
    XLOG_WARN(clipboard_formats_log, "Try to paste with unsupported clipboard format: {}.", offered);
    return std::nullopt;
}

std::vector<std::filesystem::path> parse_uri_list(std::string_view list)
{
    std::vector<std::filesystem::path> paths;
    while (!list.empty()) {
        auto end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        constexpr std::string_view scheme = "file://";
        if (line.size() < scheme.size() || !std::equal(scheme.begin(), scheme.end(), line.begin(),
                                                       [](char a, char b) { return a == std::tolower(b); })) {
            XLOG_WARN(clipboard_formats_log, "skipping a non-file address in a file list: {}", line);
            continue;
        }
        line.remove_prefix(scheme.size());
        // Only this machine's files: no host, or "localhost".
        const auto slash = line.find('/');
        if (slash == std::string_view::npos || (slash != 0 && line.substr(0, slash) != "localhost")) {
            XLOG_WARN(clipboard_formats_log, "skipping a file address of another host: {}", line);
            continue;
        }
        // The slash stays, so the path is absolute.
        line.remove_prefix(slash);
        const std::optional<std::string> decoded = xstd::percent_decode_checked(line);
        // Decoding comes after splitting off the host, so an encoded slash can not shift that
        // boundary. A decoded NUL is refused because system calls would take the path as ending
        // there.
        if (!decoded || decoded->find('\0') != std::string::npos) {
            XLOG_ERROR(clipboard_formats_log, "unable to read file name of dragged file");
            continue;
        }
        paths.emplace_back(*decoded);
    }
    return paths;
}

// Each decoder delivers RGBA with the top row first, which `encode_png` needs. Dimensions read
// from the header are held against the pixel limit before full decoding. Svg and Ico end in the
// error at the bottom.
xstd::Result<Bytes> convert_to_png(const rizu::Image& image)
{
    const auto& bytes = image.bytes;
    switch (image.format) {
    case rizu::ImageFormat::Png:
    case rizu::ImageFormat::Jpeg:
    case rizu::ImageFormat::Gif:
    case rizu::ImageFormat::Bmp: {
        // stb_image takes the length as an `int`; a larger size would be cut by the cast below.
        if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return xstd::errf("decoding {} image: {} bytes are too many", format_name(image.format), bytes.size());
        int w = 0, h = 0, channels = 0;
        // The header's size is checked before anything is allocated for it.
        if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) != 0) {
            if (auto refused = rizu::pixel_limit_error("converting an image", static_cast<std::uint64_t>(w),
                                                       static_cast<std::uint64_t>(h));
                !refused.empty())
                return xstd::err(refused);
        }
        // The 4 asks for RGBA whatever the file holds, while `channels` receives the file's own
        // count. Of an animated GIF this call decodes the first frame only.
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4), stbi_image_free);
        if (!pixels)
            return xstd::errf("decoding {} image: {}", format_name(image.format), stbi_failure_reason());
        return encode_png(pixels.get(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    }
    case rizu::ImageFormat::Webp: {
        const auto& webp = webp_calls();
        if (!webp)
            return xstd::err(xstd::Error(webp.error()).context("decoding Webp image failed"));
        int w = 0, h = 0;
        if (!webp->get_info(bytes.data(), bytes.size(), &w, &h))
            return xstd::err("decoding Webp image failed");
        if (auto refused = rizu::pixel_limit_error("converting a Webp image", static_cast<std::uint64_t>(w),
                                                   static_cast<std::uint64_t>(h));
            !refused.empty())
            return xstd::err(refused);
        // Decoding writes `w` and `h` again, and these values describe the buffer passed on. A
        // null result is not freed.
        std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(webp->decode_rgba(bytes.data(), bytes.size(), &w, &h),
                                                              webp->free);
        if (!pixels)
            return xstd::err("decoding Webp image failed");
        return encode_png(pixels.get(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    }
    case rizu::ImageFormat::Tiff: return tiff_to_png(bytes);
    default: return xstd::errf("{} images can not be converted to PNG", format_name(image.format));
    }
}

} // namespace rizu_linux::clipboard
