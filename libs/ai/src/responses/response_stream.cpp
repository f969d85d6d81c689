/*
 * Reads, writes and prints the events of a Responses API stream. One table pairs each wire tag
 * with a printed name, a form and a payload type, and a row's position doubles as the
 * ResponseStream::Kind value. Reading finds the tag in a JSON object or array, looks up its row,
 * and lets the row choose the record to parse. Writing and printing go back from kind to row. The
 * Record specialisations describe the payloads field by field, and events without a payload keep
 * just their kind.
 */
#include "ai/responses/response_stream.hpp"

#include <array>

#include "xstd/json/codec.hpp"

// The Record specialisations stay above the functions that read and write payloads, because C++
// requires a specialisation to be declared before the first use that would instantiate it.
template <>
struct xstd::json::Record<ai::responses::Error> {
    using R = ai::responses::Error;
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{field("code", &R::code), field("message", &R::message),
                                              field("param", &R::param), field("sequence_number", &R::sequence_number)};
};
// Payload shared by five events, from response.created to response.incomplete. The record looks
// the same for each, so only the event's kind tells them apart.
template <>
struct xstd::json::Record<ai::responses::response_stream::Lifecycle> {
    using R = ai::responses::response_stream::Lifecycle;
    // An event of Struct form is not printed under this name: the codec's debug passes the row's
    // name to debug_record, so this payload shows as ResponseCreated, ResponseFailed and so on.
    static constexpr std::string_view name = "Lifecycle";
    static constexpr auto fields = std::tuple{field("sequence_number", &R::sequence_number), field("response", &R::response)};
};
// Serves both the added and the done event of an output item.
template <>
struct xstd::json::Record<ai::responses::response_stream::OutputItemEvent> {
    using R = ai::responses::response_stream::OutputItemEvent;
    static constexpr std::string_view name = "OutputItemEvent";
    static constexpr auto fields = std::tuple{field("item", &R::item), field("output_index", &R::output_index),
                                              field("sequence_number", &R::sequence_number)};
};
// Serves both the added and the done event of a content part; output_index and content_index
// together locate the part.
template <>
struct xstd::json::Record<ai::responses::response_stream::ContentPartEvent> {
    using R = ai::responses::response_stream::ContentPartEvent;
    static constexpr std::string_view name = "ContentPartEvent";
    static constexpr auto fields =
        std::tuple{field("item_id", &R::item_id), field("output_index", &R::output_index),
                   field("content_index", &R::content_index), field("part", &R::part),
                   field("sequence_number", &R::sequence_number)};
};
// Carries a piece of text under "delta", where the matching done event uses "text". The two need
// separate records because the member keys differ.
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
// Here sequence_number stands before output_index, while the other records that have both put it
// last. The array form has no keys to match by, so treat the order of the fields as part of the
// format.
template <>
struct xstd::json::Record<ai::responses::response_stream::ImageGenerationProgress> {
    using R = ai::responses::response_stream::ImageGenerationProgress;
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

namespace ai::responses {

namespace {

namespace json = xstd::json;
using Form = json::AltForm;

// One row of the event table: what is needed to recognise an event, to parse its payload and to
// print it.
struct EventKindEntry {
    std::string_view tag;
    std::string_view name; // in the diagnostic form
    // Unit rows carry no payload, Struct rows print as a record under the row's name, and the
    // Newtype row wraps its payload in parentheses.
    Form form;
    std::size_t payload; // index into ResponseStream::Payload
};

// The row order must match ResponseStream::Kind, since the code casts between index and kind in
// both directions without a check. A new event needs its row and its enumerator at the same
// position, and the array size raised with it; a size larger than the list would leave rows with
// an empty tag. Unit rows must keep payload 0, as that is what makes read_event_kind skip the
// parsing.
constexpr std::array<EventKindEntry, 50> event_kinds = {{
    {"response.created", "ResponseCreated", Form::Struct, 1},
    {"response.in_progress", "ResponseInProgress", Form::Struct, 1},
    {"response.completed", "ResponseCompleted", Form::Struct, 1},
    {"response.failed", "ResponseFailed", Form::Struct, 1},
    {"response.incomplete", "ResponseIncomplete", Form::Struct, 1},
    {"response.output_item.added", "ResponseOutputItemAdded", Form::Struct, 2},
    {"response.output_item.done", "ResponseOutputItemDone", Form::Struct, 2},
    {"response.content_part.added", "ResponseContentPartAdded", Form::Struct, 3},
    {"response.content_part.done", "ResponseContentPartDone", Form::Struct, 3},
    {"response.output_text.delta", "ResponseOutputTextDelta", Form::Struct, 4},
    {"response.output_text.done", "ResponseOutputTextDone", Form::Struct, 5},
    {"response.refusal.delta", "ResponseRefusalDelta", Form::Unit, 0},
    {"response.refusal.done", "ResponseRefusalDone", Form::Unit, 0},
    {"response.function_call_arguments.delta", "ResponseFunctionCallArgumentsDelta", Form::Unit, 0},
    {"response.function_call_arguments.done", "ResponseFunctionCallArgumentsDone", Form::Unit, 0},
    {"response.file_search_call.in_progress", "ResponseFileSearchCallInProgress", Form::Unit, 0},
    {"response.file_search_call.searching", "ResponseFileSearchCallSearching", Form::Unit, 0},
    {"response.file_search_call.completed", "ResponseFileSearchCallCompleted", Form::Unit, 0},
    {"response.web_search_call.in_progress", "ResponseWebSearchCallInProgress", Form::Unit, 0},
    {"response.web_search_call.searching", "ResponseWebSearchCallSearching", Form::Unit, 0},
    {"response.web_search_call.completed", "ResponseWebSearchCallCompleted", Form::Unit, 0},
    {"response.reasoning_summary_part.added", "ResponseReasoningSummaryPartAdded", Form::Unit, 0},
    {"response.reasoning_summary_part.done", "ResponseReasoningSummaryPartDone", Form::Unit, 0},
    {"response.reasoning_summary_text.delta", "ResponseReasoningSummaryTextDelta", Form::Unit, 0},
    {"response.reasoning_summary_text.done", "ResponseReasoningSummaryTextDone", Form::Unit, 0},
    {"response.reasoning_text.delta", "ResponseReasoningTextDelta", Form::Unit, 0},
    {"response.reasoning_text.done", "ResponseReasoningTextDone", Form::Unit, 0},
    {"response.image_generation_call.completed", "ResponseImageGenerationCallCompleted", Form::Unit, 0},
    {"response.image_generation_call.generating", "ResponseImageGenerationCallGenerating", Form::Struct, 6},
    {"response.image_generation_call.in_progress", "ResponseImageGenerationCallInProgress", Form::Struct, 6},
    {"response.image_generation_call.partial_image", "ResponseImageGenerationCallPartialImage", Form::Struct, 7},
    {"response.mcp_call_arguments.delta", "ResponseMcpCallArgumentsDelta", Form::Unit, 0},
    {"response.mcp_call_arguments.done", "ResponseMcpCallArgumentsDone", Form::Unit, 0},
    {"response.mcp_call.completed", "ResponseMcpCallCompleted", Form::Unit, 0},
    {"response.mcp_call.failed", "ResponseMcpCallFailed", Form::Unit, 0},
    {"response.mcp_call.in_progress", "ResponseMcpCallInProgress", Form::Unit, 0},
    {"response.mcp_list_tools.completed", "ResponseMcpListToolsCompleted", Form::Unit, 0},
    {"response.mcp_list_tools.failed", "ResponseMcpListToolsFailed", Form::Unit, 0},
    {"response.mcp_list_tools.in_progress", "ResponseMcpListToolsInProgress", Form::Unit, 0},
    {"response.code_interpreter_call.in_progress", "ResponseCodeInterpreterCallInProgress", Form::Unit, 0},
    {"response.code_interpreter_call.interpreting", "ResponseCodeInterpreterCallInterpreting", Form::Unit, 0},
    {"response.code_interpreter_call.completed", "ResponseCodeInterpreterCallCompleted", Form::Unit, 0},
    {"response.code_interpreter_call_code.delta", "ResponseCodeInterpreterCallCodeDelta", Form::Unit, 0},
    {"response.code_interpreter_call_code.done", "ResponseCodeInterpreterCallCodeDone", Form::Unit, 0},
    {"response.output_text.annotation.added", "ResponseOutputTextAnnotationAdded", Form::Unit, 0},
    {"response.queued", "ResponseQueued", Form::Unit, 0},
    {"response.custom_tool_call_input.delta", "ResponseCustomToolCallInputDelta", Form::Unit, 0},
    {"response.custom_tool_call_input.done", "ResponseCustomToolCallInputDone", Form::Unit, 0},
    {"keepalive", "Keepalive", Form::Struct, 8},
    {"error", "Error", Form::Newtype, 9},
}};

constexpr std::string_view event_choice_name = "ResponseStream";
constexpr std::string_view event_tag_key = "type";

// The tags alone, built at compile time from the table, so that the list given with an unknown
// tag's error cannot drift from the rows.
constexpr auto event_kind_tags = [] {
    std::array<std::string_view, event_kinds.size()> out{};
    for (std::size_t i = 0; i < event_kinds.size(); ++i)
        out[i] = event_kinds[i].tag;
    return out;
}();

// Finds the row whose tag equals the given value. For example, "response.output_text.delta" gives
// 9, which is also its Kind value. A tag that is not a string and a tag that is not in the table
// are different errors; an unknown event is refused, not skipped.
xstd::Result<std::size_t> select_event_kind(const json::Value& tag)
{
    if (!tag.is_string())
        return std::unexpected(json::invalid_type(tag, "variant identifier"));
    for (std::size_t i = 0; i < event_kinds.size(); ++i)
        if (event_kinds[i].tag == tag.as_string())
            return i;
    return std::unexpected(json::unknown_variant(tag.as_string(), event_kind_tags));
}

// Reads payload alternative P from the event object's members (beside the
// tag) or from the array form's elements after the tag.
template <typename P>
xstd::Result<ResponseStream::Payload> read_event_payload(const json::Value::Object* members,
                                                   const json::Value* rest, const EventKindEntry& kind)
{
    // The lambda lets three ways of reading share one error path. A non-null members selects the
    // object form; otherwise rest must be non-null, as both remaining branches dereference it.
    xstd::Result<P> r = [&]() -> xstd::Result<P> {
        // The tag is still among the members, so its key is passed along with them.
        if (members)
            return json::read_record_members<P>(*members, event_tag_key);
        // In the array form, the Newtype payload is read by its own codec from the elements left
        // after the tag.
        if (kind.form == Form::Newtype)
            return json::Codec<P>::read(*rest);
        return json::read_record<P>(*rest, json::detail::struct_variant_name(event_choice_name, kind.name));
    }();
    if (!r)
        return std::unexpected(std::move(r.error()));
    // Built by type and not by index, so P must occur exactly once in the Payload variant.
    return ResponseStream::Payload(std::in_place_type<P>, std::move(*r));
}

// Parses the payload that the row asks for and joins it to the kind. Exactly one of members and
// rest is given, except that for payload 0 neither is looked at. Both are borrowed and used before
// the call returns, so the caller may pass the address of a local.
xstd::Result<ResponseStream> read_event_kind(std::size_t index, const json::Value::Object* members,
                                       const json::Value* rest)
{
    const EventKindEntry& kind = event_kinds[index];
    auto payload = [&]() -> xstd::Result<ResponseStream::Payload> {
        namespace rs = response_stream;
        // Turns the row's runtime number into a compile-time type. A new payload type needs a case
        // here, because a number without one falls to the default and is parsed as Error.
        switch (kind.payload) {
        // Members beside the tag are dropped here without an error:
        // {"type":"response.queued","sequence_number":3} yields the kind alone.
        case 0: return ResponseStream::Payload();
        case 1: return read_event_payload<rs::Lifecycle>(members, rest, kind);
        case 2: return read_event_payload<rs::OutputItemEvent>(members, rest, kind);
        case 3: return read_event_payload<rs::ContentPartEvent>(members, rest, kind);
        case 4: return read_event_payload<rs::OutputTextDelta>(members, rest, kind);
        case 5: return read_event_payload<rs::OutputTextDone>(members, rest, kind);
        case 6: return read_event_payload<rs::ImageGenerationProgress>(members, rest, kind);
        case 7: return read_event_payload<rs::PartialImage>(members, rest, kind);
        case 8: return read_event_payload<rs::KeepaliveEvent>(members, rest, kind);
        default: return read_event_payload<Error>(members, rest, kind);
        }
    }();
    if (!payload)
        return std::unexpected(std::move(payload.error()));
    return ResponseStream{static_cast<ResponseStream::Kind>(index), std::move(*payload)};
}

// Relies on kind being a valid enumerator, as the array access is unchecked.
const EventKindEntry& event_entry_of(const ResponseStream& event)
{
    return event_kinds[static_cast<std::size_t>(event.kind)];
}

} // namespace

// Parses one event from its JSON text; the tag lookup and payload parsing are in the codec's read.
xstd::Result<ResponseStream> ResponseStream::deserialize(std::string_view json)
{
    return json::from_str<ResponseStream>(json);
}

std::string ResponseStream::debug_string() const { return json::debug_string(*this); }

} // namespace ai::responses

namespace xstd::json {

using ai::responses::ResponseStream;

// Accepts an object with a "type" member, or an array whose first element is the tag. For example,
// an object tagged "response.output_text.delta" selects row 9, whose payload number 4 has its
// members read as an OutputTextDelta. Other JSON values are a type error.
Result<ResponseStream> Codec<ResponseStream>::read(const Value& v)
{
    using namespace ai::responses;
    if (v.is_array()) {
        const auto& items = v.as_array();
        if (items.empty())
            return std::unexpected(missing_field(event_tag_key));
        auto index = select_event_kind(items.front());
        if (!index)
            return std::unexpected(std::move(index.error()));
        // Unit events are settled here because the array form is strict about extra elements,
        // unlike the object form. ["response.queued"] is accepted, while ["response.queued", 3]
        // fails with a length of 1.
        if (event_kinds[*index].form == AltForm::Unit) {
            if (items.size() > 1)
                return std::unexpected(invalid_length(items.size() - 1, "no fields after the tag"));
            return ResponseStream{static_cast<ResponseStream::Kind>(*index), {}};
        }
        // Copies the elements after the tag into an array of their own, so the payload reader sees
        // its first field at position 0.
        const Value rest(Value::Array(items.begin() + 1, items.end()));
        return read_event_kind(*index, nullptr, &rest);
    }
    if (!v.is_object())
        return std::unexpected(invalid_type(v, detail::tagged_expecting(event_choice_name)));
    const Value* tag = nullptr;
    // The whole object is scanned, since the tag may stand anywhere in it and a second one must be
    // noticed. The payload can be read only after this, as its type depends on the tag.
    for (const auto& [k, member] : v.as_object()) {
        if (k != event_tag_key)
            continue;
        if (tag)
            return std::unexpected(duplicate_field(event_tag_key));
        tag = &member;
    }
    if (!tag)
        return std::unexpected(missing_field(event_tag_key));
    auto index = select_event_kind(*tag);
    if (!index)
        return std::unexpected(std::move(index.error()));
    return read_event_kind(*index, &v.as_object(), nullptr);
}

// Writes a flat object, with the tag first and the payload's members beside it. The tag comes from
// kind and the members from the active payload alternative, with no cross-check, so whoever builds
// an event must keep the two matched.
Result<Value> Codec<ResponseStream>::write(const ResponseStream& event)
{
    using namespace ai::responses;
    Value out = Value::object();
    out.insert(std::string(event_tag_key), Value(event_entry_of(event).tag));
    // Starts as success, which is what remains when the payload is monostate and nothing more is
    // written.
    Result<void> written;
    std::visit(
        [&]<typename P>(const P& payload) {
            if constexpr (!std::is_same_v<P, std::monostate>)
                written = write_record_members(out, payload);
        },
        event.payload);
    if (!written)
        return std::unexpected(std::move(written.error()));
    return out;
}

// Prints by the payload alternative first and by the row's form second. An event without a payload
// is just its name, such as ResponseQueued.
void Codec<ResponseStream>::debug(std::string& out, const ResponseStream& event)
{
    using namespace ai::responses;
    const EventKindEntry& kind = event_entry_of(event);
    std::visit(
        [&]<typename P>(const P& payload) {
            if constexpr (std::is_same_v<P, std::monostate>) {
                out += kind.name;
            } else if (kind.form == AltForm::Newtype) {
                // Used by the error event, which prints as Error( followed by the payload's own
                // diagnostic text and a closing parenthesis.
                out += kind.name;
                out += '(';
                Codec<P>::debug(out, payload);
                out += ')';
            } else {
                // The row's name replaces the record's, which keeps events that share a payload
                // type distinguishable in the output.
                debug_record(out, payload, kind.name);
            }
        },
        event.payload);
}

} // namespace xstd::json
