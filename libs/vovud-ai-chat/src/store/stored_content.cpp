/*
 * Converts ai::Content to JSON text and back through the xstd codec, whose errors reach the caller
 * in the Result.
 */
#include "vovud-ai-chat/store/stored_content.hpp"

#include "xstd/json/codec.hpp"

namespace vovud_ai_chat::xdb {

xstd::Result<std::string> serialize_content(const ai::Content& content)
{
    return xstd::json::to_string(content);
}

xstd::Result<ai::Content> deserialize_content(std::string_view json)
{
    return xstd::json::from_str<ai::Content>(json);
}

} // namespace vovud_ai_chat::xdb
