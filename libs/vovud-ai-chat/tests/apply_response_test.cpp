/*
 * Checks how the pieces of a streamed reply are folded into one Message. The first tests call
 * append_message_text on a bare message and look at the text and parts it builds. The
 * ApplyResponse fixture goes one level up: it puts a message in a thread inside a test App, sends
 * provider responses through Thread::apply_response and reads the message back. In both, text
 * joins the text before it, and a file ends that run, so later text opens a new part.
 */
#include <gtest/gtest.h>

#include "rizu-test/test_platform.hpp"
#include "vovud-ai-chat/model/thread.hpp"

namespace vovud_ai_chat {
namespace {

using xmodels::Message;
using xmodels::Thread;

ai::Part png(std::string path) { return ai::File{rizu::SharedString(path), std::nullopt, ai::FileType::Png}; }

TEST(AppendMessageText, ChunksJoinAndTextAfterAFileStartsANewPart)
{
    Message m;
    xmodels::append_message_text(m, "hel");
    xmodels::append_message_text(m, "lo");
    ASSERT_TRUE(m.content->is_text());
    EXPECT_EQ(m.content->as_text()->view(), "hello");

    Message parts{.content = ai::Content(std::vector<ai::Part>{png("/a.png")})};
    xmodels::append_message_text(parts, "a");
    xmodels::append_message_text(parts, "b");
    ASSERT_EQ(parts.content->as_parts()->size(), 2u);
    EXPECT_EQ(parts.content->as_parts()->at(1).text()->view(), "ab");
}

// The views and the store writer hold copies of the message while it
// streams: each keeps the text it was given, in a plain reply and in the
// text part after a file.
TEST(AppendMessageText, CopiesTakenBetweenChunksKeepTheirText)
{
    // Multi-byte characters split across chunks.
    const std::vector<std::string> chunks = {"Caf", "\xC3", "\xA9 ", "\xE2\x82", "\xAC ", std::string(700, 'x'),
                                             "\xF0\x9F\x98", "\x80", " end"};
    for (bool after_file : {false, true}) {
        Message m{.role = xmodels::Role::Assistant};
        if (after_file)
            m.content = ai::Content(std::vector<ai::Part>{png("/a.png")});
        // Gives "" both for a message without content and for one that holds just the file, which
        // matches the empty expected text before the first chunk.
        auto text_of = [&](const Message& message) -> std::string {
            if (!message.content)
                return "";
            if (const auto* text = message.content->as_text())
                return text->str();
            const auto& parts = *message.content->as_parts();
            return parts.size() > 1 ? parts.back().text()->str() : "";
        };
        std::string expected;
        std::vector<std::pair<Message, std::string>> held;
        for (const auto& chunk : chunks) {
            // Copied before the append, so the first copy is empty and the last lacks " end". They
            // are compared after the loop, when an append that wrote into storage shared with a
            // copy would show.
            held.emplace_back(m, expected);
            xmodels::append_message_text(m, chunk);
            expected += chunk;
            // Compared byte by byte: after the second chunk the text ends in half a character, and
            // that half must already be there.
            ASSERT_EQ(text_of(m), expected);
        }
        for (const auto& [copy, text] : held)
            EXPECT_EQ(text_of(copy), text);
        // Nine chunks after the file must still make one text part, so two parts in all; the plain
        // case compares 0 with 0.
        EXPECT_EQ(after_file ? m.content->as_parts()->size() : 0u, after_file ? 2u : 0u);
    }
}

class ApplyResponse : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app->update([&](rizu::App& app) {
            auto list = xmodels::VecEntity<Message>::create(app);
            m_message = list.push(app, Message{.id = 10, .role = xmodels::Role::Assistant});
            m_thread = app.new_entity<Thread>([&] { return Thread{.id = 1, .message_vec_entity = list}; });
        });
    }
    // Returns message 10 whichever id the response was addressed to.
    Message apply(const ai::ProviderResponse& response, std::int64_t id = 10)
    {
        return m_app->update([&](rizu::App& app) {
            Thread::apply_response(app, *m_thread, id, response);
            return m_message->read(app);
        });
    }

    std::shared_ptr<rizu_test::TestPlatform> m_platform = std::make_shared<rizu_test::TestPlatform>();
    // Members are initialized in declaration order, so the platform must stay above the app that
    // takes it.
    std::shared_ptr<rizu::App> m_app = rizu::App::create(m_platform);
    std::optional<rizu::Entity<Thread>> m_thread;
    std::optional<rizu::Entity<Message>> m_message;
};

TEST_F(ApplyResponse, TextThenImageThenTextAndTheLatestProviderIdWins)
{
    int notified = 0;
    auto watch = m_app->update([&](rizu::App& app) {
        return app.observe(m_message->entity_id(), [&](rizu::App&) { return ++notified, true; });
    });
    // An empty response leaves the content unset but still notifies observers once.
    auto m = apply({});
    EXPECT_FALSE(m.content);
    EXPECT_EQ(notified, 1);

    m = apply({rizu::SharedString("id-1"), ai::Content(rizu::SharedString("Hi"))});
    // The plain "Hi" becomes the first part, the image the second, and "a" opens a third that the
    // next response's "b" joins.
    m = apply({std::nullopt, ai::Content(std::vector<ai::Part>{png("/x.png"), ai::TextPart{"a"}})});
    m = apply({rizu::SharedString("id-2"), ai::Content(std::vector<ai::Part>{ai::TextPart{"b"}})});
    ASSERT_TRUE(m.content);
    const auto& parts = *m.content->as_parts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].text()->view(), "Hi");
    EXPECT_TRUE(std::holds_alternative<ai::File>(parts[1]));
    EXPECT_EQ(parts[2].text()->view(), "ab");
    EXPECT_EQ(m.provider_message_id, rizu::SharedString("id-2"));
}

TEST_F(ApplyResponse, AnItemForAMessageNotInTheThreadIsDropped)
{
    auto m = apply({rizu::SharedString("x"), ai::Content(rizu::SharedString("lost"))}, 99);
    EXPECT_FALSE(m.content);
    EXPECT_FALSE(m.provider_message_id);
}

} // namespace
} // namespace vovud_ai_chat
