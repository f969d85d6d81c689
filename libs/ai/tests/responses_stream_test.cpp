/*
 * Reads single stream events from JSON and checks which kind each becomes and what it carries. One
 * test builds an event for every tag in a list and expects the kind's number to equal the tag's
 * position, another runs through odd and broken events, and the last reaches the response inside a
 * created event. The tag list, the field builder and the kind enumeration share one numbering, so
 * they have to change together.
 */
#include <gtest/gtest.h>

#include "ai/responses/response_stream.hpp"

namespace responses_stream_test {

namespace json = xstd::json;
using namespace ai::responses;

namespace {

// Position matters: entry i must name the kind whose numeric value is i, and fields_for picks its
// payload by the same index. A tag inserted in the middle shifts all those after it, along with
// the numbers tested in fields_for.
constexpr const char* all_tags[] = {
    "response.created", "response.in_progress", "response.completed", "response.failed", "response.incomplete",
    "response.output_item.added", "response.output_item.done", "response.content_part.added",
    "response.content_part.done", "response.output_text.delta", "response.output_text.done", "response.refusal.delta",
    "response.refusal.done", "response.function_call_arguments.delta", "response.function_call_arguments.done",
    "response.file_search_call.in_progress", "response.file_search_call.searching",
    "response.file_search_call.completed", "response.web_search_call.in_progress",
    "response.web_search_call.searching", "response.web_search_call.completed",
    "response.reasoning_summary_part.added", "response.reasoning_summary_part.done",
    "response.reasoning_summary_text.delta", "response.reasoning_summary_text.done", "response.reasoning_text.delta",
    "response.reasoning_text.done", "response.image_generation_call.completed",
    "response.image_generation_call.generating", "response.image_generation_call.in_progress",
    "response.image_generation_call.partial_image", "response.mcp_call_arguments.delta",
    "response.mcp_call_arguments.done", "response.mcp_call.completed", "response.mcp_call.failed",
    "response.mcp_call.in_progress", "response.mcp_list_tools.completed", "response.mcp_list_tools.failed",
    "response.mcp_list_tools.in_progress", "response.code_interpreter_call.in_progress",
    "response.code_interpreter_call.interpreting", "response.code_interpreter_call.completed",
    "response.code_interpreter_call_code.delta", "response.code_interpreter_call_code.done",
    "response.output_text.annotation.added", "response.queued", "response.custom_tool_call_input.delta",
    "response.custom_tool_call_input.done", "keepalive", "error",
};

// A complete response that can be spliced in as a JSON value. The same text serves all five
// lifecycle tags, so its status of in_progress also goes with "response.completed" and
// "response.failed": reading does not require the two to agree.
const std::string response_object =
    R"({"created_at":1,"id":"resp_1","metadata":{},"model":"gpt-5","output":[],"parallel_tool_calls":true,)"
    R"("reasoning":{"effort":null,"summary":null},"status":"in_progress","temperature":1.0,"text":{"format":{"type":"text"}},)"
    R"("tool_choice":"auto","tools":[],"top_p":1,"truncation":"disabled","store":true,"object":"response","error":null})";

// The fields each kind needs, beside its tag.
std::string fields_for(std::size_t kind)
{
    // Kinds 0 to 4 are the lifecycle events, from created to incomplete, and each wraps a whole
    // response.
    if (kind <= 4)
        return R"("sequence_number":0,"response":)" + response_object;
    // Kinds 5 and 6, an output item added or done, need a nested item with a tag of its own.
    if (kind <= 6)
        return R"("output_index":0,"sequence_number":1,"item":{"type":"web_search_call","id":"ws","status":"completed"})";
    if (kind <= 8)
        return R"("item_id":"m","output_index":0,"content_index":0,"sequence_number":2,"part":{"type":"output_text","text":"","annotations":[]})";
    // The delta event and the done event next to it differ in one member name: kind 9 carries
    // `delta` and kind 10 carries `text`.
    if (kind == 9)
        return R"("item_id":"m","output_index":0,"content_index":0,"sequence_number":3,"delta":"Hi")";
    if (kind == 10)
        return R"("item_id":"m","output_index":0,"content_index":0,"sequence_number":3,"text":"Hi")";
    // Only the generating and in_progress image events get these fields; the completed one, kind
    // 27, takes the fallback at the end.
    if (kind == 28 || kind == 29)
        return R"("item_id":"ig","output_index":0,"sequence_number":3)";
    if (kind == 30)
        return R"("item_id":"ig","output_index":0,"partial_image_index":0,"partial_image_b64":"","sequence_number":3)";
    // `param` is left out because an error event may lack it.
    if (kind == 49)
        return R"("code":"server_error","message":"boom","sequence_number":4)";
    // Fallback for the remaining kinds, including keepalive. The members are deliberately of no
    // use: `item_id` is a number here although the typed events above use a string, so a
    // successful read shows that these kinds do not check it.
    return R"("anything":[1,{"x":null}],"item_id":5)";
}

TEST(ResponsesStream, ReadsAllFiftyKinds)
{
    // The loop below runs over the list itself and would not notice a missing tag at its end, so
    // the count is fixed here.
    ASSERT_EQ(std::size(all_tags), 50u);
    for (std::size_t i = 0; i < std::size(all_tags); ++i) {
        std::string event = std::string(R"({"type":")") + all_tags[i] + "\"," + fields_for(i) + "}";
        auto r = ResponseStream::deserialize(event);
        // A failed read stops the test here, before the result is dereferenced for its kind.
        ASSERT_TRUE(r.has_value()) << all_tags[i] << ": " << r.error().message();
        EXPECT_EQ(static_cast<std::size_t>(r->kind), i) << all_tags[i];
    }
}

TEST(ResponsesStream, EventEdgeCases)
{
    struct Case {
        std::string json;
        std::string expect; // debug form, or "!" + error prefix
    };
    // Tags match exactly: a capital letter, a trailing space or an underscore in place of a dot
    // makes them unknown. Index fields are signed 64-bit integers, so -1 is accepted,
    // 9223372036854775808 is one past the maximum, and 1.0 is refused although it is whole. Known
    // members may come in any order and the debug form prints them in a fixed one, but repeats are
    // errors. A queued event ignores its payload, so a `response` of 5 does no harm.
    const std::vector<Case> cases = {
        {R"({"type":"keepalive"})", "Keepalive { sequence_number: None }"},
        {R"({"type":"keepalive","sequence_number":7})", "Keepalive { sequence_number: Some(7) }"},
        {R"({"type":"keepalive","sequence_number":7,"sequence_number":8})", "!duplicate field `sequence_number`"},
        {R"({"type":"response.queued","response":5})", "ResponseQueued"},
        {R"({"type":"Response.Created"})", "!unknown variant `Response.Created`"},
        {R"({"type":"response.created "})", "!unknown variant `response.created `"},
        {R"({"type":"response.output_text_delta"})", "!unknown variant"},
        {R"({"type":"response.mcp_call.arguments.delta"})", "!unknown variant"},
        {R"({"delta":"x"})", "!missing field `type`"},
        {R"({"type":"keepalive","type":"keepalive"})", "!duplicate field `type`"},
        {R"({"item_id":"m","output_index":0,"content_index":0,"delta":"Hi","sequence_number":3,"type":"response.output_text.delta"})",
         R"(ResponseOutputTextDelta { item_id: "m", output_index: 0, content_index: 0, delta: "Hi", sequence_number: 3 })"},
        {R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0,"delta":"Hi"})",
         "!missing field `sequence_number`"},
        {R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"delta":"Hi","sequence_number":1})",
         "!missing field `content_index`"},
        {R"({"type":"response.output_text.delta","output_index":0,"content_index":0,"delta":"Hi","sequence_number":1})",
         "!missing field `item_id`"},
        {R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":1.0,"delta":"","sequence_number":1})",
         "!invalid type: floating point `1.0`, expected i64"},
        {R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":"1","delta":"","sequence_number":1})",
         "!invalid type: string \"1\", expected i64"},
        {R"({"type":"response.output_text.delta","item_id":"m","output_index":-1,"content_index":0,"delta":"","sequence_number":1})",
         "ResponseOutputTextDelta { item_id: \"m\", output_index: -1"},
        {R"({"type":"response.output_text.delta","item_id":"m","output_index":9223372036854775808,"content_index":0,"delta":"","sequence_number":1})",
         "!invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"type":"error","code":"c","message":"m","sequence_number":1})",
         R"(Error(Error { code: "c", message: "m", param: None, sequence_number: 1 }))"},
        {R"({"type":"error","code":"c","message":"m","param":null,"sequence_number":1})", "Error(Error {"},
        {R"({"type":"error","message":"m","sequence_number":1})", "!missing field `code`"},
        {R"({"type":"error","code":null,"message":"m","sequence_number":1})", "!invalid type: null, expected a string"},
        {R"({"type":"response.content_part.added","item_id":"m","output_index":0,"content_index":0,"sequence_number":2,"part":{"type":"reasoning_text","text":""}})",
         "!unknown variant `reasoning_text`, expected `output_text` or `refusal`"},
        {R"({"type":"response.image_generation_call.generating","output_index":2,"item_id":"ig","sequence_number":3})",
         R"(ResponseImageGenerationCallGenerating { item_id: "ig", sequence_number: 3, output_index: 2 })"},
        {R"({"type":"response.created","sequence_number":0,"response":{"id":"r"}})", "!missing field `created_at`"},
    };
    for (const auto& c : cases) {
        auto r = ResponseStream::deserialize(c.json);
        // The mark is cut off and the rest is compared as a prefix, so a row can expect "unknown
        // variant" without spelling out the long list of valid tags that may follow.
        if (c.expect.starts_with("!")) {
            ASSERT_FALSE(r.has_value()) << c.json;
            EXPECT_TRUE(r.error().message().starts_with(c.expect.substr(1))) << r.error().message();
        } else {
            ASSERT_TRUE(r.has_value()) << c.json << ": " << r.error().message();
            // Also a prefix match, which lets a row give just the opening fields, as the one with
            // output_index -1 does.
            EXPECT_TRUE(json::debug_string(*r).starts_with(c.expect)) << json::debug_string(*r);
        }
    }
}

TEST(ResponsesStream, CreatedCarriesTheResponseId)
{
    auto r = ResponseStream::deserialize(R"({"type":"response.created","sequence_number":0,"response":)" + response_object + "}");
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // The lookup names the kind as well as the payload type and can yield a null pointer, which
    // has to be ruled out before the id is read.
    const auto* created = r->get_if<response_stream::Lifecycle>(ResponseStreamKind::ResponseCreated);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->response.id, "resp_1");
}

} // namespace

} // namespace responses_stream_test
