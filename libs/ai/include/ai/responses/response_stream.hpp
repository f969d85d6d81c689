#pragma once

// One event of a streamed responses-style reply: the JSON data of one
// server-sent event, a tagged choice of fifty kinds on its "type" member.
// Fifteen kinds carry fields, the error kind carries an error record, and the
// rest are known by their tag alone. A tag the table does not know fails the
// read: a kind added to the API later is an error, not skipped.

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

// The shapes the kinds share; the number only keeps each kind a type of its own.
template <int K>
struct Lifecycle {
    std::int64_t sequence_number = 0;
    Response response;
};

template <int K>
struct OutputItemEvent {
    OutputItem item;
    std::int64_t output_index = 0;
    std::int64_t sequence_number = 0;
};

template <int K>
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
template <int K>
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

template <int K>
struct Fieldless {};

} // namespace response_stream

using ResponseCreated = response_stream::Lifecycle<0>;
using ResponseInProgress = response_stream::Lifecycle<1>;
using ResponseCompleted = response_stream::Lifecycle<2>;
using ResponseFailed = response_stream::Lifecycle<3>;
using ResponseIncomplete = response_stream::Lifecycle<4>;
using ResponseOutputItemAdded = response_stream::OutputItemEvent<0>;
using ResponseOutputItemDone = response_stream::OutputItemEvent<1>;
using ResponseContentPartAdded = response_stream::ContentPartEvent<0>;
using ResponseContentPartDone = response_stream::ContentPartEvent<1>;
using ResponseOutputTextDelta = response_stream::OutputTextDelta;
using ResponseOutputTextDone = response_stream::OutputTextDone;
using ResponseRefusalDelta = response_stream::Fieldless<11>;
using ResponseRefusalDone = response_stream::Fieldless<12>;
using ResponseFunctionCallArgumentsDelta = response_stream::Fieldless<13>;
using ResponseFunctionCallArgumentsDone = response_stream::Fieldless<14>;
using ResponseFileSearchCallInProgress = response_stream::Fieldless<15>;
using ResponseFileSearchCallSearching = response_stream::Fieldless<16>;
using ResponseFileSearchCallCompleted = response_stream::Fieldless<17>;
using ResponseWebSearchCallInProgress = response_stream::Fieldless<18>;
using ResponseWebSearchCallSearching = response_stream::Fieldless<19>;
using ResponseWebSearchCallCompleted = response_stream::Fieldless<20>;
using ResponseReasoningSummaryPartAdded = response_stream::Fieldless<21>;
using ResponseReasoningSummaryPartDone = response_stream::Fieldless<22>;
using ResponseReasoningSummaryTextDelta = response_stream::Fieldless<23>;
using ResponseReasoningSummaryTextDone = response_stream::Fieldless<24>;
using ResponseReasoningTextDelta = response_stream::Fieldless<25>;
using ResponseReasoningTextDone = response_stream::Fieldless<26>;
using ResponseImageGenerationCallCompleted = response_stream::Fieldless<27>;
using ResponseImageGenerationCallGenerating = response_stream::ImageGenerationProgress<0>;
using ResponseImageGenerationCallInProgress = response_stream::ImageGenerationProgress<1>;
using ResponseImageGenerationCallPartialImage = response_stream::PartialImage;
using ResponseMcpCallArgumentsDelta = response_stream::Fieldless<31>;
using ResponseMcpCallArgumentsDone = response_stream::Fieldless<32>;
using ResponseMcpCallCompleted = response_stream::Fieldless<33>;
using ResponseMcpCallFailed = response_stream::Fieldless<34>;
using ResponseMcpCallInProgress = response_stream::Fieldless<35>;
using ResponseMcpListToolsCompleted = response_stream::Fieldless<36>;
using ResponseMcpListToolsFailed = response_stream::Fieldless<37>;
using ResponseMcpListToolsInProgress = response_stream::Fieldless<38>;
using ResponseCodeInterpreterCallInProgress = response_stream::Fieldless<39>;
using ResponseCodeInterpreterCallInterpreting = response_stream::Fieldless<40>;
using ResponseCodeInterpreterCallCompleted = response_stream::Fieldless<41>;
using ResponseCodeInterpreterCallCodeDelta = response_stream::Fieldless<42>;
using ResponseCodeInterpreterCallCodeDone = response_stream::Fieldless<43>;
using ResponseOutputTextAnnotationAdded = response_stream::Fieldless<44>;
using ResponseQueued = response_stream::Fieldless<45>;
using ResponseCustomToolCallInputDelta = response_stream::Fieldless<46>;
using ResponseCustomToolCallInputDone = response_stream::Fieldless<47>;
using Keepalive = response_stream::KeepaliveEvent;

