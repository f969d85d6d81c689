/*
 * Turns the JSON of one streamed event into a typed variant. ResponseStream::deserialize is the
 * entry: the outer "type" picks one of eight event structs, and the nested Content, ContentBlock
 * and ContentDelta variants are picked in the same way by the "type" inside their own objects. The
 * Record and Tagged specializations in xstd::json hold this mapping as constant tables. Nothing
 * here keeps state between events, so a caller that wants the whole reply has to gather the deltas
 * itself, using the index that the block events carry.
 */
#pragma once

// The events of a streamed messages-API reply, one per "data: " line. Read
// only: the event's "type" member (anywhere in its object) selects the kind.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai/json.hpp"

namespace ai::anthropic {

// The counts are optional so that a count the provider did not report stays distinct from a
// reported 0. The same struct serves the usage in message_start and the one in message_delta.
struct Usage {
    std::optional<std::uint64_t> input_tokens;
    std::optional<std::uint64_t> output_tokens;
    std::optional<std::uint64_t> cache_creation_input_tokens;
    std::optional<std::uint64_t> cache_read_input_tokens;
};

struct TextContent {
    std::string text;
};
struct ThinkingContent {
    std::string thinking;
};
struct RedactedThinkingContent {
    std::string data;
};
struct ToolUseContent {
    std::string id;
    std::string name;
    // Already a JSON value here, while later pieces of the input come as raw text in
    // InputJsonDelta.
    xstd::json::Value input;
};

// A block of message_start's message.
struct Content : std::variant<TextContent, ThinkingContent, RedactedThinkingContent, ToolUseContent> {
    using variant::variant;
};
// The block of content_block_start: the same four kinds.
struct ContentBlock : std::variant<TextContent, ThinkingContent, RedactedThinkingContent, ToolUseContent> {
    using variant::variant;
};

struct TextDelta {
    std::string text;
};
struct ThinkingDelta {
    std::string thinking;
};
struct SignatureDelta {
    std::string signature;
};
// One fragment, such as {"city": , need not be valid JSON by itself, so it can be parsed only
// after the fragments of the block have been joined in order.
struct InputJsonDelta {
    // A fragment of the tool input's JSON text, not parsed.
    std::string partial_json;
};
// Same order as the tags in Tagged<ContentDelta>. The delta kinds do not map one to one to the
// block kinds: a thinking block can get both thinking and signature deltas, and redacted thinking
// has no delta kind here.
struct ContentDelta : std::variant<TextDelta, ThinkingDelta, SignatureDelta, InputJsonDelta> {
    using variant::variant;
};

struct Message {
    std::string id;
    // An ordinary member here, not a tag.
    std::string type;
    std::string role;
    std::string model;
    std::vector<Content> content;
    std::optional<Usage> usage;
};

// Both members are optional, so an event that names no stop reason or no stop sequence can still
// be represented.
struct MessageDelta {
    std::optional<std::string> stop_reason;
    std::optional<std::string> stop_sequence;
};

struct Error {
    // The kind of error as text, read as an ordinary member; it does not select a variant
    // alternative. Keeping it a string means that a kind unknown to this code is still held.
    rizu::SharedString type;
    rizu::SharedString message;
};
// The payload of an "error" event. It is an alternative of ResponseStream, so a successful
// deserialize can still hold a failure reported by the provider; callers must check for this
// besides the Result.
struct ResponseError {
    Error error;
    rizu::SharedString request_id;
};

struct MessageStart {
    Message message;
};
// Opens the block at this index; the delta and stop events carry an index too, which ties them to
// their block.
struct ContentBlockStart {
    std::uint64_t index = 0;
    ContentBlock content_block;
};
struct ContentBlockDelta {
    std::uint64_t index = 0;
    ContentDelta delta;
};
struct ContentBlockStop {
    std::uint64_t index = 0;
};
// Carries Event in its name because MessageDelta is already the type of its inner "delta" object.
// The usage is not optional here, unlike in Message, though the counts within it are.
struct MessageDeltaEvent {
    MessageDelta delta;
    Usage usage;
};
// Has no members: the event's tag is all the information it carries. It still needs a type of its
// own so that the variant can tell it from Ping.
struct MessageStop {};
struct Ping {};

// The order of the alternatives equals that of the tags in Tagged<ResponseStream>, and the two
// must be changed together. A default-constructed value holds a MessageStart, so that state does
// not prove that an event was read.
struct ResponseStream : std::variant<MessageStart, ContentBlockStart, ContentBlockDelta, ContentBlockStop,
                                     MessageDeltaEvent, MessageStop, Ping, ResponseError> {
    using variant::variant;

    // One event from the JSON text of one "data: " line.
    static xstd::Result<ResponseStream> deserialize(std::string_view json);
};

} // namespace ai::anthropic

