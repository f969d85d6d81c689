/*
 * Keeps entity values by id and counts the strong handles to them. An AnyEntity holds one count in
 * the shared EntityCountTable and gives it up when released; the values stay in the EntityMap
 * until take_dropped collects the ids whose count has ended. While a value is leased it is moved
 * out of its slot, so reading or leasing it again panics until end_lease puts it back. Handles
 * refer to the table weakly, so they may outlive the map.
 */
#include <rizu/entity_map.hpp>

#include <cstdlib>
#include <execinfo.h>

namespace rizu {

namespace {

// Read once: handles made afterwards carry a backtrace when it is set.
bool leak_backtraces_enabled()
{
    static const bool enabled = [] {
        const char* value = std::getenv("LEAK_BACKTRACE");
        return value && *value;
    }();
    return enabled;
}

std::vector<void*> capture_unresolved_backtrace()
{
    // Holds at most 64 return addresses, without symbol names; the list is cut to the number
    // found.
    std::vector<void*> frames(64);
    int n = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    frames.resize(static_cast<std::size_t>(n));
    return frames;
}

} // namespace

// --- EntityCountTable ---

EntityCountTable::EntityCountTable() : m_record_leaks(leak_backtraces_enabled()) {}

EntityId EntityCountTable::reserve()
{
    return m_slots.reserve();
}

void EntityCountTable::increment(EntityId id)
{
    // Both failures mean that a handle was in use without a count behind it, so there is no
    // reference left to share.
    switch (m_slots.increment(id)) {
    case CountedSlots<EntityId>::Change::Missing:
        xstd::panic("detected over-release of a entity");
    case CountedSlots<EntityId>::Change::WasZero:
        xstd::panic("Detected over-release of a entity.");
    default:
        break;
    }
}

void EntityCountTable::decrement(EntityId id)
{
    switch (m_slots.decrement(id)) {
    case CountedSlots<EntityId>::Change::Missing:
        xstd::panic("detected over-release of a handle.");
    case CountedSlots<EntityId>::Change::WasZero:
        xstd::panic("Detected over-release of a entity.");
    default:
        break;
    }
}

bool EntityCountTable::try_increment(EntityId id)
{
    return m_slots.try_increment(id);
}

std::optional<std::uint64_t> EntityCountTable::count(EntityId id) const
{
    return m_slots.count(id);
}

std::vector<EntityId> EntityCountTable::take_dropped()
{
    return m_slots.take_released();
}

std::uint64_t EntityCountTable::handle_created(EntityId id)
{
    auto handle_id = m_next_handle_id.fetch_add(1, std::memory_order_relaxed);
    if (m_record_leaks) {
        // Captured before the lock is taken, to hold it for less time.
        auto frames = capture_unresolved_backtrace();
        std::lock_guard lock(m_leak_mutex);
        m_leaks[id][handle_id] = std::move(frames);
    }
    return handle_id;
}

void EntityCountTable::handle_released(EntityId id, std::uint64_t handle_id)
{
    if (!m_record_leaks)
        return;
    std::lock_guard lock(m_leak_mutex);
    m_leaks[id].erase(handle_id);
}

std::vector<std::pair<std::uint64_t, bool>> EntityCountTable::leak_record(EntityId id) const
{
    std::vector<std::pair<std::uint64_t, bool>> record;
    std::lock_guard lock(m_leak_mutex);
    if (auto it = m_leaks.find(id); it != m_leaks.end()) {
        for (const auto& [handle_id, frames] : it->second)
            record.emplace_back(handle_id, !frames.empty());
    }
    return record;
}

// --- handles ---

AnyEntity::AnyEntity(EntityId id, TypeId type, std::weak_ptr<EntityCountTable> table)
    : m_id(id), m_type(type), m_table(std::move(table))
{
    // Does not raise the count: the handle takes over a reference the caller already holds, as
    // upgrade does after try_increment.
    auto strong = m_table.lock();
    if (!strong)
        xstd::panic("entity count table was released");
    m_handle_id = strong->handle_created(m_id);
}

AnyEntity::AnyEntity(const AnyEntity& other)
    : m_id(other.m_id), m_type(other.m_type), m_table(other.m_table)
{
    // A copy made after the application went (a task dropped at quit, a
    // handle already released) is a released handle, like its source.
    auto strong = m_table.lock();
    if (!strong) {
        m_table.reset();
        return;
    }
    strong->increment(m_id);
    // A copy gets its own handle id, so its release removes just its own leak entry.
    m_handle_id = strong->handle_created(m_id);
}

// The count is unchanged; the source is left with an empty table pointer, so its destructor
// releases nothing.
AnyEntity::AnyEntity(AnyEntity&& other) noexcept
    : m_id(other.m_id), m_type(other.m_type), m_table(std::move(other.m_table)),
      m_handle_id(other.m_handle_id)
{
}

AnyEntity& AnyEntity::operator=(const AnyEntity& other)
{
    if (this != &other) {
        // The copy takes its reference before the old one is released, so assigning a handle of
        // the same entity cannot bring the count to zero in between.
        AnyEntity copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AnyEntity& AnyEntity::operator=(AnyEntity&& other) noexcept
{
    if (this != &other) {
        // Must come before the fields change, since it uses the old id and handle id.
        release();
        m_id = other.m_id;
        m_type = other.m_type;
        m_table = std::move(other.m_table);
        m_handle_id = other.m_handle_id;
    }
    return *this;
}

AnyEntity::~AnyEntity()
{
    release();
}

void AnyEntity::release()
{
    // Emptying m_table first makes a second release do nothing, as when the destructor follows a
    // release.
    auto table = std::exchange(m_table, {}).lock();
    if (!table)
        return;
    table->decrement(m_id);
    table->handle_released(m_id, m_handle_id);
}

AnyWeakEntity AnyEntity::downgrade() const
{
    return AnyWeakEntity(m_id, m_type, m_table);
}

std::optional<AnyEntity> AnyWeakEntity::upgrade() const
{
    auto table = m_table.lock();
    if (!table || !table->try_increment(m_id))
        return std::nullopt;
    // The count already holds this handle's reference.
    return AnyEntity(m_id, m_type, m_table);
}

// --- EntityMap ---

EntityMap::EntityMap() : m_counts(std::make_shared<EntityCountTable>()) {}

EntityMap::~EntityMap()
{
    // Values may hold handles of other values; drop them before the table.
    m_values.clear();
}

EntityId EntityMap::reserve()
{
    return m_counts->reserve();
}

// Adds no count, so one reference must already stand ready for the returned handle.
AnyEntity EntityMap::handle(EntityId id, TypeId type)
{
    return AnyEntity(id, type, m_counts);
}

void EntityMap::insert(EntityId id, std::unique_ptr<AnyValue> value)
{
    m_accessed.insert(id);
    if (id.index >= m_values.size())
        m_values.resize(id.index + 1);
    auto& slot = m_values[id.index];
    // Kept until the function returns, so that the old value's destructor runs when the slot is
    // already up to date.
    auto previous = std::move(slot.value);
    slot.value = std::move(value);
    slot.version = id.version;
}

// False for a leased value, whose slot is empty, and for an old id: version 1 does not match a
// slot reused at version 2.
bool EntityMap::contains(EntityId id) const
{
    return id.index < m_values.size() && m_values[id.index].value &&
           m_values[id.index].version == id.version;
}

const void* EntityMap::read_any(EntityId id, TypeId type)
{
    m_accessed.insert(id);
    if (contains(id)) {
        auto& value = *m_values[id.index].value;
        if (value.type_id() == type)
            return value.get();
    }
    // Reached for a leased value, and also for one that is gone or has another type.
    xstd::panic(fmt::format("cannot read {} while it is already being updated", type.name));
}

std::unique_ptr<AnyValue> EntityMap::take(EntityId id)
{
    if (!contains(id))
        return nullptr;
    return std::move(m_values[id.index].value);
}

// Hands out ownership so that the value can be changed while the map is used for other entities.
// Each lease must go back through end_lease, or later reads of that id panic.
EntityLease EntityMap::lease(EntityId id, TypeId type)
{
    m_accessed.insert(id);
    auto value = take(id);
    if (!value)
        xstd::panic(fmt::format("cannot lease {} while it is already being updated", type.name));
    if (value->type_id() != type)
        xstd::panic(fmt::format("cannot lease {} as {}", value->type_id().name, type.name));
    return EntityLease(id, std::move(value));
}

void EntityMap::end_lease(EntityLease& lease)
{
    if (!lease.m_value)
        xstd::panic("lease was already ended");
    insert(lease.m_id, std::move(lease.m_value));
}

// Values are returned rather than destroyed here, because destroying them may drop handles of
// other entities, whose ids then wait for a later call. Ids without a stored value are passed
// over.
std::vector<std::pair<EntityId, std::unique_ptr<AnyValue>>> EntityMap::take_dropped()
{
    std::vector<std::pair<EntityId, std::unique_ptr<AnyValue>>> released;
    for (EntityId id : m_counts->take_dropped()) {
        m_accessed.erase(id);
        if (auto value = take(id))
            released.emplace_back(id, std::move(value));
    }
    return released;
}

} // namespace rizu
