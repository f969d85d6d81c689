#pragma once

#include <cstdint>
#include <vector>

#include "rizu/app_core.hpp"
#include "rizu/task.hpp"
#include "vovud-ai-chat/model/thread.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::xmodels::thread {

// Reads the conversation's threads (at most 10, in creation order) and each
// thread's newest messages on the runtime's blocking pool, then builds their
// entities on the main thread. Await it on the main thread; "app was
// released" when the application is gone meanwhile.
rizu::Task<xstd::Result<std::vector<rizu::Entity<Thread>>>> read_conversation_threads_messages(
    rizu::AsyncApp app, std::int64_t conversation_id);

} // namespace vovud_ai_chat::xmodels::thread