namespace xstd::json {

template <>
struct Record<ai::anthropic::Usage> {
    using T = ai::anthropic::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("input_tokens", &T::input_tokens),
        field("output_tokens", &T::output_tokens),
        field("cache_creation_input_tokens", &T::cache_creation_input_tokens),
        field("cache_read_input_tokens", &T::cache_read_input_tokens),
    };
};
template <>
struct Record<ai::anthropic::TextContent> {
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = std::tuple{field("text", &ai::anthropic::TextContent::text)};
};
template <>
struct Record<ai::anthropic::ThinkingContent> {
    static constexpr std::string_view name = "Thinking";
    static constexpr auto fields = std::tuple{field("thinking", &ai::anthropic::ThinkingContent::thinking)};
};
template <>
struct Record<ai::anthropic::RedactedThinkingContent> {
    static constexpr std::string_view name = "RedactedThinking";
    static constexpr auto fields = std::tuple{field("data", &ai::anthropic::RedactedThinkingContent::data)};
};
template <>
struct Record<ai::anthropic::ToolUseContent> {
    using T = ai::anthropic::ToolUseContent;
    static constexpr std::string_view name = "ToolUse";
    static constexpr auto fields = std::tuple{field("id", &T::id), field("name", &T::name), field("input", &T::input)};
};

