/*
 * Tests how a streamed Ollama reply is cut into items when the network splits it at awkward
 * places. A fake reader hands over one prepared chunk per read, the reply stream parses
 * newline-separated JSON records out of them, and items_of drains the stream into plain strings.
 * The chunk borders are therefore part of each test's input.
 */
#include <gtest/gtest.h>

#include <rizu-test/test_dispatcher.hpp>
#include <scheduler/platform_scheduler.hpp>

#include "ai/ollama/generation_response.hpp"

namespace ollama_stream_test {

namespace {

// Answers reads from a list of chunks, then fails or ends.
class ChunkReader final : public http_client::AsyncReader {
public:
    ChunkReader(std::vector<std::string> chunks, bool fail_at_end) : m_chunks(std::move(chunks)), m_fail(fail_at_end) {}

    rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t> buffer) override
    {
        // Past the last chunk, a read either fails or returns zero bytes, which marks the end of
        // the body.
        if (m_next == m_chunks.size()) {
            if (m_fail)
                co_return xstd::err("connection reset by peer");
            co_return std::size_t{0};
        }
        const auto& chunk = m_chunks[m_next++];
        std::memcpy(buffer.data(), chunk.data(), chunk.size());
        co_return chunk.size();
    }

private:
    std::vector<std::string> m_chunks;
    std::size_t m_next = 0;
    bool m_fail;
};

// Each item's text, or "!" and the error.
std::vector<std::string> items_of(std::vector<std::string> chunks, bool fail_at_end)
{
    auto scheduler = std::make_shared<rizu::PlatformScheduler>(std::make_shared<rizu_test::TestDispatcher>());
    ai::ollama::GenerateReplyStream stream(
        http_client::HttpBody::from_reader(std::make_unique<ChunkReader>(std::move(chunks), fail_at_end)));
    std::vector<std::string> out;
    for (;;) {
        auto item = scheduler->block(stream.next());
        // Stops when the stream has no further item. An error item does not stop the loop, so
        // anything that came after it would show in the result.
        if (!item || !*item)
            break;
        if (!**item) {
            out.push_back("!" + (**item).error().message());
            continue;
        }
        out.push_back((**item)->content->as_text()->str());
    }
    return out;
}

std::string record(std::string_view text)
{
    return std::string(R"({"model":"m","created_at":"t","response":")") + std::string(text) + R"(","done":false})" + "\n";
}

// The first chunk holds A and ten bytes of B, so it yields "A". The second completes B and adds C,
// giving "BC". The third lacks a newline, so its own item has no text and D follows when the body
// ends.
TEST(OllamaReplyStream, OneItemPerChunkWithSplitRecordsKept)
{
    std::string b = record("B");
    auto items = items_of({record("A") + b.substr(0, 10), b.substr(10) + record("C"),
                           R"({"model":"m","created_at":"t","response":"D","done":true})"},
                          false);
    EXPECT_EQ(items, (std::vector<std::string>{"A", "BC", "", "D"}));
}

// The lone surrogate makes one record invalid, and only that record is lost: A and B still join
// into one item. HTML lines are skipped too if real records arrive, but a body with no readable
// record ends in an error.
TEST(OllamaReplyStream, ABadRecordIsSkippedAloneAndAnUnreadableBodyFails)
{
    auto items = items_of({record("A") + record("\\udc00") + record("B"), "<html>\n</html>\n" + record("C")}, false);
    EXPECT_EQ(items, (std::vector<std::string>{"AB", "C"}));
    items = items_of({"<html><body>It works</body></html>\n"}, false);
    EXPECT_EQ(items, (std::vector<std::string>{"", "!" + std::string(ai::ollama::unreadable_reply)}));
}

TEST(OllamaReplyStream, ReadFailureEndsWithAnErrorItem)
{
    auto items = items_of({record("A")}, true);
    EXPECT_EQ(items, (std::vector<std::string>{"A", "!connection reset by peer"}));
}

} // namespace

} // namespace ollama_stream_test
