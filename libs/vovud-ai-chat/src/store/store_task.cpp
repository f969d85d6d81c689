/*
 * Hands opening and closing of the main database to spawn_store; init detaches its task, while
 * close_db_on_quit returns it to the caller.
 */
#include "vovud-ai-chat/store/store_task.hpp"

namespace vovud_ai_chat::xdb {

void init(const xruntime::Runtime& runtime, std::filesystem::path data_dir)
{
    spawn_store(runtime, [data_dir = std::move(data_dir)] { init_main_db(data_dir); }).detach();
}

rizu::Task<void> close_db_on_quit(const xruntime::Runtime& runtime)
{
    return spawn_store(runtime, [] { close_main_db(); });
}

} // namespace vovud_ai_chat::xdb