// Shared by Content and ContentBlock, whose variants list the same four types in this order. A
// kind added here must be added to both variants at the same place. Being inline, the array is one
// object across all sources that include the header.
inline constexpr std::array anthropic_block_alternatives = {
    Alternative{"text", "Text"},
    Alternative{"thinking", "Thinking"},
    Alternative{"redacted_thinking", "RedactedThinking"},
    Alternative{"tool_use", "ToolUse"},
};
template <>
struct Tagged<ai::anthropic::Content> {
    static constexpr std::string_view name = "Content";
    // Content and ContentBlock are distinct types and need a Tagged each, but the table is the
    // same; only the name differs.
    static constexpr auto alternatives = anthropic_block_alternatives;
};
template <>
struct Tagged<ai::anthropic::ContentBlock> {
    static constexpr std::string_view name = "ContentBlock";
    static constexpr auto alternatives = anthropic_block_alternatives;
};
template <>
struct Record<ai::anthropic::TextDelta> {
    static constexpr std::string_view name = "TextDelta";
    static constexpr auto fields = std::tuple{field("text", &ai::anthropic::TextDelta::text)};
};
template <>
struct Record<ai::anthropic::ThinkingDelta> {
    static constexpr std::string_view name = "ThinkingDelta";
    static constexpr auto fields = std::tuple{field("thinking", &ai::anthropic::ThinkingDelta::thinking)};
};
template <>
struct Record<ai::anthropic::SignatureDelta> {
    static constexpr std::string_view name = "SignatureDelta";
    static constexpr auto fields = std::tuple{field("signature", &ai::anthropic::SignatureDelta::signature)};
};
template <>
struct Record<ai::anthropic::InputJsonDelta> {
    static constexpr std::string_view name = "InputJsonDelta";
    static constexpr auto fields = std::tuple{field("partial_json", &ai::anthropic::InputJsonDelta::partial_json)};
};
template <>
struct Tagged<ai::anthropic::ContentDelta> {
    static constexpr std::string_view name = "ContentDelta";
    // The tags end in "_delta", so a text piece arrives as {"type":"text_delta","text":"Hi"},
    // whereas the block it belongs to was opened with the tag "text".
    static constexpr std::array alternatives = {
        Alternative{"text_delta", "TextDelta"},
        Alternative{"thinking_delta", "ThinkingDelta"},
        Alternative{"signature_delta", "SignatureDelta"},
        Alternative{"input_json_delta", "InputJsonDelta"},
    };
};
template <>
struct Record<ai::anthropic::Message> {
    using T = ai::anthropic::Message;
    static constexpr std::string_view name = "Message";
    // "type" is listed as a plain field since Message is a Record and not a Tagged variant; its
    // value is stored and selects nothing.
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("type", &T::type),
        field("role", &T::role),
        field("model", &T::model),
        field("content", &T::content),
        field("usage", &T::usage),
    };
};
template <>
struct Record<ai::anthropic::MessageDelta> {
    using T = ai::anthropic::MessageDelta;
    static constexpr std::string_view name = "MessageDelta";
    static constexpr auto fields = std::tuple{field("stop_reason", &T::stop_reason), field("stop_sequence", &T::stop_sequence)};
};
template <>
struct Record<ai::anthropic::Error> {
    using T = ai::anthropic::Error;
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{field("type", &T::type), field("message", &T::message)};
};
template <>
struct Record<ai::anthropic::ResponseError> {
    using T = ai::anthropic::ResponseError;
    static constexpr std::string_view name = "ResponseError";
    static constexpr auto fields = std::tuple{field("error", &T::error), field("request_id", &T::request_id)};
};
template <>
struct Record<ai::anthropic::MessageStart> {
    static constexpr std::string_view name = "MessageStart";
    static constexpr auto fields = std::tuple{field("message", &ai::anthropic::MessageStart::message)};
};
template <>
struct Record<ai::anthropic::ContentBlockStart> {
    using T = ai::anthropic::ContentBlockStart;
    static constexpr std::string_view name = "ContentBlockStart";
    static constexpr auto fields = std::tuple{field("index", &T::index), field("content_block", &T::content_block)};
};
template <>
struct Record<ai::anthropic::ContentBlockDelta> {
    using T = ai::anthropic::ContentBlockDelta;
    static constexpr std::string_view name = "ContentBlockDelta";
    // Two levels of tags meet here. For
    // {"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":"Hi"}} the outer
    // tag selects this record, index becomes 1, and the inner tag makes delta a TextDelta holding
    // "Hi".
    static constexpr auto fields = std::tuple{field("index", &T::index), field("delta", &T::delta)};
};
template <>
struct Record<ai::anthropic::ContentBlockStop> {
    static constexpr std::string_view name = "ContentBlockStop";
    static constexpr auto fields = std::tuple{field("index", &ai::anthropic::ContentBlockStop::index)};
};
template <>
struct Record<ai::anthropic::MessageDeltaEvent> {
    using T = ai::anthropic::MessageDeltaEvent;
    // The same name as the Record of the inner MessageDelta, and not the struct's own name; it
    // matches the alternative listed for "message_delta" below.
    static constexpr std::string_view name = "MessageDelta";
    static constexpr auto fields = std::tuple{field("delta", &T::delta), field("usage", &T::usage)};
};
template <>
struct Record<ai::anthropic::MessageStop> {
    static constexpr std::string_view name = "MessageStop";
    // An empty tuple: the record has no fields to read.
    static constexpr auto fields = std::tuple{};
};
template <>
struct Record<ai::anthropic::Ping> {
    static constexpr std::string_view name = "Ping";
    static constexpr auto fields = std::tuple{};
};
template <>
struct Tagged<ai::anthropic::ResponseStream> {
    static constexpr std::string_view name = "ResponseStream";
    // The plain entries name records with fields. Unit marks the two events whose records are
    // empty. Newtype marks "error", whose alternative is called "Error" although it holds a
    // ResponseError record with its own name. For
    // {"type":"error","error":{"type":"x","message":"m"},"request_id":"r"} the outer "type"
    // selects the alternative, while the inner "x" just fills Error::type.
    static constexpr std::array alternatives = {
        Alternative{"message_start", "MessageStart"},
        Alternative{"content_block_start", "ContentBlockStart"},
        Alternative{"content_block_delta", "ContentBlockDelta"},
        Alternative{"content_block_stop", "ContentBlockStop"},
        Alternative{"message_delta", "MessageDelta"},
        Alternative{"message_stop", "MessageStop", AltForm::Unit},
        Alternative{"ping", "Ping", AltForm::Unit},
        Alternative{"error", "Error", AltForm::Newtype},
    };
};

} // namespace xstd::json
