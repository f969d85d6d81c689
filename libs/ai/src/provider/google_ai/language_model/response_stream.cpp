/*
 * Turns the streamed reply of the Gemini API into reply items, one line at a time. Each line that
 * starts with "data: " holds one JSON record; GeminiDecoder parses it, map_response decides
 * between an error and an item, and candidate_piece supplies the content of each candidate. The
 * decoder keeps no state between lines, so a line is judged by itself alone.
 */
#include <fmt/format.h>

#include "ai/google_ai/response.hpp"
#include "ai/provider/reply_decoders.hpp"
#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace ai::provider {

namespace {

constexpr std::string_view response_stream_log = "ai::provider::google_ai::language_model::response::response_stream";
constexpr std::size_t line_log_chars = 1024;

namespace g = ai::google_ai;

// One candidate's share of the item: its one text, or its parts.
std::optional<Content> candidate_piece(g::Candidate& candidate)
{
    if (!candidate.content)
        return std::nullopt;
    auto& parts = candidate.content->parts;
    // A lone text part becomes plain text content, not a list of one; a lone part of another kind
    // falls through to the list below.
    if (parts.size() == 1)
        if (auto* text = std::get_if<g::TextPart>(&parts.front()))
            return Content(std::move(text->text));
    std::vector<Part> out;
    // Only text and inline data are carried over. If neither occurs, the result is an empty list,
    // which still counts as a piece, unlike nullopt.
    for (auto& part : parts) {
        if (auto* text = std::get_if<g::TextPart>(&part))
            out.emplace_back(TextPart{std::move(text->text)});
        else if (auto* data = std::get_if<g::InlineDataPart>(&part))
            out.emplace_back(Base64File{std::move(data->inline_data.data)});
    }
    return Content(std::move(out));
}

xresponse::ReplyResult map_response(g::Response response)
{
    // Block feedback matters only without candidates: a record that has both is mapped as an
    // answer.
    bool has_candidates = response.candidates && !response.candidates->empty();
    if (!has_candidates && response.prompt_feedback && response.prompt_feedback->block_reason) {
        // A blocked prompt gets no answer at all: say why instead of ending
        // with an empty reply.
        const auto& feedback = *response.prompt_feedback;
        if (feedback.block_reason_message && !feedback.block_reason_message->empty())
            return xstd::errf("The prompt was blocked, reason={}: {}", *feedback.block_reason,
                              *feedback.block_reason_message);
        return xstd::errf("The prompt was blocked, reason={}", *feedback.block_reason);
    }
    std::optional<Content> content;
    if (response.candidates) {
        for (auto& candidate : *response.candidates) {
            auto piece = candidate_piece(candidate);
            if (!piece)
                continue;
            if (!content) {
                // The first piece is taken whole and sets the form of the content; later ones are
                // added to it part by part.
                content = std::move(*piece);
            } else if (auto* text = piece->as_text()) {
                content->push_part(TextPart{*text});
            } else {
                for (auto& part : *piece->as_parts())
                    content->push_part(std::move(part));
            }
        }
    }
    // Without any piece the content stays unset, yet an item is still returned.
    return ProviderResponse{std::nullopt, std::move(content)};
}

class GeminiDecoder final : public xresponse::LineDecoder {
    std::optional<xresponse::ReplyResult> handle_line(std::string_view line) override
    {
        XLOG_DEBUG(response_stream_log, "text={}", xstd::truncate_chars(line, line_log_chars));
        constexpr std::string_view prefix = "data: ";
        // Other lines, such as the blank ones between server-sent events, yield no item.
        if (!line.starts_with(prefix))
            return std::nullopt;
        std::string_view payload = line.substr(prefix.size());
        auto response = xstd::json::from_str<g::Response>(payload);
        if (!response) {
            XLOG_ERROR(response_stream_log, "Invalid response format, error={}, text={}", response.error().to_string(), payload);
            // The parser's error and the payload go to the log; the caller gets only the fixed
            // text.
            return xresponse::ReplyResult(xstd::err(std::string(xresponse::invalid_response_format)));
        }
        return map_response(std::move(*response));
    }

    xresponse::ReplyResult handle_read_error(std::string_view io_text, const std::vector<std::string>&) override
    {
        XLOG_ERROR(response_stream_log, "Error from server, error={}", io_text);
        return xstd::err("Unexpected error from server");
    }
};

} // namespace

std::unique_ptr<xresponse::ReplyDecoder> gemini_decoder()
{
    return std::make_unique<GeminiDecoder>();
}

} // namespace ai::provider
