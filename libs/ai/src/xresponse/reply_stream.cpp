/*
 * Turns a reply body that arrives in chunks of any size into a sequence of results. ReplyStream
 * reads the body and passes the bytes to its decoder, which appends finished results to the queue
 * that next() empties. LineDecoder joins the chunks into lines, and DataLineDecoder picks out the
 * payload of the "data: " lines and has it interpreted by read_payload. After a read error or the
 * end of the body the stream reads no more.
 */
#include "ai/xresponse/reply_stream.hpp"

#include <cstring>

#include "xlog/log.hpp"
#include "xstd/json/parse.hpp"
#include "xstd/text.hpp"
#include "xstd/utf8.hpp"

namespace ai::xresponse {

namespace {

constexpr std::size_t body_buffer_size = 8192;
constexpr std::size_t payload_log_chars = 512;
constexpr std::string_view reply_stream_log = "ai::provider::xresponse::response_stream";
constexpr std::string_view utf8_error = "stream did not contain valid UTF-8";

} // namespace

bool is_utf8(std::string_view bytes)
{
    return xstd::is_utf8(bytes);
}

// Takes the text from a top-level "message", or else from "message" inside an "error" object:
// {"type":"error","error":{"message":"busy"}} gives "busy". Anything that is not an object of type
// "error" gives none.
std::optional<std::string> loose_error_event_message(std::string_view payload)
{
    auto json = xstd::json::parse(payload);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto* type = json->find("type");
    if (!type || !type->is_string() || type->as_string() != "error")
        return std::nullopt;
    const auto* message = json->find("message");
    // The nested form is tried only when the top-level key is absent; a "message" that is there
    // but is no string gives none.
    if (!message) {
        const auto* error = json->find("error");
        message = error && error->is_object() ? error->find("message") : nullptr;
    }
    if (!message || !message->is_string())
        return std::nullopt;
    return message->as_string();
}

ReplyStream::ReplyStream(http_client::HttpBody body, std::unique_ptr<ReplyDecoder> decoder)
    : m_state(std::make_unique<State>())
{
    m_state->body = std::move(body);
    m_state->decoder = std::move(decoder);
}

rizu::Task<std::optional<ReplyResult>> ReplyStream::next()
{
    // The state lives on the heap, so its address holds even if the stream object is moved while
    // the task is pending. The stream must still outlive the task.
    return next_of(m_state.get());
}

rizu::Task<std::optional<ReplyResult>> ReplyStream::next_of(State* s)
{
    // One read may complete no line or several, so reading goes on until something is queued. The
    // end is looked at only with an empty queue, which lets results from the last read out first.
    while (s->ready.empty()) {
        if (s->ended)
            co_return std::nullopt;
        if (s->buffer.empty())
            s->buffer.resize(body_buffer_size);
        auto read = co_await s->body.read(std::span(s->buffer));
        if (!read) {
            // A broken transfer does not mend: report it once and end.
            s->decoder->fail(read.error(), s->ready);
            s->ended = true;
            s->body = http_client::HttpBody();
        } else if (*read == 0) {
            // Zero bytes mean the end of the body. The decoder may still queue a result here, for
            // a last line without a line feed.
            s->decoder->finish(s->ready);
            s->ended = true;
        } else {
            s->decoder->feed(std::string_view(reinterpret_cast<const char*>(s->buffer.data()), *read), s->ready);
        }
    }
    ReplyResult out = std::move(s->ready.front());
    s->ready.pop_front();
    co_return std::optional<ReplyResult>(std::move(out));
}

// Errors are gathered as items like any other result; only the end of the stream stops the loop.
rizu::Task<std::vector<ReplyResult>> collect(ReplyStream stream)
{
    std::vector<ReplyResult> out;
    while (auto item = co_await stream.next())
        out.push_back(std::move(*item));
    co_return out;
}

// Given "data: a\nda" and then "ta: b\n", the first call handles "data: a" and keeps "da" in
// m_line; the second completes it to "data: b".
void LineDecoder::feed(std::string_view bytes, ReplyResults& out)
{
    if (m_failed)
        return;
    while (!bytes.empty()) {
        const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
        if (!lf) {
            m_line.append(bytes);
            return;
        }
        std::size_t end = static_cast<const char*>(lf) - bytes.data() + 1;
        // With nothing kept from earlier chunks the line is passed on as a view into the chunk,
        // without a copy.
        if (m_line.empty()) {
            take_line(bytes.substr(0, end), out);
        } else {
            m_line.append(bytes.substr(0, end));
            take_line(m_line, out);
            m_line.clear();
        }
        bytes.remove_prefix(end);
    }
}

void LineDecoder::fail(const xstd::Error& error, ReplyResults& out)
{
    if (m_failed)
        return;
    m_failed = true;
    // A half-read line is not handed on: its end never came.
    m_line.clear();
    // The first link of the chain is left out, so an error without a deeper cause gives an empty
    // list. The chain needs at least one link.
    std::vector<std::string> cause(error.chain().begin() + 1, error.chain().end());
    out.push_back(handle_read_error(error.to_string(), cause));
}

void LineDecoder::finish(ReplyResults& out)
{
    if (m_failed || m_line.empty())
        return;
    std::string last = std::move(m_line);
    m_line.clear();
    take_line(last, out);
}

void LineDecoder::take_line(std::string_view line, ReplyResults& out)
{
    // Checked on the whole line, because a chunk may end in the middle of a character. A bad line
    // yields an error result but does not set m_failed, so later lines are still decoded.
    if (!is_utf8(line)) {
        out.push_back(handle_read_error(utf8_error, {}));
        return;
    }
    if (!line.empty() && line.back() == '\n') {
        // Removes "\n" or "\r\n". A last line that came without its line feed keeps a trailing
        // "\r".
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    if (auto r = handle_line(line))
        out.push_back(std::move(*r));
}

std::optional<ReplyResult> DataLineDecoder::handle_line(std::string_view line)
{
    constexpr std::string_view prefix = "data: ";
    // Blank lines and other fields are passed over. The space after the colon is part of the
    // prefix, so "data:x" is skipped as well.
    if (!line.starts_with(prefix))
        return std::nullopt;
    std::string_view payload = line.substr(prefix.size());
    if (xlog::level_enabled(xlog::Level::Debug))
        XLOG_DEBUG(reply_stream_log, "{}", xstd::truncate_chars(payload, payload_log_chars));
    // The marker yields no result and does not end the stream; that happens when the body ends.
    if (payload == "[DONE]")
        return std::nullopt;
    auto r = read_payload(payload);
    if (!r) {
        if (xlog::level_enabled(xlog::Level::Error))
            XLOG_ERROR(reply_stream_log, "Invalid response format, error={}, string={}", r.error().to_string(),
                       xstd::truncate_chars(payload, payload_log_chars));
        // The caller gets a fixed message; the parse error and the start of the payload go to the
        // log alone.
        return ReplyResult(xstd::err(std::string(invalid_response_format)));
    }
    return std::move(*r);
}

ReplyResult DataLineDecoder::handle_read_error(std::string_view io_text, const std::vector<std::string>& cause)
{
    if (xlog::level_enabled(xlog::Level::Error))
        XLOG_ERROR(reply_stream_log, "Error from server, error={}", io_text);
    if (cause.empty())
        return xstd::err("Unexpected error");
    // The deepest cause, at most ten steps below the first.
    std::size_t deepest = std::min<std::size_t>(cause.size() - 1, 10);
    return xstd::errf("Unexpected error: {}", cause[deepest]);
}

} // namespace ai::xresponse
