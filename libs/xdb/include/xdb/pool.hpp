#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "xdb/connection.hpp"
#include "xstd/error.hpp"

namespace xdb {

struct PoolOptions {
    std::size_t max_connections = 10;
    std::chrono::milliseconds acquire_timeout = std::chrono::seconds(30);
    // Idle connections older than this since their last use are closed.
    std::chrono::milliseconds idle_timeout = std::chrono::minutes(10);
    // Connections older than this are replaced.
    std::chrono::milliseconds max_lifetime = std::chrono::minutes(30);
    // Ping a connection before handing it out; a dead one is replaced.
    bool test_before_acquire = true;
};

class Pool;

namespace detail {
struct PoolState;
struct PooledSlot;
} // namespace detail

// A connection leased from a pool; dropping it returns the connection.
class [[nodiscard]] PooledConnection {
public:
    PooledConnection(PooledConnection&&) noexcept;
    PooledConnection& operator=(PooledConnection&&) noexcept;
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ~PooledConnection();

    Connection& operator*() const;
    Connection* operator->() const;

private:
    friend class Pool;
    PooledConnection(std::shared_ptr<detail::PoolState> pool, std::unique_ptr<detail::PooledSlot> slot);
    std::shared_ptr<detail::PoolState> m_pool;
    std::unique_ptr<detail::PooledSlot> m_slot;
};

// A bounded set of SQLite connections shared by every database task. The
// handle is cheap to copy and every copy names the same pool; any thread may
// acquire. Waiters are served in the order they asked. `acquire` blocks, so
// call it from a blocking-pool thread, never from the main thread.
class Pool {
public:
    // Opens the first connection at once, so a bad path fails here.
    static xstd::Result<Pool> connect(ConnectOptions connect_options, PoolOptions options = {});

    // Waits for a free connection, opening a new one while under the limit;
    // fails after the acquire timeout or once the pool is closed.
    xstd::Result<PooledConnection> acquire() const;

    // Closes idle connections and refuses new acquires; leased connections
    // close when they come back.
    void close() const;
    bool is_closed() const;

    // queries
    std::size_t size() const;
    std::size_t num_idle() const;
    const ConnectOptions& connect_options() const;

private:
    explicit Pool(std::shared_ptr<detail::PoolState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::PoolState> m_state;
};

} // namespace xdb
