/*
 * Models one message body as nested C++ variants and describes to the xstd::json layer how they
 * look as JSON. from_content turns the program's own Content into a MessageContent, which is
 * either a plain text or a vector of Part blocks. The specializations at the end then drive the
 * writing: a Record lists an object's keys, a Tagged picks a "type" string for a variant, and an
 * Untagged writes the held value with no wrapper. A new block kind therefore needs a struct, a
 * Record, a place in the variant and an entry in the tag table.
 */
#pragma once

// The content of one messages-API request message: a text, or a list of
// content blocks. Written only.

#include <string>
#include <variant>
#include <vector>

#include "ai/content.hpp"
#include "ai/json.hpp"

namespace ai::anthropic {

enum class CacheType { Ephemeral };

struct CacheControl {
    CacheType cache_type = CacheType::Ephemeral;
};

struct ImageSource {
    SharedString source_type; // "base64" for inline data
    SharedString media_type;
    SharedString data;
};

struct TextBlock {
    SharedString text;
    std::optional<CacheControl> cache_control;
};
struct ThinkingBlock {
    SharedString thinking;
    SharedString signature;
    std::optional<CacheControl> cache_control;
};
// Unlike the thinking block it has no cache_control member, so a cache marker cannot be put on it.
struct RedactedThinkingBlock {
    SharedString data;
};
struct ImageBlock {
    ImageSource source;
    std::optional<CacheControl> cache_control;
};
struct ToolUseBlock {
    std::string id;
    std::string name;
    // A JSON value rather than JSON text, so it is written as a nested object and not as a quoted
    // string.
    xstd::json::Value input;
    std::optional<CacheControl> cache_control;
};

struct ToolResultText {
    std::string text;
};
struct ToolResultImage {
    ImageSource source;
};
struct ToolResultPart : std::variant<ToolResultText, ToolResultImage> {
    using variant::variant;
};
// The string comes first, so a default-constructed value is an empty text, not an empty list.
struct ToolResultContent : std::variant<std::string, std::vector<ToolResultPart>> {
    using variant::variant;
};

struct ToolResultBlock {
    std::string tool_use_id;
    // A plain bool has no unset state: a result counts as a success unless the code that builds it
    // sets this.
    bool is_error = false;
    ToolResultContent content;
    std::optional<CacheControl> cache_control;
};

// The alternatives stand in the same order as the tags in Tagged<Part> below; keep the two lists
// in step when adding or moving a kind.
struct Part : std::variant<TextBlock, ThinkingBlock, RedactedThinkingBlock, ImageBlock, ToolUseBlock, ToolResultBlock> {
    using variant::variant;
};

struct MessageContent : std::variant<SharedString, std::vector<Part>> {
    using variant::variant;

    // Text stays text; Text parts become text blocks and Base64File parts PNG
    // image blocks; other parts give nothing.
    static MessageContent from_content(Content content);
};

} // namespace ai::anthropic

