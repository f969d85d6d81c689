#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ai/content.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"
#include "xstd/error.hpp"

// The store side of deleting messages, threads and conversations: the rows
// first, then the attachment files their contents name. A file is removed only
// once its rows are gone, so a failed delete never leaves rows pointing at
// missing files, and only when its canonical path lies inside the data
// folder's "files" folder, so a stored path can never remove anything else.
namespace vovud_ai_chat::xmodels {

namespace content {
// Removes the files named by the file parts of `content` that lie inside
// `files_dir`. Every failure is ignored: a missing file, no access, a path
// outside the folder.
void delete_content_files(const ai::Content& content, const std::filesystem::path& files_dir);
} // namespace content

// Each runs in one transaction: reads the contents of the rows it deletes,
// deletes the row (threads and messages below it follow by cascade), commits,
// then removes the files.
xstd::Result<void> delete_message_with_files(::xdb::Connection& connection, std::int64_t message_id,
                                             const std::filesystem::path& files_dir);
xstd::Result<void> delete_thread_with_files(::xdb::Connection& connection, std::int64_t thread_id,
                                            const std::filesystem::path& files_dir);
xstd::Result<void> delete_conversation_with_files(::xdb::Connection& connection, std::int64_t conversation_id,
                                                  const std::filesystem::path& files_dir);

} // namespace vovud_ai_chat::xmodels
