#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <rizu/counted_slots.hpp>

namespace rizu {

// The generational key of a focusable element.
struct FocusId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;
    constexpr bool operator==(const FocusId&) const = default;
};

// Where a focusable element sits in tab order; handles made from an id
// carry the settings last stored for it.
struct TabSettings {
    std::int64_t tab_index = 0;
    bool tab_stop = false;
};

// One per application: the live FocusHandle counts. Handles are cloned and
// dropped on any thread; the effect flush frees the entries whose count fell
// to zero.
class FocusTable {
public:
    FocusId insert() { return m_slots.reserve(); }
    void increment(FocusId id) { (void)m_slots.increment(id); }
    void decrement(FocusId id) { (void)m_slots.decrement(id); }
    // Count + 1 unless the entry is gone or its count is zero.
    bool try_increment(FocusId id) { return m_slots.try_increment(id); }
    // Frees the entries whose count fell to zero and returns their ids.
    std::vector<FocusId> take_released();

    TabSettings tab_settings(FocusId id) const;
    // Ignored for an id that is no longer live.
    void set_tab_settings(FocusId id, TabSettings settings);

private:
    static std::uint64_t key(FocusId id) { return (std::uint64_t(id.version) << 32) | id.index; }

    CountedSlots<FocusId> m_slots;
    mutable std::shared_mutex m_settings_lock;
    absl::flat_hash_map<std::uint64_t, TabSettings> m_settings;
};

// A counted handle of a focusable element.
class FocusHandle {
public:
    explicit FocusHandle(std::shared_ptr<FocusTable> table);
    // The handle of a live id; none when it is no longer live.
    static std::optional<FocusHandle> for_id(FocusId id, const std::shared_ptr<FocusTable>& table);
    FocusHandle(const FocusHandle& other);
    FocusHandle(FocusHandle&& other) noexcept;
    FocusHandle& operator=(FocusHandle other) noexcept;
    ~FocusHandle();

    FocusId id() const { return m_id; }
    std::int64_t tab_index() const { return m_tab.tab_index; }
    bool tab_stop() const { return m_tab.tab_stop; }
    // Set on this handle and on the id, so handles made from it later agree.
    FocusHandle& set_tab_index(std::int64_t index);
    FocusHandle& set_tab_stop(bool stop);
    // "FocusHandle(FocusId { index: 1, version: 1 })".
    std::string debug_form() const;

private:
    FocusHandle(FocusId id, std::weak_ptr<FocusTable> table, TabSettings tab)
        : m_id(id), m_table(std::move(table)), m_tab(tab)
    {
    }
    void store_tab_settings();

    FocusId m_id;
    std::weak_ptr<FocusTable> m_table;
    TabSettings m_tab;
};

} // namespace rizu
