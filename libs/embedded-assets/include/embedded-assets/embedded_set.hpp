#pragma once

// A set of files compiled into the program: one read-only blob, the paths'
// text and an index of (path, offset, size) sorted by path in byte order. Lookups are binary
// searches; the bytes handed out are borrowed from the program's read-only
// data and live as long as the process. Sets are made by the build step of
// cmake/EmbedAssets.cmake.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string_view>

namespace embedded_assets {

// An entry's path is `path_size` bytes at `path_offset` of the set's path
// text, its file `size` bytes at `offset` of the blob. Offsets, not pointers:
// a table of pointers takes a relocation per entry at start, which writes and
// so keeps resident every page of the table.
struct EmbeddedEntry {
    std::uint32_t path_offset = 0;
    std::uint32_t path_size = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct EmbeddedFile {
    std::string_view path;
    std::span<const std::uint8_t> bytes;
};

class EmbeddedSet {
public:
    constexpr EmbeddedSet() = default;
    EmbeddedSet(std::span<const EmbeddedEntry> entries, const char* paths, const std::uint8_t* blob)
        : m_entries(entries), m_paths(paths), m_blob(blob)
    {
    }

    // queries
    std::size_t size() const { return m_entries.size(); }
    EmbeddedFile operator[](std::size_t i) const
    {
        const EmbeddedEntry& e = m_entries[i];
        return {path_of(e), {m_blob + e.offset, e.size}};
    }
    // The file stored under exactly `path`.
    std::optional<std::span<const std::uint8_t>> find(std::string_view path) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), path,
                                   [this](const EmbeddedEntry& e, std::string_view p) { return path_of(e) < p; });
        if (it == m_entries.end() || path_of(*it) != path)
            return std::nullopt;
        return std::span<const std::uint8_t>(m_blob + it->offset, it->size);
    }
    // The indices of the paths that begin with `prefix`: sorted paths keep
    // them together.
    std::pair<std::size_t, std::size_t> prefix_range(std::string_view prefix) const
    {
        auto first = std::lower_bound(m_entries.begin(), m_entries.end(), prefix,
                                      [this](const EmbeddedEntry& e, std::string_view p) { return path_of(e) < p; });
        auto last = std::partition_point(first, m_entries.end(),
                                         [&](const EmbeddedEntry& e) { return path_of(e).starts_with(prefix); });
        return {static_cast<std::size_t>(first - m_entries.begin()), static_cast<std::size_t>(last - m_entries.begin())};
    }

private:
    std::string_view path_of(const EmbeddedEntry& e) const { return {m_paths + e.path_offset, e.path_size}; }

    std::span<const EmbeddedEntry> m_entries;
    const char* m_paths = nullptr;
    const std::uint8_t* m_blob = nullptr;
};

} // namespace embedded_assets
