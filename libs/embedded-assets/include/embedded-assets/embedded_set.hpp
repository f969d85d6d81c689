#pragma once

// A set of files compiled into the program: one read-only blob and an index
// of (path, offset, size) sorted by path in byte order. Lookups are binary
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

struct EmbeddedEntry {
    std::string_view path;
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
    EmbeddedSet(std::span<const EmbeddedEntry> entries, const std::uint8_t* blob) : m_entries(entries), m_blob(blob) {}

    // queries
    std::size_t size() const { return m_entries.size(); }
    EmbeddedFile operator[](std::size_t i) const
    {
        const EmbeddedEntry& e = m_entries[i];
        return {e.path, {m_blob + e.offset, e.size}};
    }
    // The file stored under exactly `path`.
    std::optional<std::span<const std::uint8_t>> find(std::string_view path) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), path,
                                   [](const EmbeddedEntry& e, std::string_view p) { return e.path < p; });
        if (it == m_entries.end() || it->path != path)
            return std::nullopt;
        return std::span<const std::uint8_t>(m_blob + it->offset, it->size);
    }
    // The indices of the paths that begin with `prefix`: sorted paths keep
    // them together.
    std::pair<std::size_t, std::size_t> prefix_range(std::string_view prefix) const
    {
        auto first = std::lower_bound(m_entries.begin(), m_entries.end(), prefix,
                                      [](const EmbeddedEntry& e, std::string_view p) { return e.path < p; });
        auto last = std::partition_point(first, m_entries.end(),
                                         [&](const EmbeddedEntry& e) { return e.path.starts_with(prefix); });
        return {static_cast<std::size_t>(first - m_entries.begin()), static_cast<std::size_t>(last - m_entries.begin())};
    }

private:
    std::span<const EmbeddedEntry> m_entries;
    const std::uint8_t* m_blob = nullptr;
};

} // namespace embedded_assets