struct ResponseStream : std::variant<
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
    Error> {
    using variant::variant;

    // Reads the JSON text of one event's data.
    static xstd::Result<ResponseStream> deserialize(std::string_view json);

    // The kind's name and its fields, for debug logs.
    std::string debug_string() const;
};

} // namespace ai::responses

template <>
struct xstd::json::Record<ai::responses::Error> {
    using R = ai::responses::Error;
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{field("code", &R::code), field("message", &R::message),
                                              field("param", &R::param), field("sequence_number", &R::sequence_number)};
};
template <int K>
struct xstd::json::Record<ai::responses::response_stream::Lifecycle<K>> {
    using R = ai::responses::response_stream::Lifecycle<K>;
    static constexpr std::string_view name = "Lifecycle";
    static constexpr auto fields = std::tuple{field("sequence_number", &R::sequence_number), field("response", &R::response)};
};
template <int K>
struct xstd::json::Record<ai::responses::response_stream::OutputItemEvent<K>> {
    using R = ai::responses::response_stream::OutputItemEvent<K>;
    static constexpr std::string_view name = "OutputItemEvent";
    static constexpr auto fields = std::tuple{field("item", &R::item), field("output_index", &R::output_index),
                                              field("sequence_number", &R::sequence_number)};
};
template <int K>
struct xstd::json::Record<ai::responses::response_stream::ContentPartEvent<K>> {
    using R = ai::responses::response_stream::ContentPartEvent<K>;
    static constexpr std::string_view name = "ContentPartEvent";
    static constexpr auto fields =
        std::tuple{field("item_id", &R::item_id), field("output_index", &R::output_index),
                   field("content_index", &R::content_index), field("part", &R::part),
                   field("sequence_number", &R::sequence_number)};
};
template <>
struct xstd::json::Record<ai::responses::response_stream::OutputTextDelta> {
    using R = ai::responses::response_stream::OutputTextDelta;
    static constexpr std::string_view name = "OutputTextDelta";
    static constexpr auto fields =
        std::tuple{field("item_id", &R::item_id), field("output_index", &R::output_index),
                   field("content_index", &R::content_index), field("delta", &R::delta),
                   field("sequence_number", &R::sequence_number)};
};
template <>
struct xstd::json::Record<ai::responses::response_stream::OutputTextDone> {
    using R = ai::responses::response_stream::OutputTextDone;
    static constexpr std::string_view name = "OutputTextDone";
    static constexpr auto fields =
        std::tuple{field("item_id", &R::item_id), field("output_index", &R::output_index),
                   field("content_index", &R::content_index), field("text", &R::text),
                   field("sequence_number", &R::sequence_number)};
};
template <int K>
struct xstd::json::Record<ai::responses::response_stream::ImageGenerationProgress<K>> {
    using R = ai::responses::response_stream::ImageGenerationProgress<K>;
    static constexpr std::string_view name = "ImageGenerationProgress";
    static constexpr auto fields = std::tuple{field("item_id", &R::item_id), field("sequence_number", &R::sequence_number),
                                              field("output_index", &R::output_index)};
};
template <>
struct xstd::json::Record<ai::responses::response_stream::PartialImage> {
    using R = ai::responses::response_stream::PartialImage;
    static constexpr std::string_view name = "PartialImage";
    static constexpr auto fields =
        std::tuple{field("item_id", &R::item_id), field("output_index", &R::output_index),
                   field("partial_image_index", &R::partial_image_index),
                   field("partial_image_b64", &R::partial_image_b64), field("sequence_number", &R::sequence_number)};
};
template <>
struct xstd::json::Record<ai::responses::response_stream::KeepaliveEvent> {
    static constexpr std::string_view name = "Keepalive";
    static constexpr auto fields =
        std::tuple{field("sequence_number", &ai::responses::response_stream::KeepaliveEvent::sequence_number)};
};

