/*
 * Converts shared message content to Anthropic's form: plain text stays one string, while parts
 * become text and image blocks in their order, without parts of any other kind.
 */
#include "ai/anthropic/message_content.hpp"

namespace ai::anthropic {

MessageContent MessageContent::from_content(Content content)
{
    if (const auto* text = content.as_text())
        return MessageContent(*text);
    std::vector<Part> blocks;
    for (auto& part : *content.as_parts()) {
        if (auto* text = std::get_if<TextPart>(&part)) {
            blocks.emplace_back(TextBlock{std::move(text->text), std::nullopt});
        } else if (auto* image = std::get_if<Base64File>(&part)) {
            // The media type is fixed, so the base64 data must be PNG.
            ImageSource source{SharedString::from_static("base64"), SharedString::from_static("image/png"),
                               std::move(image->base64)};
            blocks.emplace_back(ImageBlock{std::move(source), std::nullopt});
        }
    }
    return MessageContent(std::move(blocks));
}

} // namespace ai::anthropic
