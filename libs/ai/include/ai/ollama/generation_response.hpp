#pragma once

// The records of the local model server's streamed generate reply, and the
// reader that takes them out of the reply's chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/json.hpp"
#include "ai/provider_response.hpp"
#include "scheduler/task.hpp"

namespace ai::ollama {

struct GenerationResponse {
    std::string model;
    std::string created_at;
    // The next piece of the answer (may be empty).
    std::string response;
    bool done = false;
    std::optional<std::vector<std::int32_t>> context;
    std::optional<std::uint64_t> total_duration;
    std::optional<std::uint64_t> load_duration;
    std::optional<std::uint64_t> prompt_eval_count;
    std::optional<std::uint64_t> prompt_eval_duration;
    std::optional<std::uint64_t> eval_count;
    std::optional<std::uint64_t> eval_duration;
    std::optional<std::string> thinking;
};

// The error that ends a reply in which no record could be read (an HTML page,
// an empty body, another server's format).
inline constexpr std::string_view unreadable_reply =
    "Unable to read the reply: the server sent nothing in the model server's format";

// Takes records out of the reply body as it arrives. The server writes one
// record per line; a line split across two network chunks is kept until its
// end arrives. A record that cannot be read (not JSON, invalid UTF-8, a lone
// surrogate escape, a raw control byte) is dropped alone and logged; the
// records around it are kept.
class GenerationStreamReader {
public:
    // The records completed by this chunk, in order.
    std::vector<GenerationResponse> push(std::string_view chunk);
    // The records of a last line that had no line feed.
    std::vector<GenerationResponse> finish();

    // Counts over the whole body so far.
    std::size_t records_read() const { return m_read; }
    std::size_t records_dropped() const { return m_dropped; }

private:
    std::vector<GenerationResponse> read_lines(std::string_view lines);

    std::string m_pending;
    std::size_t m_read = 0;
    std::size_t m_dropped = 0;
};

// One reply item per chunk: no message id, and the chunk's "response" texts
// concatenated as Text content.
ProviderResponse reply_item(const std::vector<GenerationResponse>& records);

// The reply items of a generate reply body, one per chunk that arrives.
// Reading runs on whichever executor awaits next(); the stream must outlive
// the awaited task.
class GenerateReplyStream {
public:
    explicit GenerateReplyStream(http_client::HttpBody body) : m_body(std::move(body)) {}

    // The next chunk's reply item; an error item when reading the body fails,
    // or when the body ended without one readable record, after which the
    // stream has ended; none at the end of the reply.
    rizu::Task<std::optional<xstd::Result<ProviderResponse>>> next();

private:
    http_client::HttpBody m_body;
    GenerationStreamReader m_reader;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(8192);
    bool m_ended = false;
};

} // namespace ai::ollama

template <>
struct xstd::json::Record<ai::ollama::GenerationResponse> {
    using T = ai::ollama::GenerationResponse;
    static constexpr std::string_view name = "GenerationResponse";
    static constexpr auto fields = std::tuple{
        field("model", &T::model),
        field("created_at", &T::created_at),
        field("response", &T::response),
        field("done", &T::done),
        field("context", &T::context),
        field("total_duration", &T::total_duration),
        field("load_duration", &T::load_duration),
        field("prompt_eval_count", &T::prompt_eval_count),
        field("prompt_eval_duration", &T::prompt_eval_duration),
        field("eval_count", &T::eval_count),
        field("eval_duration", &T::eval_duration),
        field("thinking", &T::thinking),
    };
};
