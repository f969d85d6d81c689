#pragma once

#include <string>
#include <string_view>

#include "ai/content.hpp"
#include "xstd/error.hpp"

// The stored JSON form of message content, the column "content" of
// "messages": a Text content is one JSON string, a Parts content an array of
// {"type":"text","text"}, {"type":"file","path","name","file_type"} and
// {"type":"link","url","content"} objects, written compactly with UTF-8 kept
// as it is.
namespace vovud_ai_chat::xdb {

// Fails for a content holding a part that exists in memory only (a remote,
// Base64 or bytes file): such content is not stored at all.
xstd::Result<std::string> serialize_content(const ai::Content& content);

// Reads exactly the form above: keys in any order, unknown keys skipped, a
// key given twice, an unknown "type" or a wrongly cased file type fail the
// whole content.
xstd::Result<ai::Content> deserialize_content(std::string_view json);

} // namespace vovud_ai_chat::xdb
