#pragma once

#include <functional>
#include <source_location>
#include <string>

#include "rizu/app_core.hpp"
#include "xdb/connection.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::xdb {

// Writes of one row, in the order they were made: the writes of one `key`
// run one after another, so the store never ends with an older value than
// the screen. A failure is one Error record naming `at`; later writes go on. Main thread; needs the
// AsyncRuntime global.
void write_row(rizu::App& app, std::string key,
               std::move_only_function<xstd::Result<void>(::xdb::Connection&)> statement,
               std::source_location at = std::source_location::current());

// As write_row, then hands the statement's result to `then` on the main
// thread. For a read that decides a change of the row: it sees every write
// made before it.
void write_row_then(rizu::App& app, std::string key,
                    std::move_only_function<xstd::Result<void>(::xdb::Connection&)> statement,
                    std::move_only_function<void(xstd::Result<void>)> then,
                    std::source_location at = std::source_location::current());

} // namespace vovud_ai_chat::xdb
