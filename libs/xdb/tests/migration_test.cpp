/*
 * Runs the migration builder, database opening and the migration runner against real SQLite files
 * and checks what ends up on disk. Tests that touch a database make their own temporary folder
 * first, so it is destroyed last, after the pools and connections using the files in it. The
 * migrate tests start from one shared two-step list, altering a copy where needed, and read the
 * outcome back with plain SQL through a pool connection.
 */
#include <gtest/gtest.h>

#include "temp_dir.hpp"
#include "xdb/init.hpp"
#include "xdb/migration.hpp"
#include "xlog/capture.hpp"

#include <fmt/format.h>

namespace {

// Pads each byte to two lowercase digits, so 7 gives "07"; the 48 bytes of a SHA-384 digest
// therefore always give 96 characters.
std::string hex(const xdb::Checksum& c)
{
    std::string out;
    for (auto b : c)
        out += fmt::format("{:02x}", b);
    return out;
}

// Returns a new list on each call, so a test can change its copy freely. The second text holds two
// statements, so two rows in notes show that the whole text ran, not just its first statement.
std::vector<xdb::Migration> schema()
{
    return {
        xdb::migration(1, "create notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"),
        xdb::migration(2, "seed notes", "INSERT INTO notes (body) VALUES ('hello'); INSERT INTO notes (body) VALUES ('it''s');"),
    };
}

// Needs a query that gives at least one row with an integer in its first column. The statement is
// declared after the connection, so it is destroyed before the connection is let go.
std::int64_t count(const xdb::Pool& pool, const std::string& sql)
{
    auto c = *pool.acquire();
    auto stmt = *c->prepare(sql);
    EXPECT_TRUE(*stmt.step());
    return stmt.int64(0);
}

} // namespace

TEST(Migration, ChecksumIsSha384OfTheText)
{
    // The expected values are the published SHA-384 digests of the SQL text alone; version and
    // description do not enter the checksum.
    EXPECT_EQ(hex(xdb::migration(1, "empty", "").checksum),
              "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
              "274edebfe76f65fbd51ad2f14898b95b");
    EXPECT_EQ(hex(xdb::migration(1, "abc", "abc").checksum),
              "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
              "8086072ba1e7cc2358baeca134c825a7");
    auto m = xdb::migration(7, "d", "SELECT 1");
    EXPECT_EQ(m.version, 7);
    EXPECT_EQ(m.migration_type, xdb::MigrationType::Simple);
    EXPECT_FALSE(m.no_tx);
}

TEST(Init, CreatesThenFindsTheDatabase)
{
    TempDir dir;
    auto path = dir.path() / "chat.db";
    // Keeps only what the init target logged, in order. The tests compare the whole list, so an
    // extra or reordered message fails them too.
    auto messages = [](const xlog::LogCapture& capture) {
        std::vector<std::string> out;
        for (const auto& r : capture.records(xlog::Level::Debug, "xdb::init"))
            out.push_back(r.message);
        return out;
    };
    {
        // The inner block ends the first capture, connection and pool before the same file is
        // opened again below.
        xlog::LogCapture capture;
        auto pool = xdb::init(path);
        EXPECT_EQ(messages(capture), (std::vector<std::string>{"xdb::init", "db is being created: db_path=" + path.string(),
                                                               "db is created successfully"}));
        ASSERT_TRUE(pool) << pool.error().to_string();
        EXPECT_TRUE(std::filesystem::exists(path));
        auto c = *pool->acquire();
        ASSERT_TRUE(c->execute_batch("CREATE TABLE kept (a); INSERT INTO kept VALUES (1);"));
    }
    xlog::LogCapture capture;
    auto again = xdb::init(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{"xdb::init", "db is already present: db_path=" + path.string()}));
    // The row written through the first pool is still there, so opening an existing file does not
    // recreate it.
    EXPECT_EQ(count(*again, "SELECT count(*) FROM kept"), 1);
}

TEST(Init, MissingFolderIsAnError)
{
    TempDir dir;
    // Opening creates the database file but not its parent folder.
    auto pool = xdb::init(dir.path() / "no-such-folder" / "chat.db");
    ASSERT_FALSE(pool);
    EXPECT_TRUE(pool.error().message().starts_with("error: ")) << pool.error().to_string();
}

TEST(Init, PathThatIsNotUnicodeStopsTheProcess)
{
    TempDir dir;
    // The byte 0xff never occurs in valid UTF-8, so this path has no text form.
    auto bad = dir.path() / std::string("\xff.db");
    EXPECT_DEATH((void)xdb::init(bad), "db path should be converted to str");
}

TEST(Migrate, AppliesOnceAndRecordsChecksums)
{
    TempDir dir;
    auto pool = *xdb::init(dir.path() / "m.db");
    auto migrations = schema();
    ASSERT_TRUE(xdb::migrate(pool, migrations));
    ASSERT_TRUE(xdb::migrate(pool, migrations)) << "a second run applies nothing";
    // Running the seed step again would have made this 4.
    EXPECT_EQ(count(pool, "SELECT count(*) FROM notes"), 2);

    auto c = *pool.acquire();
    auto stmt = *c->prepare("SELECT version, checksum, success FROM _xdb_migrations ORDER BY version");
    // The query sorts by version and the list is already in that order, so row and migration
    // advance together.
    for (const auto& m : migrations) {
        ASSERT_TRUE(*stmt.step());
        EXPECT_EQ(stmt.int64(0), m.version);
        auto stored = stmt.blob(1);
        EXPECT_EQ(std::vector<std::uint8_t>(m.checksum.begin(), m.checksum.end()), stored);
        EXPECT_EQ(stmt.int64(2), 1);
    }
}

TEST(Migrate, RefusesChangedOrMissingAppliedMigrations)
{
    TempDir dir;
    auto pool = *xdb::init(dir.path() / "m.db");
    ASSERT_TRUE(xdb::migrate(pool, schema()));

    auto changed = schema();
    // The extra space before the semicolon leaves the SQL's meaning alone but changes its text,
    // and so its checksum.
    changed[0] = xdb::migration(1, "create notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT) ;");
    // Version 3 is valid and new; its table staying absent shows that applied migrations are
    // verified before pending ones run.
    changed.push_back(xdb::migration(3, "more", "CREATE TABLE more (a);"));
    auto r = xdb::migrate(pool, changed);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "migration 1 was previously applied but has been modified");
    EXPECT_EQ(count(pool, "SELECT count(*) FROM sqlite_master WHERE name = 'more'"), 0)
        << "nothing further is applied";

    auto missing = schema();
    // Leaves only version 2 in the list while the database still records version 1 as applied.
    missing.erase(missing.begin());
    r = xdb::migrate(pool, missing);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "migration 1 was previously applied but is missing in the resolved migrations");
}

TEST(Migrate, FailedMigrationLeavesNoTrace)
{
    TempDir dir;
    auto pool = *xdb::init(dir.path() / "m.db");
    // The first statement succeeds and the second fails because its table does not exist, so the
    // new table must be rolled back.
    std::vector<xdb::Migration> list = {
        xdb::migration(1, "half", "CREATE TABLE half (a); INSERT INTO nowhere VALUES (1);"),
    };
    auto r = xdb::migrate(pool, list);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "while executing migration 1");
    EXPECT_EQ(count(pool, "SELECT count(*) FROM sqlite_master WHERE name = 'half'"), 0);
    // The query itself succeeds, so the bookkeeping table exists even though the failed migration
    // left no row in it.
    EXPECT_EQ(count(pool, "SELECT count(*) FROM _xdb_migrations"), 0);
}
