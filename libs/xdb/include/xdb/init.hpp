#pragma once

#include <filesystem>

#include "xdb/pool.hpp"
#include "xstd/error.hpp"

namespace xdb {

// Opens the database file, creating it when missing, and returns its pool.
// Blocks the calling thread; runs once at start-up. A failure to create the
// file is an error; a pool that cannot connect stops the process.
xstd::Result<Pool> init(const std::filesystem::path& db_path);

} // namespace xdb
