/*
 * Turns request messages into chat completions messages, one for one and in the same order,
 * converting each one's content on the way.
 */
#include "ai/chat_completions/message.hpp"

namespace ai::chat_completions {

MessageContent MessageContent::from_content(Content content)
{
    if (const auto* text = content.as_text())
        return MessageContent(*text);
    std::vector<Input> inputs;
    // Part kinds other than text and base64 images are dropped, so the list can end up empty.
    for (auto& part : *content.as_parts()) {
        if (auto* text = std::get_if<TextPart>(&part))
            inputs.emplace_back(TextInput{std::move(text->text)});
        else if (auto* image = std::get_if<Base64File>(&part))
            inputs.emplace_back(ImageInput{ImageUrl{png_data_url(image->base64), std::nullopt}});
    }
    return MessageContent(std::move(inputs));
}

Message Message::from_request_message(RequestMessage message)
{
    if (auto* user = std::get_if<ai::UserMessage>(&message))
        return Message(chat_completions::UserMessage{MessageContent::from_content(std::move(user->content))});
    // std::get throws std::bad_variant_access if the message is neither kind, so a further kind of
    // request message needs its own branch above.
    auto& assistant = std::get<ai::AssistantMessage>(message);
    return Message(chat_completions::AssistantMessage{MessageContent::from_content(std::move(assistant.content))});
}

std::vector<Message> messages_from_request(std::vector<RequestMessage> messages)
{
    std::vector<Message> out;
    out.reserve(messages.size());
    for (auto& m : messages)
        out.push_back(Message::from_request_message(std::move(m)));
    return out;
}

} // namespace ai::chat_completions
