/*
 * Builds messages for three chat APIs and compares the JSON text character by character, so the
 * order of the fields counts too. from_content and messages_from_request turn the common ai
 * contents into the types of each API and drop the parts that cannot be sent; body then writes the
 * result. Other cases build the API types directly, to fix which unset fields are left out and
 * which are written as null.
 */
#include <gtest/gtest.h>

#include "ai/anthropic/message_content.hpp"
#include "ai/chat_completions/message.hpp"
#include "ai/open_router/message.hpp"

namespace request_records_test {

namespace json = xstd::json;
using namespace ai;

namespace {

// Gives the JSON text of value. A failed write is reported and yields an empty string, so the
// comparison in the caller still runs. ASSERT would not compile here, as it returns without a
// value.
template <typename T>
std::string body(const T& value)
{
    auto text = json::to_string(value);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
}

// Four kinds of part in one content. The Anthropic and chat completions messages made from it
// contain only the text and the image; the file and the link must leave no gap or empty block
// behind.
Content mixed_content()
{
    return Content(std::vector<Part>{TextPart{"hi"}, File{"/f.pdf", {}, FileType::Pdf}, Base64File{"QUJD"},
                                     Link{"https://x.y", "page"}});
}

TEST(AnthropicContent, WritesBlocksTypeFirstAndCacheControlOnlyWhenSet)
{
    struct Case {
        anthropic::MessageContent content;
        const char* json;
    };
    using namespace anthropic;
    // A content of parts becomes a list of blocks, even an empty one when none can be sent, while
    // a plain text becomes a bare string. An image without a stated type is written as image/png.
    // The tool input keeps b before a, the order in which it was parsed. cache_control appears
    // only on the blocks that were given one.
    const Case cases[] = {
        {MessageContent::from_content(mixed_content()),
         R"([{"type":"text","text":"hi"},{"type":"image","source":{"type":"base64","media_type":"image/png","data":"QUJD"}}])"},
        {MessageContent::from_content(Content(std::vector<ai::Part>{File{"/f", {}, FileType::Txt}, Link{"u", "c"}})),
         "[]"},
        {MessageContent::from_content(Content::text("plain \"q\" é")), R"("plain \"q\" é")"},
        {MessageContent(std::vector<anthropic::Part>{TextBlock{"t", CacheControl{}}}),
         R"([{"type":"text","text":"t","cache_control":{"type":"ephemeral"}}])"},
        {MessageContent(std::vector<anthropic::Part>{ToolResultBlock{"call_1", false, ToolResultContent(std::string("ok")), {}}}),
         R"([{"type":"tool_result","tool_use_id":"call_1","is_error":false,"content":"ok"}])"},
        {MessageContent(std::vector<anthropic::Part>{
             ToolUseBlock{"id", "f", *json::parse(R"({"b":1,"a":[2.5]})"), {}},
             ThinkingBlock{"th", "sig", {}},
             RedactedThinkingBlock{"enc"},
             ToolResultBlock{"c", true,
                             ToolResultContent(std::vector<ToolResultPart>{ToolResultText{"x"},
                                                                           ToolResultImage{ImageSource{"base64", "image/png", "AA"}}}),
                             CacheControl{}}}),
         R"([{"type":"tool_use","id":"id","name":"f","input":{"b":1,"a":[2.5]}},)"
         R"({"type":"thinking","thinking":"th","signature":"sig"},{"type":"redacted_thinking","data":"enc"},)"
         R"({"type":"tool_result","tool_use_id":"c","is_error":true,"content":[{"type":"text","text":"x"},)"
         R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"AA"}}],"cache_control":{"type":"ephemeral"}}])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(c.content), c.json);
}

