#pragma once

#include "rizu/app_core.hpp"

// The database's part of the launch sequence.
namespace vovud_ai_chat::xdb {

// Opens the database of the DataFolder global on the runtime's blocking pool
// (the xruntime::AsyncRuntime global) and publishes it; returns at once.
void init(rizu::App& app);

// Closes the pool when the application quits, for the life of the application.
void register_close_db_on_quit(rizu::App& app);

} // namespace vovud_ai_chat::xdb
