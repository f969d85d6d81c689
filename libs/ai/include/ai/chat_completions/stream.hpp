/*
 * Reads one streamed chunk into either Ok, a piece of the reply, or Err, a provider's error. The
 * chunks bear no tag, so ResponseStream::deserialize has to tell the two apart by their shape,
 * through the Untagged specialization at the end. The text lies in Ok::choices, in the content of
 * a choice's delta; joining the pieces over several chunks is left to the caller.
 */
#pragma once

// The streamed chunks of the chat-completions family. Read only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai/json.hpp"

namespace ai::chat_completions::stream {

enum class Role { User, Assistant, System };

struct Delta {
    // Optional, since a chunk may carry text without repeating who speaks.
    std::optional<Role> role;
    // The reply text this chunk carries.
    std::optional<std::string> content;
};

struct ChoiceDelta {
    // Tells which of several parallel choices the delta continues; pieces with different indexes
    // belong to different replies.
    std::uint32_t index = 0;
    Delta delta;
    // Held as received.
    std::optional<std::string> finish_reason;
};

struct Usage {
    std::uint32_t prompt_tokens = 0;
    std::uint32_t completion_tokens = 0;
    std::uint32_t total_tokens = 0;
};

struct Error {
    std::string message;
};

// Just usage is optional. The other members help to tell a reply from an error chunk, so making
// them optional could let an error object pass as a reply with no choices.
struct Ok {
    std::uint64_t created = 0;
    std::string model;
    std::vector<ChoiceDelta> choices;
    std::optional<Usage> usage;
};
// A chunk such as {"error":{"message":"m"}} ends up here. It is a successful read, so callers must
// look at the alternative as well as the Result.
struct Err {
    Error error;
};

// A reply chunk, or else an error chunk: the reply shape is tried first.
struct ResponseStream : std::variant<Ok, Err> {
    using variant::variant;

    static xstd::Result<ResponseStream> deserialize(std::string_view json);
};

} // namespace ai::chat_completions::stream

namespace xstd::json {

template <>
struct Enum<ai::chat_completions::stream::Role> {
    using E = ai::chat_completions::stream::Role;
    static constexpr std::string_view name = "Role";
    // The second string is the spelling in the JSON, in lower case; the third is the value's name.
    static constexpr std::array values = {
        EnumValue<E>{E::User, "user", "User"},
        EnumValue<E>{E::Assistant, "assistant", "Assistant"},
        EnumValue<E>{E::System, "system", "System"},
    };
};
template <>
struct Record<ai::chat_completions::stream::Delta> {
    using T = ai::chat_completions::stream::Delta;
    static constexpr std::string_view name = "Delta";
    static constexpr auto fields = std::tuple{field("role", &T::role), field("content", &T::content)};
};
template <>
struct Record<ai::chat_completions::stream::ChoiceDelta> {
    using T = ai::chat_completions::stream::ChoiceDelta;
    static constexpr std::string_view name = "ChoiceDelta";
    static constexpr auto fields =
        std::tuple{field("index", &T::index), field("delta", &T::delta), field("finish_reason", &T::finish_reason)};
};
template <>
struct Record<ai::chat_completions::stream::Usage> {
    using T = ai::chat_completions::stream::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("prompt_tokens", &T::prompt_tokens),
        field("completion_tokens", &T::completion_tokens),
        field("total_tokens", &T::total_tokens),
    };
};
template <>
struct Record<ai::chat_completions::stream::Error> {
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{field("message", &ai::chat_completions::stream::Error::message)};
};
template <>
struct Record<ai::chat_completions::stream::Ok> {
    using T = ai::chat_completions::stream::Ok;
    static constexpr std::string_view name = "Ok";
    static constexpr auto fields = std::tuple{
        field("created", &T::created),
        field("model", &T::model),
        field("choices", &T::choices),
        field("usage", &T::usage),
    };
};
template <>
struct Record<ai::chat_completions::stream::Err> {
    static constexpr std::string_view name = "Err";
    static constexpr auto fields = std::tuple{field("error", &ai::chat_completions::stream::Err::error)};
};
template <>
struct Untagged<ai::chat_completions::stream::ResponseStream> {
    static constexpr std::string_view name = "ResponseStream";
    // Names the alternatives in the variant's order, Ok before Err. As the first shape that fits
    // wins, the order is part of the behaviour and must stay the same in both places.
    static constexpr std::array kinds = {std::string_view("Ok"), std::string_view("Err")};
};

} // namespace xstd::json
