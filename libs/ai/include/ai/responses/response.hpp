/*
 * Holds the decoded response object as plain structs and, at the bottom, describes them to the
 * JSON layer. Response nests the smaller structs, and the Record specializations pair each wire
 * name with a pointer to the member that receives it, so reading and writing need no code here. A
 * new struct member therefore also needs an entry in the matching fields tuple, or it never
 * reaches or leaves the JSON.
 */
#pragma once

// The response object of the responses-style API, carried whole by the
// response lifecycle stream events. Only read; of it the stream decoder uses
// the id, which becomes the reply's provider message id.

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/json.hpp"
#include "ai/responses/items.hpp"
#include "ai/responses/request.hpp"
#include "ai/responses/tools.hpp"

namespace ai::responses {

// Why a response ended early; any reason text is taken as sent.
struct IncompleteDetails {
    SharedString reason;
};

// A struct of its own because the wire nests the count: {"input_tokens_details": {"cached_tokens":
// 12}} inside the usage object fills cached_tokens with 12.
struct InputTokensDetails {
    std::uint64_t cached_tokens = 0;
};

struct OutputTokensDetails {
    std::uint64_t reasoning_tokens = 0;
};

struct Usage {
    std::uint64_t input_tokens = 0;
    InputTokensDetails input_tokens_details;
    std::uint64_t output_tokens = 0;
    OutputTokensDetails output_tokens_details;
    // Carried as its own wire member, not computed: nothing here checks that it equals
    // input_tokens plus output_tokens.
    std::uint64_t total_tokens = 0;
};

struct Response {
    // Seconds since the Unix epoch, as sent.
    std::int64_t created_at = 0;
    SharedString id;
    // Unset is distinct from a set value with an empty reason, so test the optional rather than
    // the text.
    std::optional<IncompleteDetails> incomplete_details;
    std::optional<SharedString> instructions;
    std::optional<std::uint64_t> max_output_tokens;
    xstd::json::Map<SharedString> metadata;
    SharedString model;
    std::vector<OutputItem> output;
    bool parallel_tool_calls = false;
    std::optional<SharedString> previous_response_id;
    ReasoningConfig reasoning;
    std::optional<ServiceTier> service_tier;
    // The initial values here and below keep a default-constructed Response from holding
    // indeterminate numbers or enums; they do not show that the server sent these values.
    ResponseStatus status = ResponseStatus::InProgress;
    // Single precision: a sent 0.7 is held as the nearest float, so comparing it with the double
    // 0.7 gives false.
    float temperature = 0;
    TextConfig text;
    ToolChoice tool_choice;
    std::vector<Tool> tools;
    float top_p = 0;
    Truncation truncation = Truncation::Disabled;
    // Unset means no counts are held, which differs from a Usage whose counts are all zero.
    std::optional<Usage> usage;
    bool store = false;
    std::optional<SharedString> user;
};

} // namespace ai::responses

// These specializations stand at global scope, outside ai::responses, because a specialization
// must be declared in a namespace that encloses its primary template. They must also be seen
// before the first use that would instantiate Record for the type.
template <>
struct xstd::json::Record<ai::responses::IncompleteDetails> {
    static constexpr std::string_view name = "IncompleteDetails";
    static constexpr auto fields = std::tuple{field("reason", &ai::responses::IncompleteDetails::reason)};
};
template <>
struct xstd::json::Record<ai::responses::InputTokensDetails> {
    static constexpr std::string_view name = "InputTokensDetails";
    static constexpr auto fields = std::tuple{field("cached_tokens", &ai::responses::InputTokensDetails::cached_tokens)};
};
template <>
struct xstd::json::Record<ai::responses::OutputTokensDetails> {
    static constexpr std::string_view name = "OutputTokensDetails";
    static constexpr auto fields =
        std::tuple{field("reasoning_tokens", &ai::responses::OutputTokensDetails::reasoning_tokens)};
};
template <>
struct xstd::json::Record<ai::responses::Usage> {
    using R = ai::responses::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("input_tokens", &R::input_tokens),   field("input_tokens_details", &R::input_tokens_details),
        field("output_tokens", &R::output_tokens), field("output_tokens_details", &R::output_tokens_details),
        field("total_tokens", &R::total_tokens),
    };
};
// Lists all 22 members in the order of the struct, which makes a forgotten one easy to spot by
// comparing the two side by side.
template <>
struct xstd::json::Record<ai::responses::Response> {
    using R = ai::responses::Response;
    static constexpr std::string_view name = "Response";
    static constexpr auto fields = std::tuple{
        field("created_at", &R::created_at),
        field("id", &R::id),
        field("incomplete_details", &R::incomplete_details),
        field("instructions", &R::instructions),
        field("max_output_tokens", &R::max_output_tokens),
        field("metadata", &R::metadata),
        field("model", &R::model),
        field("output", &R::output),
        field("parallel_tool_calls", &R::parallel_tool_calls),
        field("previous_response_id", &R::previous_response_id),
        field("reasoning", &R::reasoning),
        field("service_tier", &R::service_tier),
        field("status", &R::status),
        field("temperature", &R::temperature),
        field("text", &R::text),
        field("tool_choice", &R::tool_choice),
        field("tools", &R::tools),
        field("top_p", &R::top_p),
        field("truncation", &R::truncation),
        field("usage", &R::usage),
        field("store", &R::store),
        field("user", &R::user),
    };
};
