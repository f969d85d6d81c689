/*
 * Exercises the SQLite wrapper and its pool against real databases, in memory or, for the pool's
 * reuse test, in a temporary file. The cases cover binding and reading values, errors returned as
 * results, rollback, parsing of database strings, and reuse, timeout and closing in the pool.
 * Scopes matter here, since leaving one is what rolls back an open transaction or returns a
 * connection.
 */
#include <gtest/gtest.h>

#include "temp_dir.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"

#include <thread>

namespace {

// Each call opens a separate, private database, so tests do not see each other's tables.
xdb::Connection open_memory()
{
    xdb::ConnectOptions options;
    options.mode = xdb::OpenMode::Memory;
    return std::move(*xdb::Connection::open(options));
}

} // namespace

TEST(Connection, BoundValuesRoundTripUnchanged)
{
    auto db = open_memory();
    ASSERT_TRUE(db.execute_batch("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)"));
    // Text that would break a statement if it were pasted into the SQL.
    const std::string hostile = "x'); DROP TABLE t; --";
    const std::vector<std::uint8_t> bytes = {0, 1, 255};
    // The empty optional is bound as NULL and read back through optional_text below.
    auto changed = db.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)", std::int64_t{-7}, 0.5, hostile,
                              xdb::Blob{bytes}, std::optional<std::string>());
    ASSERT_TRUE(changed) << changed.error().to_string();
    EXPECT_EQ(*changed, 1);

    auto stmt = *db.prepare("SELECT i, r, s, b, n FROM t");
    ASSERT_TRUE(*stmt.step());
    EXPECT_EQ(stmt.int64(0), -7);
    EXPECT_EQ(stmt.real(1), 0.5);
    EXPECT_EQ(stmt.text(2), hostile);
    EXPECT_EQ(stmt.blob(3), bytes);
    EXPECT_EQ(stmt.optional_text(4), std::nullopt);
    EXPECT_FALSE(*stmt.step());
}

TEST(Connection, IntegersOfEveryWidthBind)
{
    auto db = open_memory();
    ASSERT_TRUE(db.execute_batch("CREATE TABLE t (a, b, c, d)"));
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?, ?, ?, ?)", std::size_t{7}, 8u, short{-9}, 10LL));
    auto q = *db.prepare("SELECT a + b + c + d FROM t");
    ASSERT_TRUE(*q.step());
    // 7 + 8 - 9 + 10 = 16, so the negative short kept its sign.
    EXPECT_EQ(q.int64(0), 16);
    // The largest unsigned 64-bit value does not fit SQLite's signed integer, so it has to be
    // refused and not wrapped to -1.
    EXPECT_FALSE(db.execute("INSERT INTO t VALUES (?, 0, 0, 0)", std::numeric_limits<std::uint64_t>::max()));
}

TEST(Connection, DynamicValuesBindInOrder)
{
    auto db = open_memory();
    ASSERT_TRUE(db.execute_batch("CREATE TABLE t (a, b, c)"));
    std::vector<xdb::Value> values = {std::int64_t{1}, std::string("two"), xdb::Null{}};
    auto stmt = *db.prepare("INSERT INTO t VALUES (?, ?, ?)");
    ASSERT_TRUE(stmt.bind_values(values));
    ASSERT_TRUE(stmt.run());
    // IS NULL yields 1 here, which tells a bound NULL from an empty string or a zero.
    auto q = *db.prepare("SELECT a, b, c IS NULL FROM t");
    ASSERT_TRUE(*q.step());
    EXPECT_EQ(q.int64(0), 1);
    EXPECT_EQ(q.text(1), "two");
    EXPECT_EQ(q.int64(2), 1);
}

TEST(Connection, ErrorsAreValues)
{
    auto db = open_memory();
    EXPECT_FALSE(db.prepare("SELEC 1"));
    EXPECT_FALSE(db.prepare("SELECT 1; SELECT 2")) << "a second statement must not be dropped silently";
    ASSERT_TRUE(db.execute_batch("CREATE TABLE t (a INTEGER UNIQUE)"));
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?)", 1));
    auto dup = db.execute("INSERT INTO t VALUES (?)", 1);
    ASSERT_FALSE(dup);
    // The message text is checked to show that SQLite's own reason reaches the caller.
    EXPECT_NE(dup.error().message().find("UNIQUE"), std::string::npos);
}

