#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "xdb/pool.hpp"
#include "xstd/error.hpp"

namespace xdb {

enum class MigrationType {
    // Applied forward only; there is no reverse script.
    Simple,
};

using Checksum = std::array<std::uint8_t, 48>;

// One schema change. The checksum is the raw SHA-384 digest of the SQL text:
// it is stored with the applied version, so the text of an applied migration
// must never change.
struct Migration {
    std::int64_t version = 0;
    std::string description;
    MigrationType migration_type = MigrationType::Simple;
    std::string sql;
    Checksum checksum{};
    // False: the migration runs inside its own transaction.
    bool no_tx = false;
};

// The table that records applied migrations.
inline constexpr std::string_view migrations_table = "_xdb_migrations";

Checksum sha384(std::string_view text);

// Builds a record for `sql` (logs the whole text at Debug level).
Migration migration(std::int64_t version, std::string_view description, std::string sql);

// Applies the migrations in version order, each in its own transaction. Fails
// without applying anything further when an applied migration's text changed,
// an earlier one failed half-way, or an applied version is missing from the
// list.
xstd::Result<void> migrate(const Pool& pool, std::span<const Migration> migrations);

} // namespace xdb
