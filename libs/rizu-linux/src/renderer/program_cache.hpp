#pragma once

// Linked GL programs kept on disk between starts, in the driver's own binary
// form. Loading one skips the shader compiler, whose first use builds
// several megabytes of state that then stay for the life of the process.
// Every file is checked before the driver sees it, and the driver checks it
// again: anything damaged, stale or from another driver is not used and the
// program is compiled as if nothing were stored.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.hpp"

namespace rizu_linux {

struct ProgramBinary {
    // The driver's name for the form of `bytes` (a GLenum).
    std::uint32_t format = 0;
    std::vector<std::byte> bytes;
};

class ProgramCache {
public:
    // Binaries larger than this are neither stored nor read.
    static constexpr std::size_t max_binary_bytes = 16u << 20;

    // `dir` is made when the first binary is stored.
    explicit ProgramCache(std::filesystem::path dir) : m_dir(std::move(dir)) {}

    // `driver` names the GL implementation (vendor, renderer, version): a
    // binary is only ever offered to the driver that made it.
    static std::string key(std::string_view driver, std::string_view vertex, std::string_view fragment);

    // None when nothing is stored for `key` or the file fails a check.
    std::optional<ProgramBinary> load(std::string_view key) const;
    // Written whole to a temporary file and renamed, so a reader never sees
    // half a file, also from another process.
    xstd::Result<void> store(std::string_view key, const ProgramBinary& binary) const;

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path path_of(std::string_view key) const;

private:
    std::filesystem::path m_dir;
};

} // namespace rizu_linux
