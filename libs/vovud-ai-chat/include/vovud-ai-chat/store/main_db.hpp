#pragma once

#include <filesystem>

#include "xdb/pool.hpp"
#include "xstd/error.hpp"

// The chat store's database: "db/main.sqlite" in the data folder, opened once
// per process at launch and published in the once-cell `main_db`. Every store
// operation waits for the cell before its first statement, so operations that
// start early simply block their worker until start-up is done.
namespace vovud_ai_chat::xdb {

// start-up
// Creates the folder "db" and the file (in WAL mode) when missing, opens the
// pool and applies the migrations. Blocks the calling thread. A folder that
// cannot be created, a file that is not a usable database and a failed or
// mismatched migration are errors; nothing here stops the process.
xstd::Result<::xdb::Pool> open_main_db(const std::filesystem::path& data_dir);

// Fills the cell once and wakes every waiter; later calls are ignored. A
// failed start-up is published too, so that waiting operations report it
// instead of blocking for ever.
void publish_main_db(xstd::Result<::xdb::Pool> pool);

// Opens the database of `data_dir` and publishes the outcome; a failure is
// logged as an Error record.
void init_main_db(const std::filesystem::path& data_dir);

// access
// Blocks until the cell is filled; a single atomic read once it is.
void main_db_wait();
// Waits, then gives a handle of the pool, or the start-up error.
xstd::Result<::xdb::Pool> main_db();

// quit
// Waits for the pool and closes it: later acquires fail, connections in use
// close when they are given back.
void close_main_db();

} // namespace vovud_ai_chat::xdb
