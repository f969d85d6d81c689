/*
 * Reads, copies and replaces files through POSIX descriptors, with a byte limit on reading and
 * copying. A RegularFile owns its descriptor; -1 marks a path that opened but is no regular file,
 * and reading it fails. Both the reading and the copying function go through open_within, which
 * refuses by measured size, and then count the bytes that really arrive. replace_file stands
 * apart: it fills a temporary file beside the target and renames it over. Failures come back as
 * values carrying errno's text, so errno is saved wherever a cleanup call could change it first.
 */
#include "xfile/regular_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace xfile {

RegularFile::RegularFile(int fd, std::uint64_t size, std::filesystem::path path)
    : m_fd(fd), m_size(size), m_path(std::move(path))
{
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_path(std::move(other.m_path))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Moving an object onto itself would close the descriptor and then keep its number, to be
    // closed again later.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_path = std::move(other.m_path);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

xstd::Result<RegularFile> RegularFile::open(const std::filesystem::path& path)
{
    // O_NONBLOCK: a FIFO without a writer would otherwise hold the open for
    // good. It changes nothing for regular files.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return xstd::errf("cannot open {}: {}", path.string(), std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return xstd::errf("cannot open {}: {}", path.string(), std::strerror(error));
    }
    // A folder, pipe or device is not an error yet: the caller gets an object of size 0 without a
    // descriptor, and read refuses it.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return RegularFile(-1, 0, path);
    }
    return RegularFile(fd, static_cast<std::uint64_t>(st.st_size), path);
}

// One ::read may give fewer bytes than asked for, so the loop goes on until the buffer is full or
// the file ends. A count below the buffer's size therefore means the end was met, and 0 for a
// non-empty buffer means nothing was left.
xstd::Result<std::size_t> RegularFile::read(std::span<std::uint8_t> into)
{
    if (m_fd < 0)
        return xstd::errf("{} is not a regular file", m_path.string());
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(m_fd, into.data() + filled, into.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return xstd::errf("cannot read {}: {}", m_path.string(), std::strerror(errno));
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

namespace {

// Refuses by the size measured at opening, before a byte is read; a file of exactly max_bytes
// passes. The readers still count for themselves, as that size can be out of date.
xstd::Result<RegularFile> open_within(const std::filesystem::path& path, std::uint64_t max_bytes)
{
    auto file = RegularFile::open(path);
    if (!file)
        return file;
    if (!file->is_regular())
        return xstd::errf("{} is not a regular file", path.string());
    if (file->size() > max_bytes)
        return xstd::errf("{} is larger than {} bytes", path.string(), max_bytes);
    return file;
}

// A write may take only part of the bytes, so pointer and size move on together. Callers build
// their message from errno right after a false result; nothing that may change it belongs in
// between.
bool write_all(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

xstd::Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes)
{
    auto file = open_within(path, max_bytes);
    if (!file)
        return std::unexpected(std::move(file.error()));
    // One byte past the limit tells a file that grew since it was opened.
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 64 * 1024> chunk{};
    for (;;) {
        auto got = file->read(chunk);
        if (!got)
            return std::unexpected(std::move(got.error()));
        if (*got == 0)
            break;
        // bytes.size() never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 10
        // and 8 bytes held, a chunk of 3 is refused because 3 > 2.
        if (*got > max_bytes - bytes.size())
            return xstd::errf("{} is larger than {} bytes", path.string(), max_bytes);
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    return bytes;
}

xstd::Result<void> copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                     std::uint64_t max_bytes)
{
    auto file = open_within(from, max_bytes);
    if (!file)
        return std::unexpected(std::move(file.error()));
    // Opened only after the source has passed, so a refused source neither creates nor empties the
    // destination.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (out < 0)
        return xstd::errf("cannot create {}: {}", to.string(), std::strerror(errno));
    auto fail = [&](xstd::Error error) -> xstd::Result<void> {
        ::close(out);
        ::unlink(to.c_str());
        return std::unexpected(std::move(error));
    };
    std::uint64_t copied = 0;
    std::array<std::uint8_t, 64 * 1024> chunk{};
    for (;;) {
        auto got = file->read(chunk);
        if (!got)
            return fail(std::move(got.error()));
        if (*got == 0)
            break;
        if (*got > max_bytes - copied)
            return fail(xstd::Error::format("{} is larger than {} bytes", from.string(), max_bytes));
        if (!write_all(out, chunk.data(), *got))
            return fail(xstd::Error::format("cannot write {}: {}", to.string(), std::strerror(errno)));
        copied += *got;
    }
    // Some file systems report a failed write only at close. fail cannot be used here, as it would
    // close the descriptor a second time.
    if (::close(out) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return xstd::errf("cannot write {}: {}", to.string(), std::strerror(error));
    }
    return {};
}

xstd::Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                unsigned mode, bool durable)
{
    // The temporary file shares the target's folder, and so its file system, which rename needs.
    // mkstemp writes the chosen name over the X's, so temp then holds the real name.
    std::string temp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return xstd::errf("cannot create a file beside {}: {}", path.string(), std::strerror(errno));
    auto fail = [&](std::string_view what) -> xstd::Result<void> {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return xstd::errf("cannot {} {}: {}", what, path.string(), std::strerror(error));
    };
    // mkstemp makes the file private.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        return fail("set the mode of");
    if (!write_all(fd, bytes.data(), bytes.size()))
        return fail("write");
    // Synced before the rename, so that the name does not come to stand for content that has yet
    // to reach the disk.
    if (durable && ::fsync(fd) != 0)
        return fail("sync");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return xstd::errf("cannot write {}: {}", path.string(), std::strerror(error));
    }
    // rename swaps the file in one step: whoever opens the path gets the old content or the new,
    // never a part.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return xstd::errf("cannot replace {}: {}", path.string(), std::strerror(error));
    }
    return {};
}

} // namespace xfile
