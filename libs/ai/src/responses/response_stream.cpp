#include "ai/responses/response_stream.hpp"

namespace ai::responses {

xstd::Result<ResponseStream> ResponseStream::deserialize(std::string_view json)
{
    return xstd::json::from_str<ResponseStream>(json);
}

std::string ResponseStream::debug_string() const { return xstd::json::debug_string(*this); }

} // namespace ai::responses
