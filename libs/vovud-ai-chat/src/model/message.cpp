#include "vovud-ai-chat/model/message.hpp"

namespace vovud_ai_chat::xmodels {

std::string_view to_string(Role role)
{
    return role == Role::Assistant ? "Assistant" : "User";
}

void append_message_text(Message& message, std::string_view chunk)
{
    if (!message.content) {
        message.content = ai::Content(rizu::SharedString(chunk));
        return;
    }
    // Grows in place: copies held by the views and the store writer keep
    // the text they were given.
    if (auto* text = message.content->as_text()) {
        text->append(chunk);
        return;
    }
    auto& parts = *message.content->as_parts();
    if (!parts.empty()) {
        if (auto* last = std::get_if<ai::TextPart>(&parts.back())) {
            last->text.append(chunk);
            return;
        }
    }
    parts.push_back(ai::TextPart{rizu::SharedString(chunk)});
}

void add_message_part(Message& message, const ai::Part& part)
{
    if (auto text = part.text()) {
        append_message_text(message, text->view());
        return;
    }
    if (!message.content) {
        message.content = ai::Content(std::vector<ai::Part>{part});
        return;
    }
    message.content->push_part(part);
}

} // namespace vovud_ai_chat::xmodels
