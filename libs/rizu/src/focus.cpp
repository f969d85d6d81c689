/*
 * Counts handles to focus ids and keeps tab settings for each id. A FocusHandle caches the
 * settings and writes changes through to the table, which it holds weakly, so handles may outlive
 * it. take_released drops the settings of ids whose handles are gone.
 */
#include <rizu/focus.hpp>

#include <utility>

#include <fmt/format.h>

#include <xstd/panic.hpp>

namespace rizu {

std::vector<FocusId> FocusTable::take_released()
{
    std::vector<FocusId> released = m_slots.take_released();
    if (!released.empty()) {
        std::unique_lock lock(m_settings_lock);
        for (FocusId id : released)
            m_settings.erase(key(id));
    }
    return released;
}

TabSettings FocusTable::tab_settings(FocusId id) const
{
    std::shared_lock lock(m_settings_lock);
    auto it = m_settings.find(key(id));
    return it == m_settings.end() ? TabSettings{} : it->second;
}

void FocusTable::set_tab_settings(FocusId id, TabSettings settings)
{
    // Without this check a dead id could get an entry after take_released has already passed it.
    if (!m_slots.count(id))
        return;
    std::unique_lock lock(m_settings_lock);
    m_settings[key(id)] = settings;
}

// The handle takes over the reference made by insert, so it does not increment.
FocusHandle::FocusHandle(std::shared_ptr<FocusTable> table) : m_id(table->insert()), m_table(table) {}

std::optional<FocusHandle> FocusHandle::for_id(FocusId id, const std::shared_ptr<FocusTable>& table)
{
    // Taken first, because the handle built below will give up one reference when destroyed.
    if (!table->try_increment(id))
        return std::nullopt;
    return FocusHandle(id, table, table->tab_settings(id));
}

// Other live handles of the same id keep their cached settings; a handle made by for_id reads the
// new ones.
FocusHandle& FocusHandle::set_tab_index(std::int64_t index)
{
    m_tab.tab_index = index;
    store_tab_settings();
    return *this;
}

FocusHandle& FocusHandle::set_tab_stop(bool stop)
{
    m_tab.tab_stop = stop;
    store_tab_settings();
    return *this;
}

void FocusHandle::store_tab_settings()
{
    if (auto table = m_table.lock())
        table->set_tab_settings(m_id, m_tab);
}

std::string FocusHandle::debug_form() const
{
    return fmt::format("FocusHandle(FocusId {{ index: {}, version: {} }})", m_id.index, m_id.version);
}

FocusHandle::FocusHandle(const FocusHandle& other) : m_id(other.m_id), m_table(other.m_table), m_tab(other.m_tab)
{
    if (auto table = m_table.lock())
        table->increment(m_id);
}

FocusHandle::FocusHandle(FocusHandle&& other) noexcept
    : m_id(other.m_id), m_table(std::move(other.m_table)), m_tab(other.m_tab)
{
}

// Taking the argument by value makes self-assignment harmless: the old reference leaves with
// other.
FocusHandle& FocusHandle::operator=(FocusHandle other) noexcept
{
    std::swap(m_id, other.m_id);
    std::swap(m_table, other.m_table);
    std::swap(m_tab, other.m_tab);
    return *this;
}

FocusHandle::~FocusHandle()
{
    if (auto table = m_table.lock())
        table->decrement(m_id);
}

} // namespace rizu
