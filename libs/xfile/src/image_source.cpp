#include "xfile/image_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "xlog/log.hpp"
#include "xstd/encoding.hpp"

namespace xfile {

namespace {

struct Signature {
    std::string_view name;
    std::size_t offset;
    std::string_view magic;
};

using namespace std::string_view_literals;

// Checked in order; the names only reach error texts.
constexpr Signature signatures[] = {
    {"Png", 0, "\x89PNG\r\n\x1a\n"sv},
    {"Jpeg", 0, "\xff\xd8\xff"sv},
    {"Gif", 0, "GIF87a"sv},
    {"Gif", 0, "GIF89a"sv},
    {"Tiff", 0, "II*\0"sv},
    {"Tiff", 0, "MM\0*"sv},
    {"Bmp", 0, "BM"sv},
    {"Ico", 0, "\0\0\1\0"sv},
    {"Hdr", 0, "#?RADIANCE"sv},
    {"OpenExr", 0, "\x76\x2f\x31\x01"sv},
    {"Farbfeld", 0, "farbfeld"sv},
    {"Qoi", 0, "qoif"sv},
    {"Dds", 0, "DDS "sv},
    {"Avif", 4, "ftypavif"sv},
};

bool matches(std::span<const std::uint8_t> bytes, const Signature& s)
{
    if (bytes.size() < s.offset + s.magic.size())
        return false;
    return std::memcmp(bytes.data() + s.offset, s.magic.data(), s.magic.size()) == 0;
}

std::optional<rizu::ImageFormat> accepted_format(std::string_view name)
{
    if (name == "Png")
        return rizu::ImageFormat::Png;
    if (name == "Jpeg")
        return rizu::ImageFormat::Jpeg;
    if (name == "Gif")
        return rizu::ImageFormat::Gif;
    if (name == "WebP")
        return rizu::ImageFormat::Webp;
    if (name == "Tiff")
        return rizu::ImageFormat::Tiff;
    if (name == "Bmp")
        return rizu::ImageFormat::Bmp;
    return std::nullopt;
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Reads into `out` until it is full or the file ends; the count read, or -1.
ssize_t read_fully(int fd, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Enough for every signature above.
constexpr std::size_t head_bytes = 16;

} // namespace

xstd::Result<std::shared_ptr<const rizu::Image>> read_image_file(const std::filesystem::path& path,
                                                                 std::uint64_t max_bytes)
{
    const std::string& name = path.native();
    // The type is checked before opening, so no device is ever opened; the
    // open does not block either, should a pipe take the file's place meanwhile.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return xstd::errf("cannot read {}: not a regular file", name);
    OpenFile file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0)
        return xstd::errf("cannot read {}: {}", name, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        return xstd::errf("cannot read {}: {}", name, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return xstd::errf("cannot read {}: not a regular file", name);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_bytes)
        return xstd::errf("cannot read {}: larger than {} bytes", name, max_bytes);

    // The format is told from the first bytes before the rest is read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, head_bytes)));
    ssize_t got = read_fully(file.fd(), bytes);
    if (got < 0)
        return xstd::errf("cannot read {}: {}", name, std::strerror(errno));
    bytes.resize(static_cast<std::size_t>(got));
    auto guessed = XSTD_TRY(guess_image_format(bytes));
    auto format = accepted_format(guessed);
    if (!format)
        return xstd::errf("image format unsupported: {}", guessed);

    // One byte past the measured size tells a file that grew meanwhile.
    const std::size_t head = bytes.size();
    bytes.resize(static_cast<std::size_t>(size) + 1);
    got = read_fully(file.fd(), std::span(bytes).subspan(head));
    if (got < 0)
        return xstd::errf("cannot read {}: {}", name, std::strerror(errno));
    bytes.resize(head + static_cast<std::size_t>(got));
    if (bytes.size() > size)
        return xstd::errf("cannot read {}: it changed while it was read", name);
    return rizu::Image::from_bytes(*format, std::move(bytes));
}

xstd::Result<std::string_view> guess_image_format(std::span<const std::uint8_t> bytes)
{
    for (const auto& s : signatures) {
        if (matches(bytes, s))
            return s.name;
    }
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return "WebP"sv;
    // Netpbm: "P1" to "P7" followed by white space.
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
        (bytes[2] == ' ' || bytes[2] == '\n' || bytes[2] == '\r' || bytes[2] == '\t'))
        return "Pnm"sv;
    return xstd::err("The image format could not be determined");
}

std::optional<std::string> file_address_path(std::string_view address)
{
    constexpr std::string_view scheme = "file://";
    if (!address.starts_with(scheme))
        return std::nullopt;
    // Attachment addresses are written with every byte but "/", ":" and the
    // unreserved ones escaped. The decoded path may hold anything, a NUL or
    // ".." included: callers check it against the folder.
    return xstd::percent_decode(address.substr(scheme.size()));
}

xstd::Result<rizu::ImageSource> read_image_source(std::string_view address)
{
    XLOG_DEBUG("xfile::image::read_image_source", "url={}", address);
    std::optional<std::string> file = file_address_path(address);
    if (!file)
        return rizu::ImageSource::from_text(address);

    auto image = XSTD_TRY(read_image_file(*file, max_image_file_bytes));
    return rizu::ImageSource(std::move(image));
}

rizu::ImageSource empty_image_source()
{
    static const std::vector<std::uint8_t> bytes = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, // signature
        0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R',     // chunk length and type
        0x00, 0x00, 0x00, 0x00,                         // width
        0x00, 0x00, 0x00, 0x00,                         // height
        0x08, 0x02, 0x00, 0x00, 0x00,                   // depth, RGB, compression, filter, interlace
    };
    return rizu::ImageSource(rizu::Image::from_bytes(rizu::ImageFormat::Png, bytes));
}

} // namespace xfile