TEST(Connection, TransactionRollsBackUnlessCommitted)
{
    auto db = open_memory();
    ASSERT_TRUE(db.execute_batch("CREATE TABLE t (a)"));
    {
        // No commit: leaving the block destroys tx, which rolls the insert back.
        auto tx = *xdb::Transaction::begin(db);
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?)", 1));
    }
    {
        auto tx = *xdb::Transaction::begin(db, xdb::TransactionMode::Immediate);
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?)", 2));
        ASSERT_TRUE(tx.commit());
    }
    // Joins the rows left in the table: "1,2" would mean that the first insert had survived.
    auto q = *db.prepare("SELECT group_concat(a) FROM t");
    ASSERT_TRUE(*q.step());
    EXPECT_EQ(q.text(0), "2");
    EXPECT_FALSE(db.in_transaction());
}

TEST(ConnectOptions, ParsesPathsAndModes)
{
    struct Case {
        const char* text;
        const char* filename;
        xdb::OpenMode mode;
    } cases[] = {
        {"/tmp/a.db", "/tmp/a.db", xdb::OpenMode::ReadWrite},
        {"sqlite:///tmp/a.db", "/tmp/a.db", xdb::OpenMode::ReadWrite},
        {"sqlite:a.db?mode=rwc", "a.db", xdb::OpenMode::ReadWriteCreate},
        {"sqlite::memory:", ":memory:", xdb::OpenMode::Memory},
    };
    for (const auto& c : cases) {
        auto o = xdb::ConnectOptions::parse(c.text);
        ASSERT_TRUE(o) << c.text;
        EXPECT_EQ(o->filename, c.filename) << c.text;
        EXPECT_EQ(o->mode, c.mode) << c.text;
    }
    EXPECT_FALSE(xdb::ConnectOptions::parse("a.db?mode=bogus"));
    EXPECT_FALSE(xdb::ConnectOptions::parse(""));
}

TEST(Pool, ReusesConnectionsAndTimesOutWhenExhausted)
{
    TempDir dir;
    xdb::ConnectOptions options;
    options.filename = (dir.path() / "p.db").string();
    options.mode = xdb::OpenMode::ReadWriteCreate;
    xdb::PoolOptions pool_options;
    pool_options.max_connections = 1;
    pool_options.acquire_timeout = std::chrono::milliseconds(50);
    auto pool = *xdb::Pool::connect(options, pool_options);
    EXPECT_EQ(pool.size(), 1u);
    // The connection opened by connect itself is already back in the pool.
    EXPECT_EQ(pool.num_idle(), 1u);
    {
        auto c = *pool.acquire();
        // c still holds the one connection allowed, so this call waits out the 50 ms in the same
        // thread and fails.
        auto busy = pool.acquire();
        ASSERT_FALSE(busy);
        EXPECT_EQ(busy.error().message(), "pool timed out while waiting for an open connection");
    }
    EXPECT_EQ(pool.num_idle(), 1u);

    // A waiter is served once the holder returns its connection.
    pool_options.acquire_timeout = std::chrono::seconds(10);
    auto patient = *xdb::Pool::connect(options, pool_options);
    // The optional lets the other thread return the connection by reset, after 20 ms, well inside
    // the 10 second timeout.
    auto held = std::make_optional(*patient.acquire());
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held.reset();
    });
    EXPECT_TRUE(patient.acquire());
    t.join();

    pool.close();
    EXPECT_TRUE(pool.is_closed());
    EXPECT_FALSE(pool.acquire());
}

TEST(Pool, ConnectionLeftInTransactionIsNotReused)
{
    xdb::ConnectOptions options;
    options.mode = xdb::OpenMode::Memory;
    auto pool = *xdb::Pool::connect(options);
    {
        auto c = *pool.acquire();
        // A raw BEGIN without a Transaction object leaves the connection inside a transaction when
        // c is dropped.
        ASSERT_TRUE(c->execute_batch("BEGIN"));
    }
    // release closed it instead of keeping it, so the next acquire opens a new one.
    EXPECT_EQ(pool.num_idle(), 0u);
    auto c = *pool.acquire();
    EXPECT_FALSE(c->in_transaction());
}
