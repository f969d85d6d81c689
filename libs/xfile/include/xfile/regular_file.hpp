#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "xstd/error.hpp"

// Reading files that the user or another program names: a chosen attachment,
// the settings file. Such a path may name a FIFO, a device or a folder, and
// opening a FIFO for reading waits for a writer that may never come. Every open
// here returns at once; only regular files are read. Reads block as any file
// read does: call them off the main thread. Move-only; closes on destruction.
namespace xfile {

class RegularFile {
public:
    // Opens `path` without waiting; an error when it cannot be opened. A path
    // that names anything but a regular file opens as a file whose
    // `is_regular()` is false, which reads nothing.
    static xstd::Result<RegularFile> open(const std::filesystem::path& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool is_regular() const { return m_fd >= 0; }
    // The size when opened; 0 when not regular.
    std::uint64_t size() const { return m_size; }

    // Fills `into` from the current position, stopping early only at the end
    // of the file; the number of bytes read.
    xstd::Result<std::size_t> read(std::span<std::uint8_t> into);

private:
    RegularFile(int fd, std::uint64_t size, std::filesystem::path path);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::filesystem::path m_path;
};

// The whole content of a regular file of at most `max_bytes`. Errors name the
// path: it cannot be opened or read, it is not a regular file, or it is (or
// grew) larger than `max_bytes`.
xstd::Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Copies a regular file of at most `max_bytes` to `to`, replacing it. Nothing
// is left at `to` when the copy fails.
xstd::Result<void> copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                     std::uint64_t max_bytes);

// Replaces `path` with `bytes`: written beside it under a unique name with
// `mode`, then renamed into place, so a reader (or a kill) never sees half a
// file. `durable` waits for the bytes to reach the disk before the rename.
xstd::Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                unsigned mode, bool durable);

} // namespace xfile
