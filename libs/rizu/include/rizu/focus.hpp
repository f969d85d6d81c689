#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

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
    FocusTable() { m_slots.emplace_back(); }

    FocusId insert();
    void increment(FocusId id);
    void decrement(FocusId id);
    // Count + 1 unless the entry is gone or its count is zero.
    bool try_increment(FocusId id);
    // Frees the entries whose count is zero and returns their ids.
    std::vector<FocusId> take_released();

private:
    struct Slot {
        std::atomic<std::uint64_t> count{0};
        std::uint32_t version = 0;
    };
    Slot* find(FocusId id);

    std::shared_mutex m_lock;
    std::deque<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::vector<FocusId> m_released;
    std::atomic<bool> m_has_released{false};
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
