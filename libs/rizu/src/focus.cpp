#include <rizu/focus.hpp>

#include <utility>

#include <xstd/panic.hpp>

namespace rizu {

FocusTable::Slot* FocusTable::find(FocusId id)
{
    if (id.index == 0 || id.index >= m_slots.size() || m_slots[id.index].version != id.version)
        return nullptr;
    return &m_slots[id.index];
}

FocusId FocusTable::insert()
{
    std::unique_lock lock(m_lock);
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    auto& slot = m_slots[index];
    slot.version += 1;
    slot.count.store(1, std::memory_order_relaxed);
    return {index, slot.version};
}

void FocusTable::increment(FocusId id)
{
    std::shared_lock lock(m_lock);
    if (auto* slot = find(id))
        slot->count.fetch_add(1, std::memory_order_relaxed);
}

bool FocusTable::try_increment(FocusId id)
{
    std::shared_lock lock(m_lock);
    auto* slot = find(id);
    if (!slot)
        return false;
    auto count = slot->count.load(std::memory_order_relaxed);
    while (count != 0) {
        if (slot->count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void FocusTable::decrement(FocusId id)
{
    {
        std::shared_lock lock(m_lock);
        auto* slot = find(id);
        if (!slot || slot->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
    }
    std::unique_lock lock(m_lock);
    m_released.push_back(id);
    m_has_released.store(true, std::memory_order_release);
}

std::vector<FocusId> FocusTable::take_released()
{
    if (!m_has_released.load(std::memory_order_acquire))
        return {};
    std::unique_lock lock(m_lock);
    m_has_released.store(false, std::memory_order_relaxed);
    auto released = std::exchange(m_released, {});
    for (FocusId id : released) {
        if (auto* slot = find(id)) {
            slot->version += 1;
            m_free.push_back(id.index);
        }
    }
    return released;
}

FocusHandle::FocusHandle(std::shared_ptr<FocusTable> table) : m_id(table->insert()), m_table(table) {}

std::optional<FocusHandle> FocusHandle::for_id(FocusId id, const std::shared_ptr<FocusTable>& table)
{
    if (!table->try_increment(id))
        return std::nullopt;
    return FocusHandle(id, table);
}

FocusHandle::FocusHandle(const FocusHandle& other) : m_id(other.m_id), m_table(other.m_table)
{
    if (auto table = m_table.lock())
        table->increment(m_id);
}

FocusHandle::FocusHandle(FocusHandle&& other) noexcept
    : m_id(other.m_id), m_table(std::move(other.m_table))
{
}

FocusHandle& FocusHandle::operator=(FocusHandle other) noexcept
{
    std::swap(m_id, other.m_id);
    std::swap(m_table, other.m_table);
    return *this;
}

FocusHandle::~FocusHandle()
{
    if (auto table = m_table.lock())
        table->decrement(m_id);
}

} // namespace rizu
