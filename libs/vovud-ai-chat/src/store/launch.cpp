/*
 * Opens the chat database with the runtime and data folder held in the app's globals, and closes
 * it through a task handed back to the quit handler.
 */
#include "vovud-ai-chat/store/launch.hpp"

#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xdb {

void init(rizu::App& app)
{
    init(app.global<xruntime::AsyncRuntime>().runtime(), app.global<xmodels::DataFolder>().path);
}

void register_close_db_on_quit(rizu::App& app)
{
    // Detached so that the handler outlives this call.
    app.on_app_quit([](rizu::App& app) {
           const auto& runtime = app.global<xruntime::AsyncRuntime>().runtime();
           return xruntime::spawn_runtime(app.background_executor(), runtime, close_db_on_quit(runtime));
       })
        .detach();
}

} // namespace vovud_ai_chat::xdb
