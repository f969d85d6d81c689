#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vovud-ai-chat/model/message.hpp"
#include "vovud-ai-chat/store/iden.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"
#include "xstd/error.hpp"

// Statements on the table "messages". Writes run on the connection the caller
// hands in; reads take their own pooled connection.
namespace vovud_ai_chat::xdb::message {

// How many messages a thread loads: its newest ones.
inline constexpr std::int64_t thread_message_limit = 1000;

// Content that cannot be stored (an in-memory file part) is written as NULL.
xstd::Result<std::int64_t> create_message(::xdb::Connection& connection, std::int64_t thread_id,
                                          xmodels::Role role, const std::optional<ai::Content>& content);
xstd::Result<void> update_message_content(::xdb::Connection& connection, std::int64_t id,
                                          const std::optional<ai::Content>& content);
xstd::Result<void> update_message_provider_message_id(::xdb::Connection& connection, std::int64_t id,
                                                      const std::optional<std::string_view>& provider_message_id);
// A streamed reply's content and provider id in one write: SQLite rewrites
// the whole row on any update, and a long reply's row is as long as it.
xstd::Result<void> update_message_reply(::xdb::Connection& connection, std::int64_t id,
                                        const std::optional<ai::Content>& content,
                                        const std::optional<std::string_view>& provider_message_id);
// A streamed reply grows by appends: rewriting a long reply's row at every
// save costs as much as the reply is long. The text added since the last
// whole write of a message lies in a table of its own ("reply_text_tails",
// rows go with their message), and every read of the message appends it.
// A whole write of the content drops them; the store's start folds those a
// stopped program left into their messages. Made when the store opens, as
// "unfinished_replies" is.
xstd::Result<void> create_reply_text_tails(::xdb::Connection& connection);
// Appends `text` to the stored text of message `id`, which holds `at` bytes.
xstd::Result<void> append_reply_text(::xdb::Connection& connection, std::int64_t id, std::size_t at,
                                     std::string_view text);
// Writes every message's appended text into its content.
xstd::Result<void> fold_reply_text_tails(::xdb::Connection& connection);
// TRUE when pinned, NULL otherwise.
xstd::Result<void> update_message_is_pinned(::xdb::Connection& connection, std::int64_t id, bool is_pinned);
xstd::Result<void> delete_message(::xdb::Connection& connection, std::int64_t id);

// Replies that have not ended well, in a table of their own beside
// "messages" ("unfinished_replies"; a row goes with its message): a reply is
// written there when it starts, its failure when it fails, and its row
// leaves when it ends well or is stopped. A row still without a failure when
// the program starts was cut by the program's end. Such replies read back as
// Errored with their failure.
// The table is made when the store opens, not by a migration: the list of
// migrations is part of the file's format, and a build that knows fewer
// refuses a file that records more. Builds without the table ignore it.
xstd::Result<void> create_unfinished_replies(::xdb::Connection& connection);
xstd::Result<void> begin_reply(::xdb::Connection& connection, std::int64_t message_id);
// `failure` none: the reply ended well or was stopped.
xstd::Result<void> end_reply(::xdb::Connection& connection, std::int64_t message_id,
                             const std::optional<std::string_view>& failure);
// The failure of a reply the program's end cut.
inline constexpr std::string_view cut_reply_failure = "The reply was cut off: Vovud AI Chat stopped before it ended";
// At start: every reply still running is one the program's end cut.
xstd::Result<void> mark_cut_replies(::xdb::Connection& connection, std::string_view failure);

// For each thread, its newest `thread_message_limit` messages; the result is
// grouped by thread in ascending thread id and each thread's messages are in
// id order (oldest first). A reply that failed is Errored, with its failure.
xstd::Result<std::vector<xmodels::Message>> read_messages(const ::xdb::Pool& pool,
                                                          std::span<const std::int64_t> thread_ids);
xstd::Result<std::vector<xmodels::Message>> read_messages(std::span<const std::int64_t> thread_ids);
// At most 1,000 bookmarked messages, without provider message ids.
xstd::Result<std::vector<xmodels::Message>> read_pinned_messages(const ::xdb::Pool& pool);
xstd::Result<std::vector<xmodels::Message>> read_pinned_messages();

} // namespace vovud_ai_chat::xdb::message
