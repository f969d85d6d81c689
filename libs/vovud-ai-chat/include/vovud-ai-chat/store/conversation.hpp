#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vovud-ai-chat/model/conversation_preview.hpp"
#include "vovud-ai-chat/store/iden.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"
#include "xstd/error.hpp"

// Statements on the table "conversations". Writes run on the connection (or
// the transaction's connection) the caller hands in; reads take their own
// pooled connection. Flags are written TRUE or NULL, never FALSE.
namespace vovud_ai_chat::xdb::conversation {

// Returns the new row's id.
xstd::Result<std::int64_t> create_conversation(::xdb::Connection& connection,
                                               const std::optional<std::string_view>& provider_id,
                                               bool is_temporary, bool is_web_search_enabled);
xstd::Result<void> update_conversation_name(::xdb::Connection& connection, std::int64_t id, std::string_view name);
xstd::Result<void> update_conversation_provider_id(::xdb::Connection& connection, std::int64_t id,
                                                   std::string_view provider_id);
xstd::Result<void> update_conversation_is_pinned(::xdb::Connection& connection, std::int64_t id, bool is_pinned);
xstd::Result<void> update_conversation_is_temporary(::xdb::Connection& connection, std::int64_t id,
                                                    bool is_temporary);
xstd::Result<void> update_conversation_is_web_search_enabled(::xdb::Connection& connection, std::int64_t id,
                                                             bool is_web_search_enabled);
// The conversation's threads and their messages go with it.
xstd::Result<void> delete_conversation(::xdb::Connection& connection, std::int64_t id);

// The newest 1,000 conversations that are not temporary, newest first, names
// without line feeds.
xstd::Result<std::vector<xmodels::ConversationPreview>> read_conversation_previews(const ::xdb::Pool& pool);
xstd::Result<std::vector<xmodels::ConversationPreview>> read_conversation_previews();
// Ids of the (at most 1,000 newest) temporary conversations.
xstd::Result<std::vector<std::int64_t>> read_temporary_conversations(const ::xdb::Pool& pool);
xstd::Result<std::vector<std::int64_t>> read_temporary_conversations();

} // namespace vovud_ai_chat::xdb::conversation