template <>
struct xstd::json::Enum<ai::anthropic::CacheType> {
    static constexpr std::string_view name = "CacheType";
    static constexpr std::array values = {
        EnumValue<ai::anthropic::CacheType>{ai::anthropic::CacheType::Ephemeral, "ephemeral", "Ephemeral"}};
};
template <>
struct xstd::json::Record<ai::anthropic::CacheControl> {
    static constexpr std::string_view name = "CacheControl";
    // The JSON key is "type" while the C++ member is cache_type; as() keeps the member's name
    // beside the key. A default CacheControl is thus written as {"type":"ephemeral"}.
    static constexpr auto fields = std::tuple{field("type", &ai::anthropic::CacheControl::cache_type).as("cache_type")};
};
template <>
struct xstd::json::Record<ai::anthropic::ImageSource> {
    using T = ai::anthropic::ImageSource;
    static constexpr std::string_view name = "ImageSource";
    // This "type" is an ordinary member of the source and separate from the tag of the block
    // around it:
    // {"type":"image","source":{"type":"base64","media_type":"image/png","data":"..."}}.
    static constexpr auto fields = std::tuple{
        field("type", &T::source_type).as("source_type"),
        field("media_type", &T::media_type),
        field("data", &T::data),
    };
};
template <>
struct xstd::json::Record<ai::anthropic::TextBlock> {
    using T = ai::anthropic::TextBlock;
    // The name is "Text", not the struct's name, and equals the second string of the "text" entry
    // in Tagged<Part>.
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = std::tuple{field("text", &T::text), field("cache_control", &T::cache_control)};
};
template <>
struct xstd::json::Record<ai::anthropic::ThinkingBlock> {
    using T = ai::anthropic::ThinkingBlock;
    static constexpr std::string_view name = "Thinking";
    static constexpr auto fields = std::tuple{
        field("thinking", &T::thinking),
        field("signature", &T::signature),
        field("cache_control", &T::cache_control),
    };
};
template <>
struct xstd::json::Record<ai::anthropic::RedactedThinkingBlock> {
    static constexpr std::string_view name = "RedactedThinking";
    static constexpr auto fields = std::tuple{field("data", &ai::anthropic::RedactedThinkingBlock::data)};
};
template <>
struct xstd::json::Record<ai::anthropic::ImageBlock> {
    using T = ai::anthropic::ImageBlock;
    static constexpr std::string_view name = "Image";
    static constexpr auto fields = std::tuple{field("source", &T::source), field("cache_control", &T::cache_control)};
};
template <>
struct xstd::json::Record<ai::anthropic::ToolUseBlock> {
    using T = ai::anthropic::ToolUseBlock;
    static constexpr std::string_view name = "ToolUse";
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("name", &T::name),
        field("input", &T::input),
        field("cache_control", &T::cache_control),
    };
};
template <>
struct xstd::json::Record<ai::anthropic::ToolResultText> {
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = std::tuple{field("text", &ai::anthropic::ToolResultText::text)};
};
template <>
struct xstd::json::Record<ai::anthropic::ToolResultImage> {
    static constexpr std::string_view name = "Image";
    static constexpr auto fields = std::tuple{field("source", &ai::anthropic::ToolResultImage::source)};
};
template <>
struct xstd::json::Tagged<ai::anthropic::ToolResultPart> {
    static constexpr std::string_view name = "ToolResultPart";
    // A tool result may hold just these two kinds; its parts have their own table, separate from
    // that of the message blocks, and carry no cache marker of their own.
    static constexpr std::array alternatives = {
        Alternative{"text", "Text"},
        Alternative{"image", "Image"},
    };
};
template <>
struct xstd::json::Untagged<ai::anthropic::ToolResultContent> {
    static constexpr std::string_view name = "ToolResultContent";
};
template <>
struct xstd::json::Record<ai::anthropic::ToolResultBlock> {
    using T = ai::anthropic::ToolResultBlock;
    static constexpr std::string_view name = "ToolResult";
    static constexpr auto fields = std::tuple{
        field("tool_use_id", &T::tool_use_id),
        field("is_error", &T::is_error),
        field("content", &T::content),
        field("cache_control", &T::cache_control),
    };
};
template <>
struct xstd::json::Tagged<ai::anthropic::Part> {
    static constexpr std::string_view name = "Part";
    // The first string is the tag on the wire, the second the alternative's name. A ToolUseBlock,
    // for example, becomes {"type":"tool_use","id":"...","name":"...","input":{...}}, the tag
    // lying beside the block's own fields.
    static constexpr std::array alternatives = {
        Alternative{"text", "Text"},
        Alternative{"thinking", "Thinking"},
        Alternative{"redacted_thinking", "RedactedThinking"},
        Alternative{"image", "Image"},
        Alternative{"tool_use", "ToolUse"},
        Alternative{"tool_result", "ToolResult"},
    };
};
template <>
struct xstd::json::Untagged<ai::anthropic::MessageContent> {
    // Without a tag the JSON kind alone tells the forms apart: a text is written as "hi", a list
    // as [{"type":"text","text":"hi"}].
    static constexpr std::string_view name = "MessageContent";
};
