#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <fmt/format.h>
#include <xstd/fx_hash.hpp>
#include <xstd/panic.hpp>

#include <rizu/type_id.hpp>

namespace rizu {

// The generational key of a window in the application's window table.
struct WindowId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;

    constexpr std::uint64_t as_u64() const
    {
        return (static_cast<std::uint64_t>(version) << 32) | index;
    }
    constexpr bool operator==(const WindowId&) const = default;
    // Index first, then version.
    constexpr auto operator<=>(const WindowId&) const = default;
};

struct WindowIdHash {
    std::size_t operator()(WindowId id) const { return xstd::fx_hash_u64(id.as_u64()); }
};

// A window's id together with the type of its root view.
struct WindowHandle {
    WindowId id;
    TypeId root_type;

    bool operator==(const WindowHandle& other) const { return id == other.id; }
};

// The table every new window takes its id from. Shared, and guarded by a
// reader-writer lock, so that ids can be validated from other threads.
class WindowIdTable {
public:
    WindowIdTable() { m_versions.push_back(0); }

    WindowId reserve()
    {
        std::unique_lock lock(m_lock);
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_versions.size() > 0xFFFFFFFE)
                xstd::panic("window id table is full");
            index = static_cast<std::uint32_t>(m_versions.size());
            m_versions.push_back(0);
        }
        return {index, ++m_versions[index]};
    }
    bool contains(WindowId id) const
    {
        std::shared_lock lock(m_lock);
        return id.index != 0 && id.index < m_versions.size() && m_versions[id.index] == id.version &&
               (id.version & 1) == 1;
    }
    void free(WindowId id)
    {
        std::unique_lock lock(m_lock);
        if (id.index == 0 || id.index >= m_versions.size() || m_versions[id.index] != id.version)
            return;
        ++m_versions[id.index];
        m_free.push_back(id.index);
    }
    void free_all()
    {
        std::unique_lock lock(m_lock);
        for (std::uint32_t index = 1; index < m_versions.size(); ++index) {
            if (m_versions[index] & 1) {
                ++m_versions[index];
                m_free.push_back(index);
            }
        }
    }

private:
    mutable std::shared_mutex m_lock;
    // Odd while taken.
    std::vector<std::uint32_t> m_versions;
    std::vector<std::uint32_t> m_free;
};

} // namespace rizu

template <>
struct fmt::formatter<rizu::WindowId> : fmt::formatter<std::uint64_t> {
    template <typename Ctx>
    auto format(rizu::WindowId id, Ctx& ctx) const
    {
        return fmt::formatter<std::uint64_t>::format(id.as_u64(), ctx);
    }
};
