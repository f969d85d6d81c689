/*
 * Parses stream events for two providers: each deserialize reads JSON into its own namespace's
 * ResponseStream, and a failed parse comes back as the error.
 */
#include "ai/chat_completions/stream.hpp"
#include "ai/open_router/stream.hpp"

namespace ai::chat_completions::stream {

xstd::Result<ResponseStream> ResponseStream::deserialize(std::string_view json)
{
    return xstd::json::from_str<ResponseStream>(json);
}

} // namespace ai::chat_completions::stream

namespace ai::open_router::stream {

xstd::Result<ResponseStream> ResponseStream::deserialize(std::string_view json)
{
    return xstd::json::from_str<ResponseStream>(json);
}

} // namespace ai::open_router::stream
