#pragma once

// The reply stream of a language request: a response body read as it arrives
// and turned into reply items by a decoder. Decoders are pure state machines
// over bytes, so a reply decodes the same however the network splits it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/provider_response.hpp"
#include "http-client/http_body.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::xresponse {

using ReplyResult = xstd::Result<ProviderResponse>;
using ReplyResults = std::deque<ReplyResult>;

// Turns the bytes of one reply body into results.
class ReplyDecoder {
public:
    virtual ~ReplyDecoder() = default;
    // The next bytes of the body, split anywhere.
    virtual void feed(std::string_view bytes, ReplyResults& out) = 0;
    // The body could not be read further; nothing more will be fed.
    virtual void fail(const xstd::Error& error, ReplyResults& out) = 0;
    // The body ended.
    virtual void finish(ReplyResults& out) = 0;
    // Records of the body that could not be read and were left out, while
    // the ones around them were kept.
    virtual std::size_t skipped() const { return 0; }
};

// One reply: the body and its decoder. Ends when the body ends, or after the
// one error item that a failed body read gives; provider errors inside the
// stream are items and do not end it.
class ReplyStream {
public:
    ReplyStream(http_client::HttpBody body, std::unique_ptr<ReplyDecoder> decoder);
    ReplyStream(ReplyStream&&) noexcept = default;
    ReplyStream& operator=(ReplyStream&&) noexcept = default;

    // The next result; none once the stream has ended. The stream must stay
    // alive while the returned task runs.
    rizu::Task<std::optional<ReplyResult>> next();
    // The decoder's records left out so far.
    std::size_t skipped() const { return m_state->decoder->skipped(); }

private:
    struct State {
        http_client::HttpBody body;
        std::unique_ptr<ReplyDecoder> decoder;
        ReplyResults ready;
        std::vector<std::uint8_t> buffer;
        bool ended = false;
    };
    static rizu::Task<std::optional<ReplyResult>> next_of(State* state);

    std::unique_ptr<State> m_state;
};

// Reads a whole reply for tests and tools: every result, in order.
rizu::Task<std::vector<ReplyResult>> collect(ReplyStream stream);

// The base of the event-stream decoders: splits the body into lines at line
// feeds, drops one carriage return before a line feed, and checks each whole
// line for UTF-8 (a character may straddle two reads).
class LineDecoder : public ReplyDecoder {
public:
    void feed(std::string_view bytes, ReplyResults& out) final;
    void fail(const xstd::Error& error, ReplyResults& out) final;
    void finish(ReplyResults& out) final;

protected:
    // A line that is valid UTF-8, without its line end.
    virtual std::optional<ReplyResult> handle_line(std::string_view line) = 0;
    // A line that could not be read: `io_text` is the reading error's text,
    // `cause` its chain below the reading error (empty for invalid UTF-8).
    virtual ReplyResult handle_read_error(std::string_view io_text, const std::vector<std::string>& cause) = 0;

private:
    void take_line(std::string_view line_with_end, ReplyResults& out);

    std::string m_line;
    bool m_failed = false;
};

// The common event-stream reading of the chat-completions, messages,
// OpenRouter and responses decoders: "data: " lines carry one JSON record,
// "[DONE]" is skipped, anything else is skipped.
class DataLineDecoder : public LineDecoder {
protected:
    // What one record gives: nothing, an item, or the provider's own error.
    // The outer error is the record reader's: the payload is not a record.
    virtual xstd::Result<std::optional<ReplyResult>> read_payload(std::string_view payload) = 0;

private:
    std::optional<ReplyResult> handle_line(std::string_view line) final;
    ReplyResult handle_read_error(std::string_view io_text, const std::vector<std::string>& cause) final;
};

// The error of a payload that is not a record of the stream.
inline constexpr std::string_view invalid_response_format = "Unexpected error: Invalid response format";

// The provider's message in an error event that its strict record refuses
// (a null "code", a missing "request_id"): "message" or "error"."message" of
// an object whose "type" is "error". None for anything else.
std::optional<std::string> loose_error_event_message(std::string_view payload);

// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view bytes);

} // namespace ai::xresponse
