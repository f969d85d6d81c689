/*
 * Checks how strictly the JSON readers for streamed chat events and image replies accept their
 * input. Each test is a table of JSON texts paired with an expected outcome, and one shared runner
 * feeds them to a reader and compares either the debug form of the value or the error message. No
 * network or shared state is involved, so cases are independent and can be added or reordered
 * freely. The error texts are compared exactly, which makes their wording part of what is tested.
 */
#include <gtest/gtest.h>

#include "ai/anthropic/response_stream.hpp"
#include "ai/chat_completions/stream.hpp"
#include "ai/images/response.hpp"
#include "ai/open_router/stream.hpp"

namespace stream_readers_test {

namespace json = xstd::json;
using namespace ai;

namespace {

// One row of a table: the input and its outcome. A success is matched by prefix and an error by
// its whole text, so a short prefix such as "Ok" checks only which variant was chosen.
struct Case {
    std::string json;
    std::string expect; // the kind's debug form prefix, or "!" + the error text ("!" alone: any error)
};

// Takes any callable whose result offers has_value, error().message() and a value that
// debug_string can print, so readers with different result types share it. A failed ASSERT returns
// from this function and skips the rest of the table, while a failed EXPECT goes on to the next
// row.
template <typename Read>
void run(const std::vector<Case>& cases, Read read)
{
    for (const auto& c : cases) {
        auto r = read(c.json);
        // The first character picks the branch: "!missing field `type`" demands a failure with
        // exactly the text after the mark, while "Ping" demands a value whose debug form starts
        // that way.
        if (c.expect.starts_with("!")) {
            ASSERT_FALSE(r.has_value()) << c.json;
            // A lone "!" has size 1, so the message is left unchecked and any failure will do.
            if (c.expect.size() > 1) {
                EXPECT_EQ(r.error().message(), c.expect.substr(1)) << c.json;
            }
        } else {
            // The reader's own message is printed here, since it tells why an input that should
            // pass was refused.
            ASSERT_TRUE(r.has_value()) << c.json << ": " << r.error().message();
            EXPECT_TRUE(json::debug_string(*r).starts_with(c.expect)) << json::debug_string(*r);
        }
    }
}

TEST(AnthropicStream, ReadsTaggedEventsStrictly)
{
    // The tags in the order the error message lists them. Two rows append this to their expected
    // text, so a new event type or a changed order must be reflected here.
    const std::string tags = "`message_start`, `content_block_start`, `content_block_delta`, `content_block_stop`, "
                             "`message_delta`, `message_stop`, `ping`, `error`";
    // The tag is matched exactly, without trimming or case folding, and may follow other fields,
    // but may not appear twice even with the same value. Unknown fields are skipped, nested ones
    // included. An index must be an unsigned integer: -1 is an invalid value, while 1.5 and "1"
    // are invalid types. Null differs from absent: a tool's input may be null but not missing. The
    // partial_json text stays a plain string, as a fragment like {"a": [1 is not yet valid JSON.
    // An error event needs its request_id.
    std::vector<Case> cases = {
        {R"({"type":"ping"})", "Ping"},
        {R"({"type":"message_stop","x":[1,{"y":null}],"amazon-bedrock-invocationMetrics":{}})", "MessageStop"},
        {R"({"type":"Ping"})", "!unknown variant `Ping`, expected one of " + tags},
        {R"({"type":" ping"})", "!unknown variant ` ping`, expected one of " + tags},
        {R"({"type":"message_stopped"})", "!"},
        {R"({"index":0})", "!missing field `type`"},
        {R"({"type":"ping","type":"ping"})", "!duplicate field `type`"},
        {R"({"type":3})", "!invalid type: integer `3`, expected variant identifier"},
        {R"({"index":0,"type":"content_block_stop"})", "ContentBlockStop { index: 0 }"},
        {R"({"type":"content_block_stop","index":-1})", "!invalid value: integer `-1`, expected u64"},
        {R"({"type":"content_block_stop","index":1.5})", "!invalid type: floating point `1.5`, expected u64"},
        {R"({"type":"content_block_stop","index":"1"})", "!invalid type: string \"1\", expected u64"},
        {R"({"type":"content_block_stop"})", "!missing field `index`"},
        {R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":"","signature":""}})",
         R"(ContentBlockStart { index: 0, content_block: Thinking { thinking: "" } })"},
        {R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t","name":"f","input":{}}})",
         R"(ContentBlockStart { index: 1, content_block: ToolUse { id: "t", name: "f", input: {} } })"},
        {R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t","name":"f","input":null}})",
         "ContentBlockStart"},
        {R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t","name":"f"}})",
         "!missing field `input`"},
        {R"({"type":"content_block_start","index":1,"content_block":{"type":"server_tool_use","id":"t"}})", "!"},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"a\": [1"}})",
         R"(ContentBlockDelta { index: 0, delta: InputJsonDelta { partial_json: "{\"a\": [1" } })"},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta"}})", "!"},
        {R"({"type":"message_start","message":{"id":"m","type":"message","role":"assistant","model":"c","content":[{"type":"text","text":"Hi"}],"usage":{"input_tokens":5}}})",
         "MessageStart { message: Message { id: \"m\""},
        {R"({"type":"message_start","message":{"id":"m","type":"message","role":"assistant","model":"c","content":[{"type":"image"}]}})", "!"},
        {R"({"type":"message_start","message":{"id":"m","type":"message","role":"assistant","model":"c","content":null}})", "!"},
        {R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{}})",
         R"(MessageDelta { delta: MessageDelta { stop_reason: Some("end_turn"), stop_sequence: None }, usage: Usage {)"},
        {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"},"request_id":"req_1"})",
         R"(Error(ResponseError { error: Error { type: "overloaded_error", message: "Overloaded" }, request_id: "req_1" }))"},
        {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", "!missing field `request_id`"},
        {R"({"type":"error","error":{"type":"x"},"request_id":"r"})", "!missing field `message`"},
        {R"("ping")", "!invalid type: string \"ping\", expected internally tagged enum ResponseStream"},
    };
    // The runner is given a lambda, so each test decides which reader its rows go through.
    run(cases, [](const std::string& j) { return anthropic::ResponseStream::deserialize(j); });
}

