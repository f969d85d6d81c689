/*
 * Brings a database up to date by running versioned SQL and recording each run in a table. An
 * entry carries a SHA-384 checksum of its SQL; migrate sorts the list, compares it with the
 * recorded rows and applies what is new in version order. A failed or unlisted recorded version
 * stops the call before any migration runs, and a changed checksum stops it when that version is
 * reached. SQL that has been applied must therefore not be edited, not even in its blanks.
 */
#include "xdb/migration.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "try_void.hpp"
#include "xlog/log.hpp"

namespace xdb {

Checksum sha384(std::string_view text)
{
    Checksum digest{};
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha384(), nullptr);
    return digest;
}

Migration migration(std::int64_t version, std::string_view description, std::string sql)
{
    XLOG_DEBUG("xdb::migration", "version={}, description={}, sql={}", version, description, sql);
    Migration m;
    m.version = version;
    m.description = std::string(description);
    // Hashed before the move below empties sql.
    m.checksum = sha384(sql);
    m.sql = std::move(sql);
    return m;
}

namespace {

struct Applied {
    Checksum checksum{};
    bool success = false;
};

xstd::Result<void> ensure_table(Connection& connection)
{
    return connection.execute_batch(fmt::format(R"(CREATE TABLE IF NOT EXISTS {} (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))",
                                                migrations_table));
}

xstd::Result<std::map<std::int64_t, Applied>> applied_migrations(Connection& connection)
{
    std::map<std::int64_t, Applied> applied;
    auto stmt = XSTD_TRY(connection.prepare(
        fmt::format("SELECT version, checksum, success FROM {} ORDER BY version", migrations_table)));
    while (XSTD_TRY(stmt.step())) {
        Applied a;
        auto bytes = stmt.blob(1);
        std::copy_n(bytes.begin(), std::min(bytes.size(), a.checksum.size()), a.checksum.begin());
        a.success = stmt.int64(2) != 0;
        applied[stmt.int64(0)] = a;
    }
    return applied;
}

xstd::Result<void> apply(Connection& connection, const Migration& m)
{
    auto started = std::chrono::steady_clock::now();
    // Dropping tx on an early return rolls back, so the migration's SQL and its row are kept or
    // undone together. With no_tx set, statements commit on their own, which VACUUM for example
    // needs.
    std::optional<Transaction> tx;
    if (!m.no_tx)
        tx.emplace(XSTD_TRY(Transaction::begin(connection, TransactionMode::Immediate)));
    XDB_TRY_VOID(xstd::context(connection.execute_batch(m.sql),
                           fmt::format("while executing migration {}", m.version)));
    // Taken before the INSERT, so execution_time is the nanoseconds spent on starting the
    // transaction and on the SQL, without the commit.
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    XDB_TRY_VOID(connection.execute(
        fmt::format("INSERT INTO {} (version, description, success, checksum, execution_time) "
                    "VALUES (?, ?, TRUE, ?, ?)",
                    migrations_table),
        m.version, m.description, Blob{m.checksum}, static_cast<std::int64_t>(elapsed.count())));
    if (tx)
        XDB_TRY_VOID(tx->commit());
    return {};
}

} // namespace

xstd::Result<void> migrate(const Pool& pool, std::span<const Migration> migrations)
{
    XLOG_DEBUG("xdb::migrate", "xdb::migrate");
    std::vector<const Migration*> ordered;
    for (const auto& m : migrations)
        ordered.push_back(&m);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Migration* a, const Migration* b) { return a->version < b->version; });
    // Sorting puts equal versions side by side, so comparing neighbours is enough: 3, 1, 3 becomes
    // 1, 3, 3 and fails at i = 2.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        if (ordered[i]->version == ordered[i - 1]->version)
            return xstd::errf("migration {} is listed twice", ordered[i]->version);
    }

    auto connection = XSTD_TRY(pool.acquire());
    XDB_TRY_VOID(ensure_table(*connection));
    auto applied = XSTD_TRY(applied_migrations(*connection));

    for (const auto& [version, a] : applied) {
        // apply itself records TRUE; a false row stops the run until someone removes it.
        if (!a.success)
            return xstd::errf("migration {} is partially applied; fix and remove row from `{}` table", version,
                              migrations_table);
        bool listed = std::any_of(ordered.begin(), ordered.end(),
                                  [v = version](const Migration* m) { return m->version == v; });
        if (!listed)
            return xstd::errf("migration {} was previously applied but is missing in the resolved migrations",
                              version);
    }

    for (const Migration* m : ordered) {
        if (auto it = applied.find(m->version); it != applied.end()) {
            if (it->second.checksum != m->checksum)
                return xstd::errf("migration {} was previously applied but has been modified", m->version);
            continue;
        }
        // Migrations are applied one by one, so a failure leaves the earlier ones in place and the
        // next call continues from there. A gap is filled too: with 1 and 3 recorded and 1, 2, 3
        // listed, version 2 runs now.
        XDB_TRY_VOID(apply(*connection, *m));
    }
    return {};
}

} // namespace xdb
