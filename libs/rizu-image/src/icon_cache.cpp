/*
 * Keeps rasterized SVG pixels in a folder so that the same drawing at the same size need not be
 * rendered twice. A request is hashed into a key, the key gives the file name, and the entry found
 * there is checked against its header. When that yields nothing, the SVG is rendered, stored, and
 * the folder pruned to its bound. Trouble with reading or storing an entry costs a render and a
 * debug line at most; the caller sees only a failed render as an error.
 */
#include <rizu-image/icon_cache.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>


#include <fmt/format.h>
#include <openssl/evp.h>
#include <xfile/regular_file.hpp>
#include <xlog/log.hpp>

#include <rizu-image/render_image.hpp>

#include "pixel_limits.hpp"

namespace rizu_image {

// Named apart: the library's sources compile together.
namespace {
namespace icon_files {

constexpr const char* cache_target = "rizu::icon_cache";

// Raised whenever what a file holds, or how the pixels are rendered, changes:
// it is part of the name and the header, so older files are never read.
constexpr std::uint32_t format_version = 1;
constexpr std::array<char, 8> magic{'R', 'Z', 'I', 'C', 'O', 'N', '\r', '\n'};

using Digest = std::array<std::uint8_t, 32>;

struct Header {
    std::array<char, 8> magic;
    std::uint32_t version;
    std::uint32_t channels;
    std::uint32_t width;
    std::uint32_t height;
    // What the name was made from, so a file under another's name is foreign.
    Digest key;
    // Hash of the pixels alone; it catches damage that leaves the file's size and header intact.
    Digest payload;
};
// 8 + 4 * 4 + 2 * 32 = 88, so there is no padding. The struct is copied to and from the file as
// raw bytes, and the pixels start right behind it.
static_assert(sizeof(Header) == 88);

// Owns one OpenSSL digest context; copying is deleted because two owners would free it twice.
// Calls to add can be chained, and finish comes once, at the end: OpenSSL takes no more data after
// the final step.
class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(m_ctx); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    Sha256& add(std::span<const std::uint8_t> bytes)
    {
        EVP_DigestUpdate(m_ctx, bytes.data(), bytes.size());
        return *this;
    }
    Sha256& add(std::uint32_t value)
    {
        // The byte order is spelled out, so a number hashes alike on every machine: 258 goes in as
        // 02 01 00 00.
        std::array<std::uint8_t, 4> le{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        return add(le);
    }
    Digest finish()
    {
        Digest out{};
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_ctx, out.data(), &size);
        return out;
    }

private:
    EVP_MD_CTX* m_ctx;
};

// The four numbers take four bytes each and come before the SVG, whose length varies, so two
// different requests never feed the hash the same bytes.
Digest key_of(std::span<const std::uint8_t> svg, std::uint32_t width, std::uint32_t height,
              IconCache::Channels channels)
{
    return Sha256()
        .add(format_version)
        .add(static_cast<std::uint32_t>(channels))
        .add(width)
        .add(height)
        .add(svg)
        .finish();
}

std::string file_name(const Digest& key)
{
    std::string name;
    // Two hex digits per byte and five for the ending: 32 * 2 + 5 = 69 characters.
    name.reserve(key.size() * 2 + 5);
    for (std::uint8_t byte : key)
        fmt::format_to(std::back_inserter(name), "{:02x}", byte);
    return name + ".icon";
}

std::uint64_t payload_size(std::uint32_t width, std::uint32_t height, IconCache::Channels channels)
{
    // The value of Channels doubles as bytes per pixel. Widening comes first, since 65536 x 65536
    // would wrap to 0 in 32 bits.
    return std::uint64_t{width} * height * static_cast<std::uint32_t>(channels);
}

// The stored pixels, or nothing when the file is missing or not exactly what
// `key` names: no more than an entry of this size is read.
std::optional<std::vector<std::uint8_t>> read_entry(const std::filesystem::path& path, const Digest& key,
                                                    std::uint32_t width, std::uint32_t height,
                                                    IconCache::Channels channels)
{
    const std::uint64_t payload = payload_size(width, height, channels);
    auto bytes = xfile::read_regular_file(path, sizeof(Header) + payload);
    if (!bytes) {
        // A missing file is the ordinary first request and goes unlogged.
        if (std::error_code ec; std::filesystem::exists(path, ec))
            XLOG_DEBUG(cache_target, "rendering it again: {}", bytes.error().to_string());
        return std::nullopt;
    }
    // A file that is too short passes the read limit above, so the size has to be settled before
    // the header is copied out.
    if (bytes->size() != sizeof(Header) + payload) {
        XLOG_DEBUG(cache_target, "{} is not a {}x{} icon: rendering it again", path.string(), width, height);
        return std::nullopt;
    }
    Header header{};
    std::memcpy(&header, bytes->data(), sizeof header);
    if (header.magic != magic || header.version != format_version ||
        header.channels != static_cast<std::uint32_t>(channels) || header.width != width || header.height != height ||
        header.key != key) {
        XLOG_DEBUG(cache_target, "{} is foreign: rendering it again", path.string());
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels(bytes->begin() + sizeof(Header), bytes->end());
    if (Sha256().add(pixels).finish() != header.payload) {
        XLOG_DEBUG(cache_target, "{} is corrupt: rendering it again", path.string());
        return std::nullopt;
    }
    return pixels;
}

// Removes the oldest files until the folder holds at most `max_bytes`; `kept` stays.
void prune(const std::filesystem::path& dir, std::uint64_t max_bytes, const std::filesystem::path& kept)
{
    struct Entry {
        std::filesystem::file_time_type time;
        std::uint64_t size;
        std::filesystem::path path;
    };
    // Any regular file in the folder is a candidate, whatever its name, so the folder must belong
    // to this cache alone.
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::error_code ec;
    // The error_code overloads keep an unreadable folder from throwing; a failed step just ends
    // the walk.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec))
            continue;
        std::uint64_t size = it->file_size(entry_ec);
        auto time = it->last_write_time(entry_ec);
        if (entry_ec)
            continue;
        total += size;
        // The kept file counts toward the total but is not offered for removal, even if its
        // timestamp ties with older ones.
        if (it->path() != kept)
            entries.push_back({time, size, it->path()});
    }
    if (total <= max_bytes)
        return;
    std::ranges::sort(entries, {}, &Entry::time);
    for (const Entry& entry : entries) {
        if (total <= max_bytes)
            break;
        // A file that someone else removed first makes remove return false, yet its space is free,
        // so its size comes off too. One that is still there keeps its size in the total, and the
        // next oldest goes instead.
        if (std::filesystem::remove(entry.path, ec) || !std::filesystem::exists(entry.path, ec))
            total -= entry.size;
    }
}

// Writes the entry beside its place and renames it there, so a reader never
// sees half a file. Not synced: a lost icon is drawn again.
xstd::Result<void> store(const std::filesystem::path& dir, const std::string& name, const Header& header,
                         std::span<const std::uint8_t> pixels)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return xstd::errf("cannot make {}: {}", dir.string(), ec.message());
    std::vector<std::uint8_t> bytes(sizeof header + pixels.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    std::ranges::copy(pixels, bytes.begin() + sizeof header);
    return xfile::replace_file(dir / name, bytes, 0644, false);
}

xstd::Result<std::vector<std::uint8_t>> render_pixels(std::span<const std::uint8_t> svg, std::uint32_t width,
                                                      std::uint32_t height, IconCache::Channels channels)
{
    Pixmap pixmap = XSTD_TRY(render_svg_at_size(svg, width, height));
    // The stored header and the size check in read_entry both rely on the exact dimensions asked
    // for.
    if (pixmap.width != width || pixmap.height != height)
        return xstd::errf("svg: asked for {}x{}, the renderer gave {}x{}", width, height, pixmap.width, pixmap.height);
    if (channels == IconCache::Channels::Rgba)
        return std::move(pixmap.rgba);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * height);
    // Alpha is the last of four bytes: pixel 2 takes its value from byte 2 * 4 + 3 = 11.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = pixmap.rgba[i * 4 + 3];
    return alpha;
}

} // namespace icon_files
} // namespace

