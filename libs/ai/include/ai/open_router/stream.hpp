/*
 * Maps the JSON of one streamed chunk onto plain structs. A ResponseStream holds choices, each
 * choice holds a MessageDelta, and a delta may hold pieces of tool calls. The Enum and Record
 * specialisations at the end tie each JSON key or text to a member. A new member therefore needs
 * an entry there as well.
 */
#pragma once

// The streamed chunks of the OpenRouter kind. Read only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/json.hpp"

namespace ai::open_router::stream {

enum class Role { User, Assistant, System, Tool };

struct Function {
    std::optional<std::string> name;
    // The arguments text as sent in this chunk.
    std::optional<std::string> arguments;
};

struct ToolCall {
    // Ties the pieces of one call together across chunks, since id and function may be absent from
    // later pieces. Arguments `{"a":` and then `1}`, both at index 0, join to `{"a":1}`.
    std::uint64_t index = 0;
    std::optional<std::string> id;
    std::optional<Function> function;
};

// Every member is optional so that a part the chunk leaves out (nullopt) stays distinct from one
// sent as empty text.
struct MessageDelta {
    std::optional<Role> role;
    std::optional<std::string> content;
    std::optional<std::string> reasoning;
    std::optional<std::vector<ToolCall>> tool_calls;
};

struct ChoiceDelta {
    std::uint32_t index = 0;
    MessageDelta delta;
    // Kept as text rather than an enum, so a reason this code has no name for can still be held.
    std::optional<std::string> finish_reason;
};

struct Usage {
    std::uint64_t prompt_tokens = 0;
    std::uint64_t completion_tokens = 0;
    std::uint64_t total_tokens = 0;
};

struct ResponseStream {
    std::optional<std::string> id;
    // Unix time in seconds; the unsigned 32-bit range ends at 4294967295, in the year 2106.
    std::uint32_t created = 0;
    std::string model;
    std::vector<ChoiceDelta> choices;
    // Nullopt means the chunk carried no counts, which differs from a Usage whose counts are all
    // 0.
    std::optional<Usage> usage;

    // Returns one chunk's own content by value; joining the deltas of successive chunks is left to
    // the caller.
    static xstd::Result<ResponseStream> deserialize(std::string_view json);
};

} // namespace ai::open_router::stream

namespace xstd::json {

template <>
struct Enum<ai::open_router::stream::Role> {
    using E = ai::open_router::stream::Role;
    static constexpr std::string_view name = "Role";
    // Pairs each role with its lower-case JSON text, such as "user" for Role::User. A role added
    // to the enum needs a row here too.
    static constexpr std::array values = {
        EnumValue<E>{E::User, "user", "User"},
        EnumValue<E>{E::Assistant, "assistant", "Assistant"},
        EnumValue<E>{E::System, "system", "System"},
        EnumValue<E>{E::Tool, "tool", "Tool"},
    };
};
template <>
struct Record<ai::open_router::stream::Function> {
    using T = ai::open_router::stream::Function;
    static constexpr std::string_view name = "Function";
    static constexpr auto fields = std::tuple{field("name", &T::name), field("arguments", &T::arguments)};
};
template <>
struct Record<ai::open_router::stream::ToolCall> {
    using T = ai::open_router::stream::ToolCall;
    static constexpr std::string_view name = "ToolCall";
    static constexpr auto fields = std::tuple{field("index", &T::index), field("id", &T::id), field("function", &T::function)};
};
template <>
struct Record<ai::open_router::stream::MessageDelta> {
    using T = ai::open_router::stream::MessageDelta;
    static constexpr std::string_view name = "MessageDelta";
    static constexpr auto fields = std::tuple{
        field("role", &T::role),
        field("content", &T::content),
        field("reasoning", &T::reasoning),
        field("tool_calls", &T::tool_calls),
    };
};
template <>
struct Record<ai::open_router::stream::ChoiceDelta> {
    using T = ai::open_router::stream::ChoiceDelta;
    static constexpr std::string_view name = "ChoiceDelta";
    static constexpr auto fields =
        std::tuple{field("index", &T::index), field("delta", &T::delta), field("finish_reason", &T::finish_reason)};
};
template <>
struct Record<ai::open_router::stream::Usage> {
    using T = ai::open_router::stream::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("prompt_tokens", &T::prompt_tokens),
        field("completion_tokens", &T::completion_tokens),
        field("total_tokens", &T::total_tokens),
    };
};
template <>
struct Record<ai::open_router::stream::ResponseStream> {
    using T = ai::open_router::stream::ResponseStream;
    static constexpr std::string_view name = "ResponseStream";
    // The strings are the wire keys and the member pointers supply the types, so a member can be
    // renamed freely as long as its string stays.
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("created", &T::created),
        field("model", &T::model),
        field("choices", &T::choices),
        field("usage", &T::usage),
    };
};

} // namespace xstd::json
