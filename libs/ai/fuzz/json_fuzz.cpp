// Bad input must give a reading error, never a crash: the strict reader and
// the stream-event readers are fed arbitrary bytes. Whatever reads must also
// write and read back.

#include <cstdlib>
#include <string_view>

#include "ai/anthropic/response_stream.hpp"
#include "ai/chat_completions/stream.hpp"
#include "ai/google_ai/response.hpp"
#include "ai/open_router/stream.hpp"
#include "ai/responses/response_stream.hpp"

namespace json = xstd::json;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto tree = json::parse(text)) {
        std::string once = tree->dump();
        auto again = json::parse(once);
        require(again.has_value() && again->dump() == once);
    }

    if (auto event = ai::anthropic::ResponseStream::deserialize(text))
        (void)json::debug_string(*event);
    if (auto chunk = ai::chat_completions::stream::ResponseStream::deserialize(text))
        (void)json::debug_string(*chunk);
    if (auto chunk = ai::open_router::stream::ResponseStream::deserialize(text))
        (void)json::debug_string(*chunk);
    if (auto event = ai::responses::ResponseStream::deserialize(text))
        (void)json::debug_string(*event);

    if (auto content = json::from_str<ai::Content>(text)) {
        auto written = json::to_string(*content);
        require(written.has_value());
        auto back = json::from_str<ai::Content>(*written);
        require(back.has_value() && json::debug_string(*back) == json::debug_string(*content));
    }

    if (auto content = json::from_str<ai::google_ai::Content>(text)) {
        auto written = json::to_string(*content);
        require(written.has_value());
        auto back = json::from_str<ai::google_ai::Content>(*written);
        require(back.has_value() && json::to_string(*back) == written);
    }
    return 0;
}
