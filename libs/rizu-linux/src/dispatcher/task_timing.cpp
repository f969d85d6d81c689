#include "rizu-linux/dispatcher/task_timing.hpp"

#include <pthread.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace rizu_linux {

namespace {

// One ring slot, 32 bytes. A running task's end holds kNoEnd, a tick count no
// steady clock reaches.
struct Record {
    const char* file;
    std::uint32_t line;
    std::uint32_t column;
    std::int64_t start;
    std::int64_t end;
};
static_assert(sizeof(Record) == 32);

constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::min();

Record to_record(const TaskTiming& t)
{
    return {t.file, t.line, t.column, t.start.time_since_epoch().count(),
            t.end ? t.end->time_since_epoch().count() : kNoEnd};
}

TaskTiming from_record(const Record& r)
{
    auto instant = [](std::int64_t ticks) { return rizu::Instant(rizu::Instant::duration(ticks)); };
    return {r.file, r.line, r.column, instant(r.start), r.end != kNoEnd ? std::optional(instant(r.end)) : std::nullopt};
}

struct ThreadStore {
    std::mutex lock;
    std::optional<std::string> name;
    std::thread::id id;
    // Zeroed, so every page is taken now rather than as records arrive.
    std::unique_ptr<Record[]> ring = std::make_unique<Record[]>(task_timing_ring_capacity);
    std::size_t start = 0;
    std::size_t len = 0;
    std::uint64_t total = 0;

    ThreadTaskTimings snapshot()
    {
        std::lock_guard guard(lock);
        ThreadTaskTimings out{name, id, {}, total};
        out.timings.reserve(len);
        for (std::size_t i = 0; i < len; ++i)
            out.timings.push_back(from_record(ring[(start + i) % task_timing_ring_capacity]));
        return out;
    }
};

// Never destroyed: threads may record, and register, while the process ends.
std::mutex registry_lock;
std::vector<std::weak_ptr<ThreadStore>>& registry()
{
    static auto* stores = new std::vector<std::weak_ptr<ThreadStore>>;
    return *stores;
}

std::shared_ptr<ThreadStore> make_thread_store()
{
    auto made = std::make_shared<ThreadStore>();
    made->id = std::this_thread::get_id();
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0')
        made->name = std::string(name);
    std::lock_guard guard(registry_lock);
    registry().push_back(made);
    return made;
}

// The calling thread's store, through a pointer that is never destroyed: a
// task may still run after the thread's own storage went (one run by an
// object destroyed at exit), and then it is simply not recorded.
thread_local ThreadStore* t_store = nullptr;
thread_local bool t_store_gone = false;

struct StoreOwner {
    std::shared_ptr<ThreadStore> store;
    ~StoreOwner()
    {
        t_store = nullptr;
        t_store_gone = true;
    }
};

ThreadStore* this_thread_store()
{
    if (t_store || t_store_gone)
        return t_store;
    thread_local StoreOwner owner{make_thread_store()};
    t_store = owner.store.get();
    return t_store;
}

bool same_place(const Record& a, const Record& b)
{
    return a.line == b.line && a.column == b.column && a.start == b.start &&
           (a.file == b.file || (a.file && b.file && std::strcmp(a.file, b.file) == 0));
}

} // namespace

void record_task_timing(const TaskTiming& timing)
{
    constexpr std::size_t capacity = task_timing_ring_capacity;
    const Record record = to_record(timing);
    ThreadStore* found = this_thread_store();
    if (!found)
        return;
    ThreadStore& store = *found;
    std::lock_guard guard(store.lock);
    if (store.len > 0) {
        Record& newest = store.ring[(store.start + store.len - 1) % capacity];
        if (same_place(newest, record)) {
            newest.end = record.end;
            return;
        }
    }
    if (store.len == capacity) {
        store.ring[store.start] = record;
        store.start = (store.start + 1) % capacity;
    } else {
        store.ring[(store.start + store.len) % capacity] = record;
        ++store.len;
    }
    ++store.total;
}

ThreadTaskTimings get_current_thread_timings()
{
    if (ThreadStore* store = this_thread_store())
        return store->snapshot();
    return {std::nullopt, std::this_thread::get_id(), {}, 0};
}

std::vector<ThreadTaskTimings> get_all_timings()
{
    std::lock_guard guard(registry_lock);
    std::vector<ThreadTaskTimings> out;
    for (const auto& weak : registry()) {
        if (auto store = weak.lock())
            out.push_back(store->snapshot());
    }
    return out;
}

} // namespace rizu_linux
