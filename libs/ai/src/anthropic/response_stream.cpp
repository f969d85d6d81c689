/*
 * Reads one stream event from its JSON text, handing back parse errors.
 */
#include "ai/anthropic/response_stream.hpp"

namespace ai::anthropic {

xstd::Result<ResponseStream> ResponseStream::deserialize(std::string_view json)
{
    return xstd::json::from_str<ResponseStream>(json);
}

} // namespace ai::anthropic