std::filesystem::path IconCache::file_for(std::span<const std::uint8_t> svg, std::uint32_t width,
                                          std::uint32_t height, Channels channels) const
{
    using namespace icon_files;
    // An empty folder path means nothing is cached. Otherwise the result is the name render would
    // use, whether or not such a file exists.
    if (m_dir.empty())
        return {};
    return m_dir / file_name(key_of(svg, width, height, channels));
}

xstd::Result<std::vector<std::uint8_t>> IconCache::render(std::span<const std::uint8_t> svg, std::uint32_t width,
                                                          std::uint32_t height, Channels channels) const
{
    using namespace icon_files;
    // Sizes the renderer refuses get its error, never a file; a raster over
    // half the bound is not worth keeping.
    const std::uint64_t payload = payload_size(width, height, channels);
    // With a bound of 1 MiB, a 512 x 256 RGBA raster is 524288 bytes, exactly half, and is still
    // kept; one more row is not.
    if (m_dir.empty() || width == 0 || height == 0 || !codecs::pixel_limit_error("svg", width, height).empty() ||
        payload > m_max_bytes / 2)
        return render_pixels(svg, width, height, channels);
    const Digest key = key_of(svg, width, height, channels);
    const std::string name = file_name(key);
    if (auto cached = read_entry(m_dir / name, key, width, height, channels))
        return std::move(*cached);
    std::vector<std::uint8_t> pixels = XSTD_TRY(render_pixels(svg, width, height, channels));
    Header header{magic, format_version, static_cast<std::uint32_t>(channels), width, height, key,
                  Sha256().add(pixels).finish()};
    // The pixels are already in hand, so a failed write only means rendering again next time.
    // Nothing was added, so there is nothing to prune.
    if (auto stored = store(m_dir, name, header, pixels); !stored) {
        XLOG_DEBUG(cache_target, "icon not kept: {}", stored.error().to_string());
        return pixels;
    }
    prune(m_dir, m_max_bytes, m_dir / name);
    return pixels;
}

} // namespace rizu_image