// Unlike the tags nested inside an event, an event's own tag is never a number.
template <>
struct xstd::json::Tagged<ai::responses::ResponseStream> {
    static constexpr std::string_view name = "ResponseStream";
    static constexpr std::array alternatives = {
        Alternative{"response.created", "ResponseCreated", AltForm::Struct},
        Alternative{"response.in_progress", "ResponseInProgress", AltForm::Struct},
        Alternative{"response.completed", "ResponseCompleted", AltForm::Struct},
        Alternative{"response.failed", "ResponseFailed", AltForm::Struct},
        Alternative{"response.incomplete", "ResponseIncomplete", AltForm::Struct},
        Alternative{"response.output_item.added", "ResponseOutputItemAdded", AltForm::Struct},
        Alternative{"response.output_item.done", "ResponseOutputItemDone", AltForm::Struct},
        Alternative{"response.content_part.added", "ResponseContentPartAdded", AltForm::Struct},
        Alternative{"response.content_part.done", "ResponseContentPartDone", AltForm::Struct},
        Alternative{"response.output_text.delta", "ResponseOutputTextDelta", AltForm::Struct},
        Alternative{"response.output_text.done", "ResponseOutputTextDone", AltForm::Struct},
        Alternative{"response.refusal.delta", "ResponseRefusalDelta", AltForm::Unit},
        Alternative{"response.refusal.done", "ResponseRefusalDone", AltForm::Unit},
        Alternative{"response.function_call_arguments.delta", "ResponseFunctionCallArgumentsDelta", AltForm::Unit},
        Alternative{"response.function_call_arguments.done", "ResponseFunctionCallArgumentsDone", AltForm::Unit},
        Alternative{"response.file_search_call.in_progress", "ResponseFileSearchCallInProgress", AltForm::Unit},
        Alternative{"response.file_search_call.searching", "ResponseFileSearchCallSearching", AltForm::Unit},
        Alternative{"response.file_search_call.completed", "ResponseFileSearchCallCompleted", AltForm::Unit},
        Alternative{"response.web_search_call.in_progress", "ResponseWebSearchCallInProgress", AltForm::Unit},
        Alternative{"response.web_search_call.searching", "ResponseWebSearchCallSearching", AltForm::Unit},
        Alternative{"response.web_search_call.completed", "ResponseWebSearchCallCompleted", AltForm::Unit},
        Alternative{"response.reasoning_summary_part.added", "ResponseReasoningSummaryPartAdded", AltForm::Unit},
        Alternative{"response.reasoning_summary_part.done", "ResponseReasoningSummaryPartDone", AltForm::Unit},
        Alternative{"response.reasoning_summary_text.delta", "ResponseReasoningSummaryTextDelta", AltForm::Unit},
        Alternative{"response.reasoning_summary_text.done", "ResponseReasoningSummaryTextDone", AltForm::Unit},
        Alternative{"response.reasoning_text.delta", "ResponseReasoningTextDelta", AltForm::Unit},
        Alternative{"response.reasoning_text.done", "ResponseReasoningTextDone", AltForm::Unit},
        Alternative{"response.image_generation_call.completed", "ResponseImageGenerationCallCompleted", AltForm::Unit},
        Alternative{"response.image_generation_call.generating", "ResponseImageGenerationCallGenerating", AltForm::Struct},
        Alternative{"response.image_generation_call.in_progress", "ResponseImageGenerationCallInProgress", AltForm::Struct},
        Alternative{"response.image_generation_call.partial_image", "ResponseImageGenerationCallPartialImage", AltForm::Struct},
        Alternative{"response.mcp_call_arguments.delta", "ResponseMcpCallArgumentsDelta", AltForm::Unit},
        Alternative{"response.mcp_call_arguments.done", "ResponseMcpCallArgumentsDone", AltForm::Unit},
        Alternative{"response.mcp_call.completed", "ResponseMcpCallCompleted", AltForm::Unit},
        Alternative{"response.mcp_call.failed", "ResponseMcpCallFailed", AltForm::Unit},
        Alternative{"response.mcp_call.in_progress", "ResponseMcpCallInProgress", AltForm::Unit},
        Alternative{"response.mcp_list_tools.completed", "ResponseMcpListToolsCompleted", AltForm::Unit},
        Alternative{"response.mcp_list_tools.failed", "ResponseMcpListToolsFailed", AltForm::Unit},
        Alternative{"response.mcp_list_tools.in_progress", "ResponseMcpListToolsInProgress", AltForm::Unit},
        Alternative{"response.code_interpreter_call.in_progress", "ResponseCodeInterpreterCallInProgress", AltForm::Unit},
        Alternative{"response.code_interpreter_call.interpreting", "ResponseCodeInterpreterCallInterpreting", AltForm::Unit},
        Alternative{"response.code_interpreter_call.completed", "ResponseCodeInterpreterCallCompleted", AltForm::Unit},
        Alternative{"response.code_interpreter_call_code.delta", "ResponseCodeInterpreterCallCodeDelta", AltForm::Unit},
        Alternative{"response.code_interpreter_call_code.done", "ResponseCodeInterpreterCallCodeDone", AltForm::Unit},
        Alternative{"response.output_text.annotation.added", "ResponseOutputTextAnnotationAdded", AltForm::Unit},
        Alternative{"response.queued", "ResponseQueued", AltForm::Unit},
        Alternative{"response.custom_tool_call_input.delta", "ResponseCustomToolCallInputDelta", AltForm::Unit},
        Alternative{"response.custom_tool_call_input.done", "ResponseCustomToolCallInputDone", AltForm::Unit},
        Alternative{"keepalive", "Keepalive", AltForm::Struct},
        Alternative{"error", "Error", AltForm::Newtype},
    };
    static constexpr bool array_form = true;
};