// There is no tag here: the chunk shape is tried first and the error shape only if that fails, so
// the order decides whenever both could match.
TEST(ChatCompletionsStream, TriesOkThenErr)
{
    // The row with "late" lacks created, so it is no valid chunk and falls through to Err; with
    // created present, the next row gives Ok although it also carries an error. When neither shape
    // fits, the message is the general one and does not name the field at fault. For widths,
    // created takes 5000000000, but an index of 4294967296 is refused, being one more than 32
    // unsigned bits can hold. A delta may be empty but not null. Whitespace around the object is
    // fine, other trailing text is not.
    std::vector<Case> cases = {
        {R"({"id":"x","object":"chunk","created":1,"model":"m","choices":[]})", "Ok(Ok { created: 1, model: \"m\", choices: [], usage: None })"},
        {R"({"error":{"message":"boom","code":5}})", R"(Err(Err { error: Error { message: "boom" } }))"},
        {R"({"error":{"code":5}})", "!data did not match any variant of untagged enum ResponseStream"},
        {R"({"model":"m","choices":[],"error":{"message":"late"}})", "Err"},
        {R"({"created":1,"model":"m","choices":[],"error":{"message":"x"}})", "Ok"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"role":"tool"}}]})", "!"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"role":"assistant","content":"hi"},"finish_reason":null}],"usage":null})",
         R"(Ok(Ok { created: 1, model: "m", choices: [ChoiceDelta { index: 0, delta: Delta { role: Some(Assistant), content: Some("hi") }, finish_reason: None }], usage: None })"},
        {R"({"created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2}})", "!"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":null}]})", "!"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{}}]})", "Ok"},
        {R"({"created":5000000000,"model":"m","choices":[]})", "Ok"},
        {R"({"created":1,"model":"m","choices":[{"index":4294967296,"delta":{}}]})", "!"},
        {R"({"created":1,"model":"m","choices":[]} x)", "!"},
        {" \n{\"created\":1,\"model\":\"m\",\"choices\":[]}\n ", "Ok"},
    };
    run(cases, [](const std::string& j) { return chat_completions::stream::ResponseStream::deserialize(j); });
}

