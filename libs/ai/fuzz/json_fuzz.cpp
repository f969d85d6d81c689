// Bad input must give a reading error, never a crash: the strict reader, the
// stream-event readers, the local server's record reader and the conversion
// of reply markdown (with inline HTML) are fed arbitrary bytes. Whatever
// reads must also write and read back, and a text read as it arrives must
// read as the whole.

#include <cstdlib>
#include <string_view>

#include "ai/anthropic/response_stream.hpp"
#include "ai/chat_completions/stream.hpp"
#include "ai/google_ai/response.hpp"
#include "ai/ollama/generation_response.hpp"
#include "ai/open_router/stream.hpp"
#include "ai/responses/response_stream.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"

namespace json = xstd::json;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The records of a body that arrives in the given pieces.
std::vector<ai::ollama::GenerationResponse> ollama_records(std::initializer_list<std::string_view> pieces)
{
    ai::ollama::GenerationStreamReader reader;
    std::vector<ai::ollama::GenerationResponse> out;
    for (auto piece : pieces)
        for (auto& record : reader.push(piece))
            out.push_back(std::move(record));
    for (auto& record : reader.finish())
        out.push_back(std::move(record));
    return out;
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
    // Where the network splits the body must not change what is read.
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    auto whole = ollama_records({text});
    auto pieces = ollama_records({text.substr(0, split), text.substr(split)});
    require(whole.size() == pieces.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        require(whole[i].response == pieces[i].response && whole[i].done == pieces[i].done);
    (void)ai::ollama::reply_item(whole);

    // A reply as it streams in, a part of it and then the whole, reads as
    // the whole read at once.
    const auto at_once = headless::rich_text::markdown_to_rich_text(text);
    headless::rich_text::IncrementalMarkdown growing;
    (void)growing.update(text.substr(0, split));
    const auto& streamed = growing.update(text);
    require(streamed.size() == at_once.size());
    for (std::size_t i = 0; i < at_once.size(); ++i)
        require(headless::rich_text::debug_form(streamed[i]) == headless::rich_text::debug_form(at_once[i]));
    return 0;
}
