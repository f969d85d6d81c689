/*
 * Builds the JSON of an OpenRouter request from the conversation. messages_from_request turns
 * request messages into Message values, whose role is not a member but follows from the variant
 * alternative and is written as the tag. Content is either one string or a list of text and image
 * parts, and tool definitions use the same tagging as the parts. The variants and the alternative
 * lists further down belong together: a new kind has to be added to both, in the same order.
 */
#pragma once

// Request records of the OpenRouter kind: messages with four roles, earlier
// tool calls and tool definitions. Written only.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/json.hpp"
#include "ai/provider_response.hpp"

namespace ai::open_router {

struct TextPart {
    SharedString text;
};
struct ImagePart {
    // The image address, written as a bare string.
    SharedString image_url;
};
struct Part : std::variant<TextPart, ImagePart> {
    using variant::variant;
};

// Written without a tag, so the alternative held decides the JSON shape: a SharedString gives
// "hi", a vector of parts gives an array of tagged objects.
struct MessageContent : std::variant<SharedString, std::vector<Part>> {
    using variant::variant;

    static MessageContent from_content(Content content);
    // Empty: a blank plain text, or no part with a non-empty text or address.
    bool is_empty() const;
};

// Contrast with Function::parameters, which is a JSON value: arguments go out as an escaped
// string, for example "{\"n\":1}", and not as a nested object.
struct FunctionContent {
    std::string name;
    // JSON text held in a string.
    std::string arguments;
};

enum class ToolCallType { Function };

// An earlier call by the assistant. Its id is what a later ToolMessage repeats in tool_call_id, so
// both must be kept unchanged for the result to find its call.
struct ToolCall {
    std::string id;
    ToolCallType type = ToolCallType::Function;
    FunctionContent function;
};

// Text and tool calls are independent: a turn that only calls tools has no content, and one that
// only speaks has an empty list.
struct AssistantMessage {
    std::optional<MessageContent> content;
    std::vector<ToolCall> tool_calls;
};
struct UserMessage {
    MessageContent content;
};
struct SystemMessage {
    MessageContent content;
};
// The result of one tool call; several results need several messages, as there is room for a
// single id.
struct ToolMessage {
    MessageContent content;
    std::string tool_call_id;
};

struct Message : std::variant<AssistantMessage, UserMessage, SystemMessage, ToolMessage> {
    using variant::variant;
};

// The conversation as OpenRouter messages; messages whose content converts to
// nothing are left out.
std::vector<Message> messages_from_request(std::vector<RequestMessage> messages);

struct Function {
    std::string name;
    std::optional<std::string> description;
    std::optional<xstd::json::Value> parameters;
};

struct FunctionTool {
    Function function;
};
// A variant of one alternative, so that the tag "function" is written beside the function object.
struct Tool : std::variant<FunctionTool> {
    using variant::variant;
};

} // namespace ai::open_router

template <>
struct xstd::json::Record<ai::open_router::TextPart> {
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = std::tuple{field("text", &ai::open_router::TextPart::text)};
};
template <>
struct xstd::json::Record<ai::open_router::ImagePart> {
    static constexpr std::string_view name = "Image";
    // The name image_url appears twice in the JSON: as the tag value of the part and as the key
    // that holds the address.
    static constexpr auto fields = std::tuple{field("image_url", &ai::open_router::ImagePart::image_url)};
};
template <>
struct xstd::json::Tagged<ai::open_router::Part> {
    static constexpr std::string_view name = "Part";
    static constexpr std::array alternatives = {Alternative{"text", "Text"}, Alternative{"image_url", "Image"}};
};
template <>
struct xstd::json::Untagged<ai::open_router::MessageContent> {
    static constexpr std::string_view name = "MessageContent";
    // Labels for the variant's alternatives in their order: Plain is the single string, Multipart
    // the list of parts.
    static constexpr std::array kinds = {std::string_view("Plain"), std::string_view("Multipart")};
};
template <>
struct xstd::json::Record<ai::open_router::FunctionContent> {
    using T = ai::open_router::FunctionContent;
    static constexpr std::string_view name = "FunctionContent";
    static constexpr auto fields = std::tuple{field("name", &T::name), field("arguments", &T::arguments)};
};
template <>
struct xstd::json::Enum<ai::open_router::ToolCallType> {
    static constexpr std::string_view name = "ToolCallType";
    // The only value, and the default in ToolCall, so a call is written with type "function"
    // without the caller setting it.
    static constexpr std::array values = {
        EnumValue<ai::open_router::ToolCallType>{ai::open_router::ToolCallType::Function, "function", "Function"}};
};
template <>
struct xstd::json::Record<ai::open_router::ToolCall> {
    using T = ai::open_router::ToolCall;
    static constexpr std::string_view name = "ToolCall";
    static constexpr auto fields = std::tuple{field("id", &T::id), field("type", &T::type), field("function", &T::function)};
};
template <>
struct xstd::json::Record<ai::open_router::AssistantMessage> {
    using T = ai::open_router::AssistantMessage;
    static constexpr std::string_view name = "Assistant";
    // The two fields treat absence differently. Missing content is still written, as
    // "content":null, while an empty tool_calls leaves its key out instead of writing [].
    static constexpr auto fields = std::tuple{
        field("content", &T::content).write_null(),
        field("tool_calls", &T::tool_calls).omit_if_empty(),
    };
};
template <>
struct xstd::json::Record<ai::open_router::UserMessage> {
    static constexpr std::string_view name = "User";
    static constexpr auto fields = std::tuple{field("content", &ai::open_router::UserMessage::content)};
};
template <>
struct xstd::json::Record<ai::open_router::SystemMessage> {
    static constexpr std::string_view name = "System";
    static constexpr auto fields = std::tuple{field("content", &ai::open_router::SystemMessage::content)};
};
template <>
struct xstd::json::Record<ai::open_router::ToolMessage> {
    using T = ai::open_router::ToolMessage;
    static constexpr std::string_view name = "Tool";
    static constexpr auto fields = std::tuple{field("content", &T::content), field("tool_call_id", &T::tool_call_id)};
};
template <>
struct xstd::json::Tagged<ai::open_router::Message> {
    static constexpr std::string_view name = "Message";
    // Makes the role the tag of a message. Part and Tool set no key and so use the codec's own.
    static constexpr std::string_view tag_key = "role";
    static constexpr std::array alternatives = {
        Alternative{"assistant", "Assistant"},
        Alternative{"user", "User"},
        Alternative{"system", "System"},
        Alternative{"tool", "Tool"},
    };
};
template <>
struct xstd::json::Record<ai::open_router::Function> {
    using T = ai::open_router::Function;
    static constexpr std::string_view name = "Function";
    // A function with only a name still writes all three keys, with null for the description and
    // the parameters.
    static constexpr auto fields = std::tuple{
        field("name", &T::name),
        field("description", &T::description).write_null(),
        field("parameters", &T::parameters).write_null(),
    };
};
template <>
struct xstd::json::Record<ai::open_router::FunctionTool> {
    // This wrapper and the record inside it share the name Function; the specialised type keeps
    // them apart, not the name.
    static constexpr std::string_view name = "Function";
    static constexpr auto fields = std::tuple{field("function", &ai::open_router::FunctionTool::function)};
};
template <>
struct xstd::json::Tagged<ai::open_router::Tool> {
    static constexpr std::string_view name = "Tool";
    static constexpr std::array alternatives = {Alternative{"function", "Function"}};
};