// This chunk is read directly, not as one of several shapes, so the errors name the exact field or
// value.
TEST(OpenRouterStream, ReadsChunksWithWidthChecks)
{
    // Unlike the chat completions reader, this one limits created to u32, so 5000000000 fails
    // against a maximum of 4294967295. It also accepts the role "tool", though not "developer".
    // Tool call arguments arrive in pieces and are kept as raw text, such as {"a, while id and
    // name may be absent; the index of a call may not. Usage may be null, but once given it needs
    // total_tokens.
    std::vector<Case> cases = {
        {R"({"created":1,"model":"m","choices":[]})", "ResponseStream { id: None, created: 1"},
        {R"({"id":"gen-1","created":5000000000,"model":"m","choices":[]})", "!invalid value: integer `5000000000`, expected u32"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"role":"tool","reasoning":"r"}}]})", "ResponseStream"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"type":"function","function":{"arguments":"{\"a"}}]}}]})",
         R"(ResponseStream { id: None, created: 1, model: "m", choices: [ChoiceDelta { index: 0, delta: MessageDelta { role: None, content: None, reasoning: None, tool_calls: Some([ToolCall { index: 0, id: None, function: Some(Function { name: None, arguments: Some("{\"a") }) }]) }, finish_reason: None }], usage: None })"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"id":"c"}]}}]})", "!missing field `index`"},
        {R"({"created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"cost":0.1}})", "ResponseStream"},
        {R"({"created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2}})", "!missing field `total_tokens`"},
        {R"({"created":1,"model":"m","choices":[],"usage":null})", "ResponseStream"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":null}]})", "!"},
        {R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"role":"developer"}}]})", "!"},
    };
    run(cases, [](const std::string& j) { return open_router::stream::ResponseStream::deserialize(j); });
}

// Three reply shapes, each with its own table and its own type, as the required fields differ.
TEST(ImageReplies, ReadEachShapeStrictly)
{
    // The failing rows leave out one required part at a time, down to text_tokens two levels
    // inside usage. An image entry needs b64_json even when it has other fields, and usage may not
    // be null.
    std::vector<Case> gpt = {
        {R"({"created":1,"background":"opaque","quality":"high","data":[{"b64_json":"AA"}],"output_format":"png","size":"1024x1024",)"
         R"("usage":{"input_tokens":1,"input_tokens_details":{"image_tokens":0,"text_tokens":1},"output_tokens":2,"total_tokens":3}})",
         "GptImageResponse"},
        {R"({"data":[{"b64_json":"AA"}],"output_format":"png","size":"s"})", "!missing field `usage`"},
        {R"({"data":[],"output_format":"png","size":"s","usage":null})", "!"},
        {R"({"data":[{"revised_prompt":null}],"output_format":"png","size":"s","usage":{"input_tokens":1,"input_tokens_details":{"image_tokens":0,"text_tokens":1},"output_tokens":2,"total_tokens":3}})",
         "!missing field `b64_json`"},
        {R"({"data":[],"output_format":"png","size":"s","usage":{"input_tokens":1,"input_tokens_details":{"image_tokens":0},"output_tokens":2,"total_tokens":3}})",
         "!missing field `text_tokens`"},
    };
    run(gpt, [](const std::string& j) { return json::from_str<images::GptImageResponse>(j); });
    // Here created is a signed integer, so -5 passes while 1.5 does not. Each image needs a url,
    // and text after the closing brace fails the whole reply.
    std::vector<Case> dalle = {
        {R"({"created":-5,"data":[{"url":"u","revised_prompt":null}]})", "DALLEResponse { created: -5"},
        {R"({"created":1.5,"data":[]})", "!invalid type: floating point `1.5`, expected i64"},
        {R"({"created":1,"data":[{"revised_prompt":"p"}]})", "!missing field `url`"},
        {R"({"created":1,"data":[]}x)", "!"},
    };
    run(dalle, [](const std::string& j) { return json::from_str<images::DALLEResponse>(j); });
    // An empty list is a valid reply and a missing revised_prompt reads as None, but data itself
    // may not be null.
    std::vector<Case> xai = {
        {R"({"data":[]})", "Response { data: [] }"},
        {R"({"data":[{"url":"u"}]})", R"(Response { data: [Image { revised_prompt: None, url: "u" }] })"},
        {R"({"data":null})", "!"},
    };
    run(xai, [](const std::string& j) { return json::from_str<images::Response>(j); });
}

} // namespace

} // namespace stream_readers_test
