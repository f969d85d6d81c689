#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <xstd/fx_hash.hpp>
#include <xstd/panic.hpp>

#include <rizu/counted_slots.hpp>
#include <rizu/type_id.hpp>

namespace rizu {

class App;
template <typename T>
class Context;
template <typename T>
class Entity;

// The generational key of an entity: a slot index and the version under which
// the slot was taken. An id with an old version matches nothing.
struct EntityId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;

    // The version in the high half, the index in the low half: the form that
    // is hashed and printed.
    constexpr std::uint64_t as_u64() const
    {
        return (static_cast<std::uint64_t>(version) << 32) | index;
    }
    static constexpr EntityId from_u64(std::uint64_t v)
    {
        return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    }
    constexpr bool operator==(const EntityId&) const = default;
    constexpr auto operator<=>(const EntityId& other) const { return as_u64() <=> other.as_u64(); }
};

struct EntityIdHash {
    std::size_t operator()(EntityId id) const { return xstd::fx_hash_u64(id.as_u64()); }
};

using EntityIdSet = absl::flat_hash_set<EntityId, EntityIdHash>;

// A type-erased value held by the entity map (and by globals and events).
class AnyValue {
public:
    virtual ~AnyValue() = default;
    virtual TypeId type_id() const = 0;
    virtual void* get() = 0;
};

template <typename T>
class ValueBox final : public AnyValue {
public:
    template <typename... Args>
    explicit ValueBox(Args&&... args) : value(std::forward<Args>(args)...)
    {
    }
    TypeId type_id() const override { return type_id_of<T>(); }
    void* get() override { return &value; }
    T value;
};

// The live-handle counts of one application's entities, shared by every handle
// (weakly) and by the entity map (strongly). Handles are cloned, dropped and
// upgraded on any thread; one reader-writer lock serialises slot changes and
// the dropped list, while counts change atomically under the read lock.
class EntityCountTable {
public:
    EntityCountTable();

    // Takes a free slot (or appends one) with a count of 1.
    EntityId reserve();
    // Count + 1 for a clone; stops the process for a released entity.
    void increment(EntityId id);
    // Count - 1 for a drop; the id joins the dropped list when it reaches 0.
    void decrement(EntityId id);
    // Count + 1 unless it is 0 or the slot is gone.
    bool try_increment(EntityId id);
    // The live strong handles of a slot; none once it is freed.
    std::optional<std::uint64_t> count(EntityId id) const;
    // Empties the dropped list and frees the slots, in the order the counts fell.
    std::vector<EntityId> take_dropped();

    // leak detector
    std::uint64_t handle_created(EntityId id);
    void handle_released(EntityId id, std::uint64_t handle_id);
    // The handle ids recorded for an entity and whether each carries a
    // backtrace; recorded only when LEAK_BACKTRACE is set.
    std::vector<std::pair<std::uint64_t, bool>> leak_record(EntityId id) const;

private:
    CountedSlots<EntityId> m_slots;
    std::atomic<std::uint64_t> m_next_handle_id{0};
    bool m_record_leaks = false;
    mutable std::mutex m_leak_mutex;
    absl::flat_hash_map<EntityId, absl::flat_hash_map<std::uint64_t, std::vector<void*>>, EntityIdHash>
        m_leaks;
};

class AnyWeakEntity;

// A counted strong handle of an entity of any type. Copies count; the last
// drop puts the id on the dropped list, and the entity's value is released at
// the next effect flush, on the main thread. Any thread may copy or drop it.
class AnyEntity {
public:
    // Makes the first handle of a reserved id (whose count is already 1).
    AnyEntity(EntityId id, TypeId type, std::weak_ptr<EntityCountTable> table);
    AnyEntity(const AnyEntity& other);
    AnyEntity(AnyEntity&& other) noexcept;
    AnyEntity& operator=(const AnyEntity& other);
    AnyEntity& operator=(AnyEntity&& other) noexcept;
    ~AnyEntity();

    EntityId entity_id() const { return m_id; }
    TypeId entity_type() const { return m_type; }
    AnyWeakEntity downgrade() const;
    // The typed handle when the entity's value is a T.
    template <typename T>
    std::optional<Entity<T>> downcast() const;

    bool operator==(const AnyEntity& other) const { return m_id == other.m_id; }

private:
    void release();

    EntityId m_id;
    TypeId m_type;
    std::weak_ptr<EntityCountTable> m_table;
    std::uint64_t m_handle_id = 0;
};

// A handle that does not keep its entity alive.
class AnyWeakEntity {
public:
    AnyWeakEntity() = default;
    AnyWeakEntity(EntityId id, TypeId type, std::weak_ptr<EntityCountTable> table)
        : m_id(id), m_type(type), m_table(std::move(table))
    {
    }

    // A strong handle while the entity lives; none once its count reached 0.
    std::optional<AnyEntity> upgrade() const;
    EntityId entity_id() const { return m_id; }
    TypeId entity_type() const { return m_type; }
    bool operator==(const AnyWeakEntity& other) const { return m_id == other.m_id; }

private:
    EntityId m_id;
    TypeId m_type;
    std::weak_ptr<EntityCountTable> m_table;
};

