/*
 * Runs a task that nobody awaits on the foreground executor, through a small coroutine that awaits
 * it and logs its error with the given source location.
 */
#include "vovud-ai-chat/chat_window/shared/detach_logging_errors.hpp"

namespace vovud_ai_chat::ai_chat_window {

namespace detach_detail {

rizu::Task<void> await_logging(rizu::Task<xstd::Result<void>> task, std::source_location at)
{
    rizu::log_err(co_await task, at);
}

} // namespace detach_detail

void detach_logging_errors(rizu::App& app, rizu::Task<xstd::Result<void>> task, std::source_location at)
{
    app.foreground_executor().spawn(detach_detail::await_logging(std::move(task), at), at).detach();
}

} // namespace vovud_ai_chat::ai_chat_window