TEST(ChatCompletionsMessage, WritesRoleThenContent)
{
    using namespace chat_completions;
    RequestMessage user = ai::UserMessage{mixed_content()};
    RequestMessage assistant = ai::AssistantMessage{Content::text("a\n\t\x01"), SharedString("msg_1")};
    // A user message without parts stays in the list here and is written with an empty array; the
    // Open Router conversion leaves such messages out.
    auto messages = messages_from_request({user, assistant, ai::UserMessage{Content(std::vector<ai::Part>{})}});
    EXPECT_EQ(body(messages),
              R"([{"role":"user","content":[{"type":"text","text":"hi"},{"type":"image_url","image_url":{"url":"data:image/png;base64,QUJD"}}]},)"
              R"({"role":"assistant","content":"a\n\t\u0001"},{"role":"user","content":[]}])");
    // Built directly in order to set detail, which the images converted above do not have and
    // therefore do not write.
    Message system = SystemMessage{MessageContent(std::vector<Input>{ImageInput{ImageUrl{"u", "low"}}})};
    EXPECT_EQ(body(system), R"({"role":"system","content":[{"type":"image_url","image_url":{"url":"u","detail":"low"}}]})");
}

TEST(OpenRouterMessage, WritesNullContentToolCallsAndTools)
{
    using namespace open_router;
    struct Case {
        Message message;
        const char* json;
    };
    // An assistant message without content writes null, but its empty list of tool calls is left
    // out. arguments is a string that holds JSON, so {} appears in quotes. An image_url is a bare
    // string here, where chat completions has an object with a url.
    const Case cases[] = {
        {open_router::AssistantMessage{}, R"({"role":"assistant","content":null})"},
        {open_router::AssistantMessage{MessageContent(SharedString("x")), {ToolCall{"call_1", ToolCallType::Function, {"f", "{}"}}}},
         R"({"role":"assistant","content":"x","tool_calls":[{"id":"call_1","type":"function","function":{"name":"f","arguments":"{}"}}]})"},
        {ToolMessage{MessageContent(SharedString("r")), "call_1"}, R"({"role":"tool","content":"r","tool_call_id":"call_1"})"},
        {open_router::UserMessage{MessageContent(std::vector<open_router::Part>{open_router::TextPart{"t"}, open_router::ImagePart{"data:x"}})},
         R"({"role":"user","content":[{"type":"text","text":"t"},{"type":"image_url","image_url":"data:x"}]})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(c.message), c.json);
    // Unlike the tool calls above, a missing description and missing parameters are written as
    // null.
    EXPECT_EQ(body(Tool(FunctionTool{Function{"f", {}, {}}})),
              R"({"type":"function","function":{"name":"f","description":null,"parameters":null}})");
}

TEST(OpenRouterMessage, LeavesOutMessagesWithNothingToSend)
{
    using namespace open_router;
    // Four messages go in and two come out. The second loses its only part, a file, and the last
    // has an empty text, so both are left out. The assistant message stays because of its image.
    std::vector<RequestMessage> conversation = {
        ai::UserMessage{Content::text("first")},
        ai::UserMessage{Content(std::vector<ai::Part>{File{"/f", {}, FileType::Pdf}})},
        ai::AssistantMessage{Content(std::vector<ai::Part>{ai::TextPart{""}, Base64File{"AA"}}), {}},
        ai::UserMessage{Content::text("")},
    };
    auto messages = messages_from_request(conversation);
    ASSERT_EQ(messages.size(), 2u);
    // Index 1 is the assistant message, since the one before it was dropped. Its empty text part
    // is written along with the image, so emptiness is judged for the whole message and not for
    // each part.
    EXPECT_EQ(body(messages[1]),
              R"({"role":"assistant","content":[{"type":"text","text":""},{"type":"image_url","image_url":"data:image/png;base64,AA"}]})");
    // A content whose parts are all dropped counts as empty, though the list it was made from was
    // not.
    EXPECT_TRUE(MessageContent::from_content(Content(std::vector<ai::Part>{File{"/f", {}, FileType::Pdf}})).is_empty());
}

} // namespace

} // namespace request_records_test
