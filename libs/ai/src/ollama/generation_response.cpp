#include "ai/ollama/generation_response.hpp"

#include <algorithm>

#include "xlog/log.hpp"

namespace ai::ollama {

namespace {

constexpr std::size_t max_line_bytes = 64u << 20;

constexpr std::string_view json_blanks = " \t\r\n";

// The length of the object or array that `text` starts with, or npos when it
// starts with anything else or is cut short. Only brackets outside strings
// count; the parser judges the rest.
std::size_t structured_value_length(std::string_view text)
{
    if (text.empty() || (text.front() != '{' && text.front() != '['))
        return std::string_view::npos;
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::vector<GenerationResponse> GenerationStreamReader::push(std::string_view chunk)
{
    auto last_newline = chunk.rfind('\n');
    if (last_newline == std::string_view::npos) {
        m_pending.append(chunk);
        if (m_pending.size() > max_line_bytes) {
            // No record is this long; a server that never ends its line must
            // not grow the buffer without bound.
            XLOG_WARN("ai::ollama", "dropped an unterminated generate line of {} bytes", m_pending.size());
            m_pending.clear();
            ++m_dropped;
        }
        return {};
    }
    std::string complete = std::move(m_pending);
    complete.append(chunk.substr(0, last_newline + 1));
    m_pending.assign(chunk.substr(last_newline + 1));
    return read_lines(complete);
}

std::vector<GenerationResponse> GenerationStreamReader::finish()
{
    std::string rest = std::move(m_pending);
    m_pending.clear();
    return read_lines(rest);
}

// The text is a sequence of JSON values separated by optional white space, on
// one line or several. A value that cannot be read is skipped alone: a bare
// word up to the next blank, an object or array up to its line's end when it
// spans lines (an unclosed string must not swallow the records after it),
// else up to its closing bracket.
std::vector<GenerationResponse> GenerationStreamReader::read_lines(std::string_view lines)
{
    std::vector<GenerationResponse> records;
    std::size_t dropped = 0;
    std::string first_error;
    for (;;) {
        auto start = lines.find_first_not_of(json_blanks);
        if (start == std::string_view::npos)
            break;
        lines.remove_prefix(start);
        auto length = structured_value_length(lines);
        auto record = length == std::string_view::npos
                          ? xstd::Result<GenerationResponse>(xstd::err("not a whole JSON object or array"))
                          : xstd::json::from_str<GenerationResponse>(lines.substr(0, length));
        if (record) {
            records.push_back(std::move(*record));
            lines.remove_prefix(length);
            continue;
        }
        if (dropped++ == 0)
            first_error = record.error().message();
        if (lines.front() != '{' && lines.front() != '[') {
            // A bare word (a number, a piece of a page): up to the next blank.
            length = lines.find_first_of(json_blanks);
        } else if (auto line_end = lines.find('\n');
                   line_end != std::string_view::npos && (length == std::string_view::npos || line_end < length)) {
            length = line_end + 1;
        }
        lines.remove_prefix(std::min(length, lines.size()));
    }
    if (dropped > 0)
        XLOG_WARN("ai::ollama", "dropped {} unreadable generate record(s): {}", dropped, first_error);
    m_read += records.size();
    m_dropped += dropped;
    return records;
}

ProviderResponse reply_item(const std::vector<GenerationResponse>& records)
{
    std::string text;
    for (const auto& r : records)
        text += r.response;
    return ProviderResponse{std::nullopt, Content::text(std::move(text))};
}

rizu::Task<std::optional<xstd::Result<ProviderResponse>>> GenerateReplyStream::next()
{
    using Item = std::optional<xstd::Result<ProviderResponse>>;
    if (m_ended)
        co_return Item();
    auto n = co_await m_body.read(m_buffer);
    if (!n) {
        m_ended = true;
        co_return Item(std::unexpected(std::move(n.error())));
    }
    if (*n == 0) {
        m_ended = true;
        // A last record without its line feed still belongs to the reply.
        auto rest = m_reader.finish();
        if (m_reader.records_read() == 0)
            co_return Item(xstd::err(std::string(unreadable_reply)));
        if (rest.empty())
            co_return Item();
        co_return Item(reply_item(rest));
    }
    auto records = m_reader.push(std::string_view(reinterpret_cast<const char*>(m_buffer.data()), *n));
    co_return Item(reply_item(records));
}

} // namespace ai::ollama
