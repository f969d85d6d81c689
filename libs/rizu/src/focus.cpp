#include <rizu/focus.hpp>

#include <utility>

#include <xstd/panic.hpp>

namespace rizu {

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
