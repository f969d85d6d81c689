#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vovud-ai-chat/model/message.hpp"
#include "vovud-ai-chat/model/transient_thread.hpp"
#include "vovud-ai-chat/store/iden.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"
#include "xstd/error.hpp"

// Statements on the table "threads". Writes run on the connection the caller
// hands in; reads take their own pooled connection.
namespace vovud_ai_chat::xdb::thread {

// A stored thread: its ids and its settings.
struct ThreadRow {
    std::int64_t id = 0;
    std::int64_t conversation_id = 0;
    xmodels::TransientThread settings;

    bool operator==(const ThreadRow&) const = default;
};

struct ThreadMessages {
    ThreadRow thread;
    std::vector<xmodels::Message> messages;
};

// Returns the new row's id; fails with the foreign-key error when no
// conversation has that id.
xstd::Result<std::int64_t> create_thread(::xdb::Connection& connection, std::int64_t conversation_id,
                                         const xmodels::TransientThread& settings);
// Writes every setting but the reasoning effort; absent values become NULL.
xstd::Result<void> update_thread(::xdb::Connection& connection, const ThreadRow& thread);
xstd::Result<void> update_thread_reasoning_effort(::xdb::Connection& connection, std::int64_t id,
                                                  std::optional<xmodels::ReasoningEffort> effort);
xstd::Result<void> update_thread_provider_id_model_id(::xdb::Connection& connection, std::int64_t id,
                                                      std::string_view provider_id, std::string_view model_id);
// The thread's messages go with it.
xstd::Result<void> delete_thread(::xdb::Connection& connection, std::int64_t id);
xstd::Result<std::int64_t> count_threads(::xdb::Connection& connection, std::int64_t conversation_id);

// At most 10 threads of the conversation, in creation order.
xstd::Result<std::vector<ThreadRow>> read_conversation_threads(const ::xdb::Pool& pool,
                                                               std::int64_t conversation_id);
// The threads, each with its newest messages (see message::read_messages).
xstd::Result<std::vector<ThreadMessages>> read_conversation_threads_messages(const ::xdb::Pool& pool,
                                                                             std::int64_t conversation_id);
xstd::Result<std::vector<ThreadMessages>> read_conversation_threads_messages(std::int64_t conversation_id);

} // namespace vovud_ai_chat::xdb::thread
