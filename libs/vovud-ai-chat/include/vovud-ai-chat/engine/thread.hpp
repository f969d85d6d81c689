#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

#include "ai/content.hpp"
#include "http-client/http_client.hpp"
#include "rizu/app_core.hpp"
#include "vovud-ai-chat/model/thread.hpp"
#include "vovud-ai-chat/model/transient_conversation.hpp"
#include "xruntime/runtime.hpp"

namespace vovud_ai_chat::xerod::thread {

// The user message's content: the text alone when there is nothing else,
// else the text, one link part per page that could be fetched (a page
// answered with an HTTP error status is left out and logged), and one file
// part per attachment, copied into `files_dir` under a new UUID name. A copy
// that fails fails the whole content; copies already made stay.
rizu::Task<xstd::Result<ai::Content>> compute_user_content(rizu::SharedString text,
                                                           std::vector<xmodels::AttachedFile> attachments,
                                                           std::vector<rizu::SharedString> links,
                                                           std::shared_ptr<http_client::HttpClient> client,
                                                           std::shared_ptr<xruntime::Runtime> runtime,
                                                           std::filesystem::path files_dir);

// Puts the content (a copy; none clears it) on the thread's message with
// that id and notifies the thread.
void set_message_content(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread, std::int64_t message_id,
                         const std::optional<ai::Content>& content);

// Settings writes of an open conversation's thread. The caller has changed
// the entity already; the row follows, writes of one row in order.
void update_thread(rizu::App& app, const xmodels::Thread& snapshot,
                   std::source_location at = std::source_location::current());
void update_thread_provider_id_model_id(rizu::App& app, std::int64_t thread_id, rizu::SharedString provider_id,
                                        rizu::SharedString model_id,
                                        std::source_location at = std::source_location::current());

} // namespace vovud_ai_chat::xerod::thread