template <typename T>
class WeakEntity;

// The typed strong handle of an entity whose value is a T. Reading and
// updating go through the App on the main thread (see app.hpp).
template <typename T>
class Entity {
public:
    explicit Entity(AnyEntity any) : m_any(std::move(any)) {}

    EntityId entity_id() const { return m_any.entity_id(); }
    const AnyEntity& any() const& { return m_any; }
    AnyEntity any() && { return std::move(m_any); }
    WeakEntity<T> downgrade() const;

    // Defined in app.hpp.
    const T& read(const App& app) const;
    template <typename F>
    decltype(auto) update(App& app, F&& f) const;

    bool operator==(const Entity& other) const { return m_any == other.m_any; }

private:
    AnyEntity m_any;
};

template <typename T>
class WeakEntity {
public:
    WeakEntity() = default;
    explicit WeakEntity(AnyWeakEntity any) : m_any(std::move(any)) {}

    std::optional<Entity<T>> upgrade() const
    {
        if (auto strong = m_any.upgrade())
            return Entity<T>(std::move(*strong));
        return std::nullopt;
    }
    EntityId entity_id() const { return m_any.entity_id(); }
    const AnyWeakEntity& any() const { return m_any; }

private:
    AnyWeakEntity m_any;
};

template <typename T>
std::optional<Entity<T>> AnyEntity::downcast() const
{
    if (m_type != type_id_of<T>())
        return std::nullopt;
    return Entity<T>(*this);
}

template <typename T>
WeakEntity<T> Entity<T>::downgrade() const
{
    return WeakEntity<T>(m_any.downgrade());
}

// A value taken out of the entity map for an update. It must be handed back
// with EntityMap::end_lease.
class [[nodiscard]] EntityLease {
public:
    EntityLease(EntityId id, std::unique_ptr<AnyValue> value) : m_id(id), m_value(std::move(value)) {}
    EntityLease(EntityLease&&) noexcept = default;
    EntityLease(const EntityLease&) = delete;
    EntityLease& operator=(const EntityLease&) = delete;
    ~EntityLease()
    {
        if (m_value && std::uncaught_exceptions() == 0)
            xstd::panic("Leases must be ended with EntityMap::end_lease");
    }

    EntityId id() const { return m_id; }
    AnyValue& value() { return *m_value; }

private:
    friend class EntityMap;
    EntityId m_id;
    std::unique_ptr<AnyValue> m_value;
};

// The application's store of entity values: main thread only. A value is
// either in the map or out on lease; reading or leasing it while it is out
// stops the process, which guards against re-entrant updates of one entity.
class EntityMap {
public:
    EntityMap();
    EntityMap(const EntityMap&) = delete;
    EntityMap& operator=(const EntityMap&) = delete;
    ~EntityMap();

    // creation
    EntityId reserve();
    // The first strong handle of a reserved id.
    AnyEntity handle(EntityId id, TypeId type);
    // Stores the value under the id (dropping a value stored there before).
    void insert(EntityId id, std::unique_ptr<AnyValue> value);

    // access
    template <typename T>
    const T& read(EntityId id)
    {
        return *static_cast<const T*>(read_any(id, type_id_of<T>()));
    }
    const void* read_any(EntityId id, TypeId type);
    EntityLease lease(EntityId id, TypeId type);
    void end_lease(EntityLease& lease);
    // True while a value is stored under the id (not leased, not released).
    bool contains(EntityId id) const;

    // release
    // Frees the dropped ids' slots and yields the values that were present.
    std::vector<std::pair<EntityId, std::unique_ptr<AnyValue>>> take_dropped();

    // The ids read, leased or inserted since the last clear (for windows).
    EntityIdSet take_accessed() { return std::exchange(m_accessed, {}); }
    void clear_accessed() { m_accessed.clear(); }
    // Hands ids read apart (by a nested view) back to the reads around it.
    void extend_accessed(const EntityIdSet& ids) { m_accessed.insert(ids.begin(), ids.end()); }

    const std::shared_ptr<EntityCountTable>& counts() const { return m_counts; }

private:
    struct ValueSlot {
        std::unique_ptr<AnyValue> value;
        std::uint32_t version = 0;
    };
    std::unique_ptr<AnyValue> take(EntityId id);

    // Declared first so it outlives the values, whose handles drop into it.
    std::shared_ptr<EntityCountTable> m_counts;
    std::vector<ValueSlot> m_values;
    EntityIdSet m_accessed;
};

} // namespace rizu

// The debug form of a handle: "AnyEntity { entity_id: … }".
template <>
struct fmt::formatter<rizu::AnyEntity> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const rizu::AnyEntity& entity, Ctx& ctx) const
    {
        return fmt::format_to(ctx.out(), "AnyEntity {{ entity_id: {} }}", entity.entity_id().as_u64());
    }
};

template <>
struct fmt::formatter<rizu::EntityId> : fmt::formatter<std::uint64_t> {
    template <typename Ctx>
    auto format(rizu::EntityId id, Ctx& ctx) const
    {
        return fmt::formatter<std::uint64_t>::format(id.as_u64(), ctx);
    }
};
