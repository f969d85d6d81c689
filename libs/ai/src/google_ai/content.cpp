/*
 * Converts shared content to Google AI content with the user role, keeping text and base64 images
 * in order.
 */
#include "ai/google_ai/content.hpp"

namespace ai::google_ai {

std::optional<Part> Part::from_message_part(ai::Part part)
{
    if (auto* text = std::get_if<ai::TextPart>(&part))
        return Part(TextPart{std::move(text->text), std::nullopt});
    if (auto* image = std::get_if<Base64File>(&part)) {
        // The label is fixed, so the data must be PNG; the part also gets the constant placeholder
        // signature.
        InlineData data{SharedString::from_static("image/png"), std::move(image->base64), std::nullopt};
        return Part(InlineDataPart{std::move(data), SharedString::from_static(placeholder_thought_signature)});
    }
    // Tells from_message_content to skip the part, so its list of parts can stay empty.
    return std::nullopt;
}

Content Content::from_message_content(ai::Content content)
{
    Content out;
    out.role = Role::User;
    if (auto* text = content.as_text()) {
        out.parts.emplace_back(TextPart{*text, std::nullopt});
        return out;
    }
    for (auto& part : *content.as_parts())
        if (auto converted = Part::from_message_part(std::move(part)))
            out.parts.push_back(std::move(*converted));
    return out;
}

} // namespace ai::google_ai
