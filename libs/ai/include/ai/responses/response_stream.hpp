#pragma once

// One event of a streamed responses-style reply: the JSON data of one
// server-sent event, a tagged choice of fifty kinds on its "type" member.
// Fifteen kinds carry fields, the error kind carries an error record, and the
// rest are known by their tag alone. A tag the table does not know fails the
// read: a kind added to the API later is an error, not skipped.
//
// The event is its kind plus one of a few payload shapes rather than a
// fifty-way variant: kinds share shapes, and each variant alternative costs
// compile time in every file that touches the type. The JSON codec lives in
// response_stream.cpp alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ai/json.hpp"
#include "ai/responses/items.hpp"
#include "ai/responses/response.hpp"

namespace ai::responses {

using rizu::SharedString;

// The record of an "error" event; its members stand beside "type".
struct Error {
    SharedString code;
    SharedString message;
    std::optional<SharedString> param;
    std::int64_t sequence_number = 0;
};

namespace response_stream {

// The shapes the kinds share.
struct Lifecycle {
    std::int64_t sequence_number = 0;
    Response response;
};

struct OutputItemEvent {
    OutputItem item;
    std::int64_t output_index = 0;
    std::int64_t sequence_number = 0;
};

struct ContentPartEvent {
    SharedString item_id;
    std::int64_t output_index = 0;
    std::int64_t content_index = 0;
    Content part;
    std::int64_t sequence_number = 0;
};

struct OutputTextDelta {
    SharedString item_id;
    std::int64_t output_index = 0;
    std::int64_t content_index = 0;
    SharedString delta;
    std::int64_t sequence_number = 0;
};

struct OutputTextDone {
    SharedString item_id;
    std::int64_t output_index = 0;
    std::int64_t content_index = 0;
    SharedString text;
    std::int64_t sequence_number = 0;
};

// The sequence number comes before the output index here, unlike elsewhere.
struct ImageGenerationProgress {
    SharedString item_id;
    std::int64_t sequence_number = 0;
    std::int64_t output_index = 0;
};

struct PartialImage {
    SharedString item_id;
    std::int64_t output_index = 0;
    std::int64_t partial_image_index = 0;
    // Base64, not decoded here.
    SharedString partial_image_b64;
    std::int64_t sequence_number = 0;
};

struct KeepaliveEvent {
    std::optional<std::int64_t> sequence_number;
};

} // namespace response_stream

// The fifty kinds, in the order of the wire table.
enum class ResponseStreamKind : std::uint8_t {
    ResponseCreated,
    ResponseInProgress,
    ResponseCompleted,
    ResponseFailed,
    ResponseIncomplete,
    ResponseOutputItemAdded,
    ResponseOutputItemDone,
    ResponseContentPartAdded,
    ResponseContentPartDone,
    ResponseOutputTextDelta,
    ResponseOutputTextDone,
    ResponseRefusalDelta,
    ResponseRefusalDone,
    ResponseFunctionCallArgumentsDelta,
    ResponseFunctionCallArgumentsDone,
    ResponseFileSearchCallInProgress,
    ResponseFileSearchCallSearching,
    ResponseFileSearchCallCompleted,
    ResponseWebSearchCallInProgress,
    ResponseWebSearchCallSearching,
    ResponseWebSearchCallCompleted,
    ResponseReasoningSummaryPartAdded,
    ResponseReasoningSummaryPartDone,
    ResponseReasoningSummaryTextDelta,
    ResponseReasoningSummaryTextDone,
    ResponseReasoningTextDelta,
    ResponseReasoningTextDone,
    ResponseImageGenerationCallCompleted,
    ResponseImageGenerationCallGenerating,
    ResponseImageGenerationCallInProgress,
    ResponseImageGenerationCallPartialImage,
    ResponseMcpCallArgumentsDelta,
    ResponseMcpCallArgumentsDone,
    ResponseMcpCallCompleted,
    ResponseMcpCallFailed,
    ResponseMcpCallInProgress,
    ResponseMcpListToolsCompleted,
    ResponseMcpListToolsFailed,
    ResponseMcpListToolsInProgress,
    ResponseCodeInterpreterCallInProgress,
    ResponseCodeInterpreterCallInterpreting,
    ResponseCodeInterpreterCallCompleted,
    ResponseCodeInterpreterCallCodeDelta,
    ResponseCodeInterpreterCallCodeDone,
    ResponseOutputTextAnnotationAdded,
    ResponseQueued,
    ResponseCustomToolCallInputDelta,
    ResponseCustomToolCallInputDone,
    Keepalive,
    Error,
};

struct ResponseStream {
    using Kind = ResponseStreamKind;
    // No data for the kinds known by their tag alone.
    using Payload = std::variant<std::monostate, response_stream::Lifecycle, response_stream::OutputItemEvent,
                                 response_stream::ContentPartEvent, response_stream::OutputTextDelta,
                                 response_stream::OutputTextDone, response_stream::ImageGenerationProgress,
                                 response_stream::PartialImage, response_stream::KeepaliveEvent, Error>;

    Kind kind = Kind::Keepalive;
    Payload payload;

    // The payload when the event is of kind `k`, else null.
    template <typename P>
    const P* get_if(Kind k) const
    {
        return kind == k ? std::get_if<P>(&payload) : nullptr;
    }

    // Reads the JSON text of one event's data.
    static xstd::Result<ResponseStream> deserialize(std::string_view json);

    // The kind's name and its fields, for debug logs.
    std::string debug_string() const;
};

} // namespace ai::responses

// Defined in response_stream.cpp. The array form [tag, fields...] is read too;
// an event's own tag is never a number.
template <>
struct xstd::json::Codec<ai::responses::ResponseStream> {
    static xstd::Result<ai::responses::ResponseStream> read(const Value& v);
    static xstd::Result<Value> write(const ai::responses::ResponseStream& event);
    static void debug(std::string& out, const ai::responses::ResponseStream& event);
};
