#include <gtest/gtest.h>

#include "bpe/encoder.hpp"
#include "vovud-ai-chat/chat_window/messages/message_actions.hpp"
#include "vovud-ai-chat/engine/display_markdown.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "window_fixture.hpp"

namespace vovud_ai_chat {
namespace {

namespace actions = ai_chat_window::xcomponents::message_list_section;
using actions::ActionButton;
using actions::MessageAction;
using rizu::App;
using rizu::SharedString;
using xmodels::AIChatWindowState;
using xmodels::AsyncStatus;
using xmodels::Role;

TEST(MessageActions, ButtonsByRoleStatusAndMarkdown)
{
    using enum MessageAction;
    struct Case {
        Role role;
        AsyncStatus status;
        bool markdown;
        std::vector<ActionButton> buttons;
    };
    const Case cases[] = {
        {Role::User, AsyncStatus::Ready, true,
         {{Copy, true}, {Bookmark, true}, {Edit, true}, {Speak, true}, {Tokens, true}, {Delete, true}}},
        {Role::Assistant, AsyncStatus::Awaiting, false,
         {{Copy, false}, {Bookmark, true}, {Edit, true}, {Speak, false}, {Tokens, false}, {Regenerate, false},
          {Stop, true}, {Delete, true}}},
        {Role::Assistant, AsyncStatus::Awaiting, true,
         {{Copy, true}, {Bookmark, true}, {Edit, true}, {Speak, false}, {Tokens, false}, {Regenerate, false},
          {Stop, true}, {Delete, true}}},
        {Role::Assistant, AsyncStatus::Errored, true,
         {{Copy, true}, {Bookmark, true}, {Edit, true}, {Speak, true}, {Tokens, true}, {Regenerate, true},
          {Stop, false}, {Delete, true}}},
        {Role::Assistant, AsyncStatus::Succeeded, false,
         {{Copy, false}, {Bookmark, true}, {Edit, true}, {Speak, false}, {Tokens, false}, {Regenerate, true},
          {Stop, false}, {Delete, true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(actions::message_action_buttons(c.role, c.status, c.markdown), c.buttons);
}

TEST(MessageActions, TokenCountTexts)
{
    EXPECT_EQ(actions::token_count_text("hello"), "1 tokens");
    EXPECT_EQ(actions::token_count_text("Hello world"), "2 tokens");
    EXPECT_EQ(actions::token_count_text("日本語のテキストを数えます。"), "11 tokens");
    // A message with a file counts its img tag, not the file.
    ai::Content content(std::vector<ai::Part>{
        ai::File{SharedString("/tmp/a.png"), SharedString("a.png"), ai::FileType::Png}});
    auto markdown = xerod::content::content_md(content, Role::User);
    EXPECT_EQ(std::string(actions::token_count_text(markdown.view()).view()),
              fmt::format("{} tokens", (*bpe::o200k_base())->count(markdown.view())));
    EXPECT_NE(actions::token_count_text(markdown.view()), "0 tokens");
    // No vocabulary: the encoder cannot be built.
    xstd::Result<std::shared_ptr<const bpe::Encoder>> missing =
        xstd::err(bpe::Encoder::create({}, "\\w+", {}).error());
    EXPECT_EQ(actions::token_count_text(missing, "hello"), "Unknown tokens");
}

TEST(MessageActions, EditedContentKeepsAOneTextMessagePlain)
{
    const SharedString path("/tmp/f.pdf");
    auto parts = actions::edited_parts(ai::Content(SharedString("old")));
    ASSERT_EQ(parts.size(), 1u);
    auto plain = actions::edited_content(parts, {{0, "new"}});
    ASSERT_TRUE(plain.is_text());
    EXPECT_EQ(*plain.as_text(), SharedString("new"));

    std::vector<ai::Part> mixed{ai::TextPart{SharedString("a")}, ai::File{path, std::nullopt, ai::FileType::Pdf}};
    auto saved = actions::edited_content(mixed, {{0, "b"}});
    ASSERT_FALSE(saved.is_text());
    ASSERT_EQ(saved.as_parts()->size(), 2u);
    EXPECT_EQ(saved.as_parts()->at(0).text(), SharedString("b"));
    EXPECT_EQ(std::get<ai::File>(saved.as_parts()->at(1)).path, path);

    EXPECT_TRUE(actions::edited_parts(std::nullopt).empty());
    auto empty = actions::edited_content({}, {});
    ASSERT_FALSE(empty.is_text());
    EXPECT_TRUE(empty.as_parts()->empty());

    EXPECT_EQ(actions::bookmark_count_text(0), "No bookmarked messages");
    EXPECT_EQ(actions::bookmark_count_text(1), "1 bookmarked message");
    EXPECT_EQ(actions::bookmark_count_text(2), "2 bookmarked messages");
}

using MessageActionsInWindow = testing::WindowStoreTest;

TEST_F(MessageActionsInWindow, SavingAnEditUpdatesTheMessageThenTheRow_CopyFillsTheClipboard)
{
    auto id = stored("chat");
    std::int64_t thread_id = 0, message_id = 0;
    {
        auto c = connection();
        auto stmt = c->prepare(R"(SELECT "id" FROM "threads" WHERE "conversation_id" = ?)");
        ASSERT_TRUE(stmt && stmt->bind_all(id));
        ASSERT_TRUE(stmt->step().value_or(false));
        thread_id = stmt->int64(0);
        message_id = xdb::message::create_message(*c, thread_id, Role::User, ai::Content(SharedString("old"))).value();
    }
    open(id);
    with_app([&](App& app, const AIChatWindowState&) {
        auto parts = actions::edited_parts(ai::Content(SharedString("old")));
        EXPECT_TRUE(actions::save_edited_message(app, *m_state, thread_id, message_id, parts, {{0, "new text"}}));
        EXPECT_FALSE(actions::save_edited_message(app, *m_state, thread_id, 9999, parts, {{0, "x"}}));
        EXPECT_FALSE(actions::save_edited_message(app, *m_state, 9999, message_id, parts, {{0, "x"}}));
    });
    ASSERT_TRUE(settle([&] { return raw("messages", "content", message_id) == "text:\"new text\""; }));

    with_app([&](App& app, const AIChatWindowState&) {
        actions::copy_markdown(app, std::nullopt);
        EXPECT_FALSE(m_platform->clipboard);
        actions::copy_markdown(app, SharedString("**bold**"));
    });
    ASSERT_TRUE(m_platform->clipboard);
    EXPECT_EQ(m_platform->clipboard->text(), "**bold**");
}

} // namespace
} // namespace vovud_ai_chat
