#pragma once

#include <vector>

#include "xdb/migration.hpp"
#include "xdb/pool.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::xdb {

// The schema of the chat store as its ordered list of migrations, versions 0
// to 21. The statement texts are rendered afresh on every call; their checksums
// are stored in every database, so a text may never change once released.
std::vector<::xdb::Migration> migrations();

// Applies the migrations the database has not recorded yet.
xstd::Result<void> migrate(const ::xdb::Pool& pool);

} // namespace vovud_ai_chat::xdb
