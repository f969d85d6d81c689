#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include <xstd/panic.hpp>

namespace rizu {

// A generational slot table of atomic live-handle counts, shared by handles
// on any thread (entity handles, focus handles). Counts change under the read
// lock; taking and freeing slots and the list of slots whose count fell to zero
// take the write lock. Index 0 is never handed out. `Id` is a {index, version}
// key; a slot's version is odd while it is taken.
template <typename Id>
class CountedSlots {
public:
    enum class Change : std::uint8_t { Done, Missing, WasZero, ReachedZero };

    CountedSlots() { m_slots.emplace_back(); }

    // A free slot, or a new one, with a count of 1.
    Id reserve()
    {
        std::unique_lock lock(m_lock);
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() > 0xFFFFFFFE)
                xstd::panic("slot table is full");
            index = static_cast<std::uint32_t>(m_slots.size());
            m_slots.emplace_back();
        }
        Slot& slot = m_slots[index];
        slot.version += 1;
        slot.count.store(1, std::memory_order_relaxed);
        return Id{index, slot.version};
    }

    Change increment(Id id)
    {
        std::shared_lock lock(m_lock);
        Slot* slot = find(id);
        if (!slot)
            return Change::Missing;
        return slot->count.fetch_add(1, std::memory_order_relaxed) == 0 ? Change::WasZero : Change::Done;
    }

    // A count reaching zero puts the id on the released list.
    Change decrement(Id id)
    {
        {
            std::shared_lock lock(m_lock);
            Slot* slot = find(id);
            if (!slot)
                return Change::Missing;
            auto before = slot->count.fetch_sub(1, std::memory_order_acq_rel);
            if (before == 0)
                return Change::WasZero;
            if (before != 1)
                return Change::Done;
        }
        // A zero count is never revived (increments need a live handle,
        // try_increment refuses zero), so appending after the read lock is safe.
        std::unique_lock lock(m_lock);
        m_released.push_back(id);
        m_has_released.store(true, std::memory_order_release);
        return Change::ReachedZero;
    }

    // Count + 1 unless the slot is gone or its count is zero.
    bool try_increment(Id id)
    {
        std::shared_lock lock(m_lock);
        Slot* slot = find(id);
        if (!slot)
            return false;
        auto count = slot->count.load(std::memory_order_relaxed);
        while (count != 0) {
            if (slot->count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
                return true;
        }
        return false;
    }

    std::optional<std::uint64_t> count(Id id) const
    {
        std::shared_lock lock(m_lock);
        const Slot* slot = find(id);
        if (!slot)
            return std::nullopt;
        return slot->count.load(std::memory_order_acquire);
    }

    // Frees the slots whose count fell to zero, in the order they fell, and
    // returns their ids. Cheap when there are none: the effect flush asks
    // after every effect.
    std::vector<Id> take_released()
    {
        if (!m_has_released.load(std::memory_order_acquire))
            return {};
        std::unique_lock lock(m_lock);
        m_has_released.store(false, std::memory_order_relaxed);
        auto released = std::exchange(m_released, {});
        for (Id id : released) {
            Slot* slot = find(id);
            if (!slot)
                xstd::panic("released slot is already free");
            slot->version += 1;
            m_free.push_back(id.index);
        }
        return released;
    }

private:
    struct Slot {
        std::atomic<std::uint64_t> count{0};
        std::uint32_t version = 0;
    };
    const Slot* find(Id id) const
    {
        if (id.index == 0 || id.index >= m_slots.size())
            return nullptr;
        const Slot& slot = m_slots[id.index];
        return slot.version == id.version ? &slot : nullptr;
    }
    Slot* find(Id id) { return const_cast<Slot*>(std::as_const(*this).find(id)); }

    mutable std::shared_mutex m_lock;
    // A deque keeps slots in place while the table grows.
    std::deque<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::vector<Id> m_released;
    std::atomic<bool> m_has_released{false};
};

} // namespace rizu
