/*
 * Converts request messages to OpenRouter messages and leaves out those whose content is empty, so
 * the result can be shorter than the request. Content is converted first and tested afterwards, so
 * a message made up solely of unsupported parts is dropped as well.
 */
#include "ai/open_router/message.hpp"

namespace ai::open_router {

MessageContent MessageContent::from_content(Content content)
{
    if (const auto* text = content.as_text())
        return MessageContent(*text);
    std::vector<Part> parts;
    for (auto& part : *content.as_parts()) {
        if (auto* text = std::get_if<ai::TextPart>(&part))
            parts.emplace_back(TextPart{std::move(text->text)});
        else if (auto* image = std::get_if<Base64File>(&part))
            parts.emplace_back(ImagePart{png_data_url(image->base64)});
    }
    return MessageContent(std::move(parts));
}

bool MessageContent::is_empty() const
{
    if (const auto* text = std::get_if<SharedString>(this))
        return text->empty();
    // One filled part is enough: the texts "" and "hi" together are not empty, while "" alone or a
    // list without parts is.
    for (const auto& part : std::get<std::vector<Part>>(*this)) {
        bool filled = std::visit(
            [](const auto& p) {
                if constexpr (std::is_same_v<std::decay_t<decltype(p)>, TextPart>)
                    return !p.text.empty();
                else
                    return !p.image_url.empty();
            },
            static_cast<const Part::variant&>(part));
        if (filled)
            return false;
    }
    return true;
}

std::vector<Message> messages_from_request(std::vector<RequestMessage> messages)
{
    std::vector<Message> out;
    // An upper bound, since empty messages are skipped.
    out.reserve(messages.size());
    for (auto& m : messages) {
        if (auto* user = std::get_if<ai::UserMessage>(&m)) {
            auto content = MessageContent::from_content(std::move(user->content));
            if (!content.is_empty())
                out.emplace_back(UserMessage{std::move(content)});
        } else {
            // std::get throws std::bad_variant_access for a third kind of message, so a new kind
            // needs its own branch.
            auto content = MessageContent::from_content(std::move(std::get<ai::AssistantMessage>(m).content));
            if (!content.is_empty())
                out.emplace_back(AssistantMessage{std::move(content), {}});
        }
    }
    return out;
}

} // namespace ai::open_router
