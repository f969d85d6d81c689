/*
 * Lends out a bounded number of connections, first come, first served, under one mutex and one
 * condition variable. acquire takes a ticket, waits until it is at the front and there is an idle
 * connection or room for a new one, and returns a PooledConnection; destroying that calls release,
 * which puts the slot back or closes it. Opening, pinging and closing are done with the mutex
 * unlocked, so slow I/O does not block other threads on it. Handles share PoolState by shared_ptr,
 * so a lease may outlive its Pool.
 */
#include "xdb/pool.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace xdb {

using Clock = std::chrono::steady_clock;

namespace detail {

struct PooledSlot {
    Connection connection;
    Clock::time_point created;
    Clock::time_point last_used;
};

struct PoolState {
    ConnectOptions connect_options;
    PoolOptions options;

    std::mutex mutex;
    std::condition_variable changed;
    // Most recently returned last, so the warmest connection is reused.
    std::deque<std::unique_ptr<PooledSlot>> idle;
    std::deque<std::uint64_t> waiters;
    std::uint64_t next_ticket = 0;
    // Counts idle, leased and still opening connections; acquire keeps it at or below
    // max_connections.
    std::size_t size = 0;
    bool closed = false;

    bool expired(const PooledSlot& slot, Clock::time_point now) const
    {
        // With the default limits a connection created 12 minutes ago and unused for 11 is expired
        // by idle_timeout, though max_lifetime is far off.
        return now - slot.created >= options.max_lifetime || now - slot.last_used >= options.idle_timeout;
    }

    void release(std::unique_ptr<PooledSlot> slot)
    {
        std::unique_lock lock(mutex);
        // A connection left inside a transaction would leak its locks to the next user.
        bool usable = !closed && !slot->connection.in_transaction();
        if (usable) {
            slot->last_used = Clock::now();
            idle.push_back(std::move(slot));
        } else {
            --size;
            lock.unlock();
            slot.reset();
            lock.lock();
        }
        // notify_one could wake a waiter that is not at the front, which would go back to sleep
        // while the front one stays asleep.
        changed.notify_all();
    }
};

} // namespace detail

PooledConnection::PooledConnection(std::shared_ptr<detail::PoolState> pool,
                                   std::unique_ptr<detail::PooledSlot> slot)
    : m_pool(std::move(pool))
    , m_slot(std::move(slot))
{
}

PooledConnection::PooledConnection(PooledConnection&&) noexcept = default;

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept
{
    if (this != &other) {
        if (m_slot)
            m_pool->release(std::move(m_slot));
        m_pool = std::move(other.m_pool);
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

PooledConnection::~PooledConnection()
{
    if (m_slot)
        m_pool->release(std::move(m_slot));
}

Connection& PooledConnection::operator*() const
{
    return m_slot->connection;
}

Connection* PooledConnection::operator->() const
{
    return &m_slot->connection;
}

xstd::Result<Pool> Pool::connect(ConnectOptions connect_options, PoolOptions options)
{
    if (options.max_connections == 0)
        return xstd::err("a pool needs at least one connection");
    auto state = std::make_shared<detail::PoolState>();
    state->connect_options = std::move(connect_options);
    state->options = options;
    Pool pool(state);
    // Proves the options work before anyone relies on the pool.
    auto first = XSTD_TRY(pool.acquire());
    // first goes back to the pool as this function ends, so a new pool starts with one idle
    // connection.
    return pool;
}

xstd::Result<PooledConnection> Pool::acquire() const
{
    auto& s = *m_state;
    const auto deadline = Clock::now() + s.options.acquire_timeout;
    std::unique_lock lock(s.mutex);
    const std::uint64_t ticket = s.next_ticket++;
    s.waiters.push_back(ticket);
    auto leave_queue = [&] {
        // Leaving the queue has to wake the others, since the next ticket may be able to go ahead
        // at once.
        std::erase(s.waiters, ticket);
        s.changed.notify_all();
    };

    for (;;) {
        bool ready = s.closed || (s.waiters.front() == ticket &&
                                  (!s.idle.empty() || s.size < s.options.max_connections));
        if (!ready) {
            if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline) {
                leave_queue();
                return xstd::err("pool timed out while waiting for an open connection");
            }
            continue;
        }
        if (s.closed) {
            leave_queue();
            return xstd::err("attempted to acquire a connection on a closed pool");
        }

        if (!s.idle.empty()) {
            auto slot = std::move(s.idle.back());
            s.idle.pop_back();
            lock.unlock();
            auto now = Clock::now();
            // The ticket stays at the front during this check, so no other waiter overtakes. A
            // stale or dead slot is closed, its place in size is given up and the loop tries
            // again.
            bool alive = !s.expired(*slot, now) && (!s.options.test_before_acquire || slot->connection.ping());
            if (alive) {
                lock.lock();
                leave_queue();
                return PooledConnection(m_state, std::move(slot));
            }
            slot.reset();
            lock.lock();
            --s.size;
            continue;
        }

        // Counted before unlocking, so size() includes the connection being opened; a failed open
        // takes it back.
        ++s.size;
        lock.unlock();
        auto opened = Connection::open(s.connect_options);
        lock.lock();
        if (!opened) {
            --s.size;
            leave_queue();
            return xstd::err(std::move(opened.error()));
        }
        leave_queue();
        auto now = Clock::now();
        return PooledConnection(m_state,
                                std::make_unique<detail::PooledSlot>(std::move(*opened), now, now));
    }
}

void Pool::close() const
{
    std::deque<std::unique_ptr<detail::PooledSlot>> idle;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        m_state->size -= m_state->idle.size();
        // Swapped out under the lock and destroyed after it is released. Leased connections stay
        // in size until release sees closed and closes them.
        idle.swap(m_state->idle);
        m_state->changed.notify_all();
    }
}

bool Pool::is_closed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
}

std::size_t Pool::size() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->size;
}

std::size_t Pool::num_idle() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->idle.size();
}

const ConnectOptions& Pool::connect_options() const
{
    // No lock is needed: connect sets the options before the pool is shared, and nothing here
    // changes them later.
    return m_state->connect_options;
}

} // namespace xdb
