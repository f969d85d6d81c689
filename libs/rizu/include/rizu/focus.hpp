#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include <rizu/counted_slots.hpp>

namespace rizu {

// The generational key of a focusable element.
struct FocusId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;
    constexpr bool operator==(const FocusId&) const = default;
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
    std::vector<FocusId> take_released() { return m_slots.take_released(); }

private:
    CountedSlots<FocusId> m_slots;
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

private:
    FocusHandle(FocusId id, std::weak_ptr<FocusTable> table) : m_id(id), m_table(std::move(table)) {}

    FocusId m_id;
    std::weak_ptr<FocusTable> m_table;
};

} // namespace rizu
