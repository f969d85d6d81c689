#pragma once

#include <source_location>

#include "rizu/app_core.hpp"
#include "rizu/task.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::ai_chat_window {

// Lets the task finish on its own; an error it ends with is written to the
// log at Error level as coming from `at`.
void detach_logging_errors(rizu::App& app, rizu::Task<xstd::Result<void>> task,
                           std::source_location at = std::source_location::current());

} // namespace vovud_ai_chat::ai_chat_window
