/*
 * Runs canned reply bodies through the providers' stream decoders and compares the results, turned
 * into strings by describe, with expected lists. A decoder gets its input piece by piece through
 * feed, then a closing finish, or fail when reading broke off, and appends to a list that the
 * caller owns. The main test works through one table of fixtures and cuts each body in many ways,
 * since chunk borders must not show in the results. Ollama has tests of its own, because there the
 * number of results depends on the chunks. The remaining tests cover read failures, logging and
 * the UTF-8 check.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ai/provider/reply_decoders.hpp"
#include "reply_testing.hpp"
#include "xlog/capture.hpp"

namespace reply_decoders_test {

using ai::xresponse::ReplyDecoder;
using ai::xresponse::ReplyResults;
using ai_test::describe;
using ai_test::fixture;

namespace {

using Factory = std::function<std::unique_ptr<ReplyDecoder>()>;

// Makes a fresh decoder for each call, so no half line carries over from one run to the next. The
// results are described only after finish, which gets the same list and can still add to it. The
// pieces are views, so the caller's text must outlive the call.
std::vector<std::string> decode(const Factory& make, const std::vector<std::string_view>& pieces)
{
    auto decoder = make();
    ReplyResults out;
    for (auto piece : pieces)
        decoder->feed(piece, out);
    decoder->finish(out);
    std::vector<std::string> described;
    for (const auto& r : out)
        described.push_back(describe(r));
    return described;
}

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". It does not look for a CR that is already
// there: "\r\n" would become "\r\r\n", which is another input and not another line end.
std::string with_crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Ties a fixture file to its decoder and to the descriptions expected for the whole body, in
// order. One list serves for each way of cutting the body.
struct FixtureCase {
    const char* name;
    Factory decoder;
    std::vector<std::string> expected;
    // Whether CRLF line ends are a different test (the fixture holds CRs of its own).
    bool crlf = true;
};

// The image case expects this text back character for character inside Base64(...). It is compared
// as text and not decoded.
const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
// Expected for a payload that cannot be read as a reply. It need not be the last result: the mixed
// lines case has it twice in a row and then a text.
const std::string invalid = "error: Unexpected error: Invalid response format";

std::vector<FixtureCase> cases()
{
    // An error inside the stream does not end the reply, so several lists go on with text after
    // it. Three descriptions look alike but differ: "text=" is a content with an empty text,
    // "parts=[]" a content without parts, and "empty" a result with neither id nor content.
    return {
        {"responses_text_reply.sse", ai::provider::responses_decoder,
         {"id=resp_7f3a", "text=", "text=Grüß", "text= dich 👋"}},
        {"responses_image_and_error.sse", ai::provider::responses_decoder,
         {"id=resp_7f3a", "parts=[Base64(" + png + ")]", "error: Slow down, please.", "text=after"}},
        {"responses_failed_and_incomplete.sse", ai::provider::responses_decoder,
         {"id=resp_7f3a", "text=Half", "error: The model crashed while thinking.",
          "error: The response is incomplete: max_output_tokens"}},
        {"anthropic_text_reply.sse", ai::provider::anthropic_decoder, {"text=", "text=", "text=Grüß", "text= dich 👋"}},
        {"anthropic_message_start_with_text.sse", ai::provider::anthropic_decoder,
         {"text=Already ", "text=here", "error: Overloaded", "text=!"}},
        {"responses_error_event_without_code.sse", ai::provider::responses_decoder,
         {"error: The server had an error while processing your request.", "text=go on", invalid}},
        {"anthropic_error_without_request_id.sse", ai::provider::anthropic_decoder, {"error: Overloaded", invalid}},
        {"open_router_text_reply.sse", ai::provider::open_router_decoder, {"text=", "text=Grüß", "text= dich 👋"}},
        {"open_router_mid_stream_error.sse", ai::provider::open_router_decoder,
         {"text=Hal", "error: Provider returned error: upstream overloaded", "text=f"}},
        {"chat_completions_text_reply.sse", ai::provider::chat_completions_decoder, {"text=Grüß", "text= dich 👋"}},
        {"chat_completions_mixed_lines.sse", ai::provider::chat_completions_decoder,
         {"text=B", "error: Rate limit reached", invalid, invalid, "text="}},
        {"chat_completions_invalid_utf8_and_no_final_newline.sse", ai::provider::chat_completions_decoder,
         {"text=ok", "error: Unexpected error", "text=still", "text=last"}, false},
        {"gemini_text_and_image.sse", ai::provider::gemini_decoder,
         {"text=Grüß", "parts=[Text( dich 👋), Base64(iVBORw0KGgo=)]", "parts=[Text(one), Text(two)]", "parts=[]",
          "empty", invalid}},
        {"gemini_prompt_blocked.sse", ai::provider::gemini_decoder, {"error: The prompt was blocked, reason=SAFETY"}},
    };
}

} // namespace

// Besides the whole body, the CRLF form and the single bytes, a body of n bytes is decoded n + 1
// times in two pieces.
TEST(ReplyDecoders, FixturesDecodeTheSameHoweverTheBodyIsSplit)
{
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string body = fixture(c.name);
        // fixture gives an empty string when the file cannot be opened, so a wrong name or
        // directory stops the test here and is not mistaken for a decoding fault.
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(decode(c.decoder, {body}), c.expected);
        if (c.crlf) {
            std::string crlf = with_crlf(body);
            EXPECT_EQ(decode(c.decoder, {crlf}), c.expected) << "CRLF line ends";
        }
        // One view of length 1 for each byte, all pointing into body. A character of several bytes
        // thus reaches the decoder in parts, and it has to hold them until the rest arrives.
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < body.size(); ++i)
            bytes.push_back(std::string_view(body).substr(i, 1));
        EXPECT_EQ(decode(c.decoder, bytes), c.expected) << "byte by byte";
        // Every split point, inside UTF-8 sequences and CRLF pairs included.
        for (std::size_t at = 0; at <= body.size(); ++at) {
            // At both ends of the range one of the two pieces is empty, so this also checks that
            // feeding nothing changes nothing.
            std::string_view v(body);
            auto got = decode(c.decoder, {v.substr(0, at), v.substr(at)});
            // Leaves the splits of this fixture at the first mismatch, so one fault does not give
            // a failure for each later split. The loop over the cases goes on.
            if (got != c.expected) {
                ADD_FAILURE() << "split at " << at;
                break;
            }
        }
    }
}

// With no pieces feed is not called at all, and finish on a fresh decoder must not report the
// missing reply as an error. The Ollama decoder is not in the table and so not checked here.
TEST(ReplyDecoders, EmptyBodyEndsWithoutResults)
{
    for (const auto& c : cases())
        EXPECT_TRUE(decode(c.decoder, {}).empty()) << c.name;
}

// A failure in the middle of a line yields one error, whose text depends on the provider. With
// three messages in the chain Anthropic names the last, Gemini has a fixed text, and Ollama joins
// the chain with colons. A chain of one message gives the bare "Unexpected error" for chat
// completions.
TEST(ReplyDecoders, ReadFailureGivesOneErrorFromTheDeepestCause)
{
    struct Case {
        Factory decoder;
        // Messages from the outermost error down to its deepest cause.
        std::vector<std::string> chain;
        std::string expected;
    };
    // Fifteen messages: io on the outside, then cause 1 to cause 14. Ten steps down from cause 1
    // lead to cause 11, which is why cause 14 does not show in the expected text.
    std::vector<std::string> long_chain{"io"};
    for (int i = 1; i <= 14; ++i)
        long_chain.push_back("cause " + std::to_string(i));
    const std::vector<Case> table = {
        {ai::provider::chat_completions_decoder, {"Request error, connection reset"}, "error: Unexpected error"},
        {ai::provider::anthropic_decoder, {"read failed", "socket", "connection reset by peer"},
         "error: Unexpected error: connection reset by peer"},
        // The walk stops ten steps below the first cause.
        {ai::provider::responses_decoder, long_chain, "error: Unexpected error: cause 11"},
        {ai::provider::gemini_decoder, {"read failed", "socket"}, "error: Unexpected error from server"},
        {ai::provider::ollama_decoder, {"read failed", "socket"}, "error: read failed: socket"},
    };
    for (const auto& c : table) {
        auto decoder = c.decoder();
        ReplyResults out;
        // Has no newline, so the decoder is holding an unfinished line when the failure comes.
        decoder->feed("data: {\"created\":1,", out);
        // Builds the error from the inside out: it starts with the last message and wraps the
        // earlier ones around it. For {"read failed", "socket"} that is socket with the context
        // read failed.
        xstd::Error error(c.chain.back());
        for (auto it = c.chain.rbegin() + 1; it != c.chain.rend(); ++it)
            error = std::move(error).context(*it);
        decoder->fail(error, out);
        // Nothing after the failure: the half line is dropped, not handled.
        decoder->feed("\ndata: [DONE]\n", out);
        decoder->finish(out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(describe(out.front()), c.expected);
    }
}

// The pieces decide how many records share a result, so only the joined text is compared and not
// the list.
TEST(ReplyDecoders, OllamaBatchesJoinToTheWholeReply)
{
    const std::string body = fixture("ollama_generate_reply.ndjson");
    // The whole body at once, then pieces of 1, 7 and 64 bytes. substr shortens the last piece by
    // itself.
    for (std::size_t step : {body.size(), std::size_t(1), std::size_t(7), std::size_t(64)}) {
        auto decoder = ai::provider::ollama_decoder();
        ReplyResults out;
        for (std::size_t i = 0; i < body.size(); i += step)
            decoder->feed(std::string_view(body).substr(i, step), out);
        decoder->finish(out);
        std::string text;
        for (const auto& r : out) {
            // Ends the test before r is read as a value, which an error result does not have.
            ASSERT_TRUE(r.has_value());
            EXPECT_FALSE(r->provider_message_id);
            text += std::string(r->content->as_text()->view());
        }
        EXPECT_EQ(text, "Grüß dich 👋") << "step " << step;
    }
}

// Records that cannot be read are left out and counted, so that the reply,
// whole otherwise, can say it is not.
TEST(ReplyDecoders, OllamaCountsTheRecordsItLeavesOut)
{
    auto decoder = ai::provider::ollama_decoder();
    ReplyResults out;
    // Writes one complete line. The text goes into the JSON unescaped, so it must not hold quotes
    // or backslashes.
    auto record = [](std::string_view text) {
        return std::string(R"({"model":"m","created_at":"t","response":")") + std::string(text) + R"(","done":false})" + "\n";
    };
    // The broken line stands between two good ones, so the final text shows that neither A nor B
    // is lost with it.
    decoder->feed(record("A") + "{cut\n" + record("B"), out);
    EXPECT_EQ(decoder->skipped(), 1u);
    // Sixty-five pieces of one MiB without a newline make a single line of 65 MiB, which counts as
    // one skipped record however many pieces it came in. Its newline arrives together with record
    // C, so C also shows that reading resumes right behind the overlong line.
    const std::string mebibyte(1 << 20, 'x');
    for (int i = 0; i < 65; ++i)
        decoder->feed(mebibyte, out);
    decoder->feed("\n" + record("C"), out);
    decoder->finish(out);
    EXPECT_EQ(decoder->skipped(), 2u) << "a line too long to be a record";
    std::string text;
    for (const auto& r : out) {
        ASSERT_TRUE(r.has_value());
        text += std::string(r->content->as_text()->view());
    }
    EXPECT_EQ(text, "ABC");
}

// The 600 characters are no JSON. The result carries only a fixed message, while the log record
// quotes the first 512 characters followed by three dots.
TEST(ReplyDecoders, LongUnreadablePayloadIsLoggedCut)
{
    // Set up before feed, so that the record logged there is captured.
    xlog::LogCapture capture;
    auto decoder = ai::provider::chat_completions_decoder();
    ReplyResults out;
    decoder->feed("data: " + std::string(600, 'x') + "\n", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().error().message(), "Unexpected error: Invalid response format");
    auto errors = capture.records(xlog::Level::Error, "ai::provider::xresponse::response_stream");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].message.ends_with(", string=" + std::string(512, 'x') + "...")) << errors[0].message;
}

TEST(ReplyDecoders, Utf8CheckOfStreamLines)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The cases sit on the borders of the encoding: C2 80 is U+0080, the lowest code point that
    // takes two bytes, F4 8F BF BF is U+10FFFF, the highest of all, and F4 90 80 80 lies just
    // beyond it. The two long texts put a sequence behind a run of ASCII, once whole and once cut.
    const Case cases[] = {
        {"\xC0\x80", false},         // overlong NUL
        {"\xC1\xBF", false},         // overlong two-byte form
        {"\xE0\x80\x80", false},     // overlong three-byte form
        {"\xF0\x80\x80\x80", false}, // overlong four-byte form
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF5\x80\x80\x80", false}, // leads F5 to FF
        {"\xF8\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},             // a lone continuation byte
        {"ab\xE2\x82", false},       // cut at the end
        {"\xF0\x9F\x91", false},
        {"\xC2\x80", true},
        {"\xEF\xBF\xBF", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"plain ASCII of more than eight bytes \xC3\xA9 then more ASCII", true},
        {"eight-aligned ASCII\xE2\x82", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ai::xresponse::is_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);

    // The same check seen through a decoder. C0 AF is an overlong form of the slash, and it turns
    // only its own line into an error; the text of the line before is kept.
    const std::string ok = R"(data: {"created":1,"model":"m","choices":[{"index":0,"delta":{"content":"ok"}}]})";
    EXPECT_EQ(decode(ai::provider::chat_completions_decoder, {ok + "\ndata: {\"x\":\"\xC0\xAF\"}\n"}),
              (std::vector<std::string>{"text=ok", "error: Unexpected error"}));
}

} // namespace reply_decoders_test
