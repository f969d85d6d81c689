/*
 * Converts message content into Responses API input: plain text becomes one part, and a list of
 * parts keeps its order.
 */
#include "ai/responses/items.hpp"

namespace ai::responses {

std::vector<InputContent> input_content_from_content(ai::Content content)
{
    std::vector<InputContent> out;
    if (const auto* text = content.as_text()) {
        out.emplace_back(InputText{*text});
        return out;
    }
    // A part that is neither text nor image adds nothing, so the result can be shorter than the
    // list.
    for (auto& part : *content.as_parts()) {
        if (auto* text = std::get_if<ai::TextPart>(&part)) {
            out.emplace_back(InputText{std::move(text->text)});
        } else if (auto* image = std::get_if<Base64File>(&part)) {
            out.emplace_back(InputImage{ImageDetail::Auto, std::nullopt,
                                        png_data_url(image->base64)});
        }
    }
    return out;
}

} // namespace ai::responses
