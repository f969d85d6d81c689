/*
 * Converts the program's request messages to the JSON shape of this provider family.
 * messages_from_request takes the whole conversation, Message::from_request_message makes one
 * message, and MessageContent::from_content makes its body, a bare text or a list of Input parts.
 * The role is not stored in a field: which of the three message structs the variant holds decides
 * it, and the Tagged table below writes it out.
 */
#pragma once

// Request messages of the chat-completions family (xAI, Vercel v0, LM Studio,
// PublicAI, Hugging Face). Written only.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/json.hpp"
#include "ai/provider_response.hpp"

namespace ai::chat_completions {

struct ImageUrl {
    SharedString url;
    // Passed through to the provider as is.
    std::optional<std::string> detail;
};

struct TextInput {
    SharedString text;
};
struct ImageInput {
    ImageUrl image_url;
};
// Same order as the two tags in Tagged<Input>; change both together.
struct Input : std::variant<TextInput, ImageInput> {
    using variant::variant;
};

struct MessageContent : std::variant<SharedString, std::vector<Input>> {
    using variant::variant;

    // Text stays text; of the parts only Text and Base64File (as a PNG data
    // URL) are sent, and a list with nothing to send is an empty list.
    static MessageContent from_content(Content content);
};

// The three message structs have the same single member; they are separate types so that the
// variant alternative can stand for the role.
struct AssistantMessage {
    MessageContent content;
};
struct UserMessage {
    MessageContent content;
};
struct SystemMessage {
    MessageContent content;
};

struct Message : std::variant<AssistantMessage, UserMessage, SystemMessage> {
    using variant::variant;

    // The provider's id of an earlier reply is not sent.
    static Message from_request_message(RequestMessage message);
};

// Takes the list by value, so a caller that no longer needs it can move it in.
std::vector<Message> messages_from_request(std::vector<RequestMessage> messages);

} // namespace ai::chat_completions

template <>
struct xstd::json::Record<ai::chat_completions::ImageUrl> {
    using T = ai::chat_completions::ImageUrl;
    static constexpr std::string_view name = "ImageUrl";
    static constexpr auto fields = std::tuple{field("url", &T::url), field("detail", &T::detail)};
};
template <>
struct xstd::json::Record<ai::chat_completions::TextInput> {
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = std::tuple{field("text", &ai::chat_completions::TextInput::text)};
};
template <>
struct xstd::json::Record<ai::chat_completions::ImageInput> {
    static constexpr std::string_view name = "Image";
    static constexpr auto fields = std::tuple{field("image_url", &ai::chat_completions::ImageInput::image_url)};
};
template <>
struct xstd::json::Tagged<ai::chat_completions::Input> {
    static constexpr std::string_view name = "Input";
    // "image_url" is both the tag and the key of the nested object:
    // {"type":"image_url","image_url":{"url":"data:image/png;base64,..."}}. The alternative's name
    // is "Image", as in the Record above.
    static constexpr std::array alternatives = {Alternative{"text", "Text"}, Alternative{"image_url", "Image"}};
};
template <>
struct xstd::json::Untagged<ai::chat_completions::MessageContent> {
    // No tag is written: a text gives a JSON string and a list gives an array, even when it is
    // empty.
    static constexpr std::string_view name = "MessageContent";
};
template <>
struct xstd::json::Record<ai::chat_completions::AssistantMessage> {
    static constexpr std::string_view name = "Assistant";
    static constexpr auto fields = std::tuple{field("content", &ai::chat_completions::AssistantMessage::content)};
};
template <>
struct xstd::json::Record<ai::chat_completions::UserMessage> {
    static constexpr std::string_view name = "User";
    static constexpr auto fields = std::tuple{field("content", &ai::chat_completions::UserMessage::content)};
};
template <>
struct xstd::json::Record<ai::chat_completions::SystemMessage> {
    static constexpr std::string_view name = "System";
    static constexpr auto fields = std::tuple{field("content", &ai::chat_completions::SystemMessage::content)};
};
template <>
struct xstd::json::Tagged<ai::chat_completions::Message> {
    static constexpr std::string_view name = "Message";
    // Puts the tag under "role" in place of "type", so a UserMessage with the text "hi" becomes
    // {"role":"user","content":"hi"}.
    static constexpr std::string_view tag_key = "role";
    static constexpr std::array alternatives = {
        Alternative{"assistant", "Assistant"},
        Alternative{"user", "User"},
        Alternative{"system", "System"},
    };
};
