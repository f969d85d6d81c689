/*
 * Prepares stored messages for sending to a provider. request_message picks the tail of the
 * conversation and passes each message's content to request_content, which rewrites it part by
 * part: text is kept, links become text, and files go through file_part, where images turn into
 * base64 and PDF or plain text files into text. Files are read from disk during the call, and a
 * part that cannot be converted is left out instead of failing the request.
 */
#include "vovud-ai-chat/providers/request_content.hpp"

#include <fmt/format.h>

#include "ai/json.hpp"
#include "files.hpp"
#include "vovud-ai-chat/model/transient_conversation.hpp"
#include "xfile/checks.hpp"
#include "xlog/log.hpp"
#include "xstd/encoding.hpp"

namespace vovud_ai_chat::xai::content {

namespace {

constexpr std::string_view content_log = "vovud_ai_chat::xai::content";

// Decides by the bytes, not by the file name or extension. Returns nullopt for a file that cannot
// be read, a PDF whose text cannot be extracted or a kind not handled here, and request_content
// then drops the part. The name is empty when the file has none.
std::optional<ai::Part> file_part(const ai::File& file)
{
    const std::string name(file.name ? file.name->view() : std::string_view());
    auto bytes = files::read_file(std::filesystem::path(std::string(file.path.view())), xmodels::max_attachment_bytes);
    if (!bytes) {
        XLOG_WARN(content_log, "Check file name={} in files data, it should be available", name);
        return std::nullopt;
    }
    if (xfile::is_image_file(*bytes))
        return ai::Part(ai::Base64File{rizu::SharedString(xstd::base64_encode(*bytes))});
    // Checked before plain text, so a PDF that would also pass the text check still has its text
    // extracted.
    if (xfile::is_pdf_file(*bytes)) {
        auto text = files::pdf_text(*bytes);
        XLOG_DEBUG(content_log, "File, pdf content={}", text ? *text : text.error().to_string());
        if (!text)
            return std::nullopt;
        return ai::Part(ai::TextPart{rizu::SharedString(fmt::format("File name: {}:\n\nFile content: {}", name, *text))});
    }
    if (xfile::is_text_file(*bytes)) {
        // A view into bytes without a copy; it is valid because the formatted string is built
        // before bytes goes out of scope.
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        XLOG_DEBUG(content_log, "File, plain text content={}", text);
        return ai::Part(ai::TextPart{rizu::SharedString(fmt::format("File name: {}:\n\nFile content: {}", name, text))});
    }
    return std::nullopt;
}

} // namespace

// Plain text content is returned as it is. Part kinds other than text, file and link add nothing
// to the result, so it can hold fewer parts than the input, or none.
ai::Content request_content(const ai::Content& content)
{
    if (content.is_text())
        return content;
    std::vector<ai::Part> parts;
    for (const auto& part : *content.as_parts()) {
        if (const auto* text = std::get_if<ai::TextPart>(&part)) {
            parts.emplace_back(*text);
        } else if (const auto* file = std::get_if<ai::File>(&part)) {
            if (auto converted = file_part(*file))
                parts.push_back(std::move(*converted));
        } else if (const auto* link = std::get_if<ai::Link>(&part)) {
            auto markdown = files::html_to_markdown(link->content.view());
            parts.emplace_back(ai::TextPart{
                rizu::SharedString(fmt::format("Link url: {}\n\nLink content: {}", link->url, markdown))});
        }
    }
    ai::Content out(std::move(parts));
    if (XLOG_ENABLED(xlog::Level::Debug)) {
        std::string debug;
        xstd::json::Codec<ai::Content>::debug(debug, out);
        XLOG_DEBUG(content_log, "new_parts={}", debug);
    }
    return out;
}

std::vector<ai::RequestMessage> request_message(const std::vector<xmodels::Message>& messages, std::size_t n)
{
    std::vector<ai::RequestMessage> out;
    // With 10 messages and n = 4, first is 6 and messages 6 to 9 are taken. The comparison keeps
    // the unsigned subtraction from wrapping when n is the larger.
    const std::size_t first = messages.size() > n ? messages.size() - n : 0;
    for (std::size_t i = first; i < messages.size(); ++i) {
        const auto& message = messages[i];
        // Skipped after the window was cut, so messages without content still count towards n and
        // the result may hold fewer than n.
        if (!message.content)
            continue;
        if (message.role == xmodels::Role::User)
            out.emplace_back(ai::UserMessage{request_content(*message.content)});
        else
            out.emplace_back(ai::AssistantMessage{request_content(*message.content), message.provider_message_id});
    }
    return out;
}

} // namespace vovud_ai_chat::xai::content
