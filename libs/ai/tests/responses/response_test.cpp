/*
 * Tests reading a complete Response, its usage record and the stream events that carry such data.
 * Most Response cases start from one minimal valid object; response_with changes a single member
 * and read_error reduces the outcome to "ok" or a message, so each failure has one cause. A
 * fixture file supplies a large, realistic event whose parts are checked as typed values. The
 * event cases at the end compare debug text and messages through outcome.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ai/responses/response_stream.hpp"
#include "outcome.hpp"

namespace response_test {

namespace {

using namespace ai::responses;
using read_check::Case;
using read_check::outcome;

// Loads a whole file from the directory named by VOVUD_TEST_FIXTURES, which has to be a string
// known at compile time. A file that cannot be opened gives an empty string and no error here, so
// a wrong path shows up only when the caller parses the text.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(VOVUD_TEST_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every required member, with its key, so that cases can drop or replace one.
const std::vector<std::pair<std::string, std::string>> minimal_members = {
    {"created_at", "1741476542"},
    {"id", R"("resp_1")"},
    {"metadata", "{}"},
    {"model", R"("gpt-5")"},
    {"output", "[]"},
    {"parallel_tool_calls", "true"},
    {"reasoning", "{}"},
    {"status", R"("completed")"},
    {"temperature", "1"},
    {"text", R"({"format":{"type":"text"}})"},
    {"tool_choice", R"("auto")"},
    {"tools", "[]"},
    {"top_p", "1.0"},
    {"truncation", R"("auto")"},
    {"store", "false"},
};

// The minimal response with `key` replaced by `value` (or left out when the
// value is empty, or added when the key is not among the required ones).
std::string response_with(const std::string& key, const std::string& value)
{
    // The value is pasted in as raw JSON, which lets a case smuggle in more than one member:
    // `"a","id":"b"` for the key `id` yields two `id` members and so tests the duplicate check.
    std::string out = "{";
    bool replaced = false;
    for (const auto& [k, v] : minimal_members) {
        // Points at either the default or the replacement, so neither string is copied.
        const std::string* use = &v;
        if (k == key) {
            replaced = true;
            if (value.empty())
                continue;
            use = &value;
        }
        // Anything beyond the opening brace means a member has been written. Testing the length
        // instead of the loop position keeps the commas right even if the first member is the one
        // left out.
        if (out.size() > 1)
            out += ',';
        out += '"' + k + "\":" + *use;
    }
    // Reached with work to do only for a key outside the minimal set; without the `replaced` test
    // a replaced member would be written twice. An empty value for such a key adds nothing, so
    // `usage` with "" is just the minimal response. The comma needs no check, because in this case
    // all the minimal members come before it.
    if (!replaced && !value.empty())
        out += ",\"" + key + "\":" + value;
    return out + "}";
}

// Gives a bare "ok" on success, unlike outcome, so that the edit rows need not spell out the debug
// form of a full response.
std::string read_error(const std::string& json)
{
    auto r = xstd::json::from_str<Response>(json);
    return r ? "ok" : r.error().message();
}

TEST(ResponsesResponse, RequiredAndOptionalMembers)
{
    // One change to the minimal response and the result of read_error for it. An empty `value`
    // leaves the member out, whereas the text `null` keeps it with a JSON null.
    struct Edit {
        const char* key;
        const char* value;
        const char* expected;
    };
    // Optional members such as `usage` and `instructions` accept null, but required ones such as
    // `temperature` do not. `created_at` is signed, so -5 passes, while 9223372036854775808 is one
    // more than a signed 64-bit integer can hold. `max_output_tokens` refuses 2.0, since the
    // decimal point makes it a floating point number even though its value is whole. Repeated keys
    // inside `metadata` are fine because it is a map; a repeated `id` is not.
    const Edit edits[] = {
        {"usage", "", "ok"},
        {"usage", "null", "ok"},
        {"usage", "{}", "missing field `input_tokens`"},
        {"metadata", "", "missing field `metadata`"},
        {"metadata", R"({"a":"1","a":"2"})", "ok"},
        {"metadata", R"({"a":1})", "invalid type: integer `1`, expected a string"},
        {"store", "", "missing field `store`"},
        {"user", "", "ok"},
        {"truncation", R"("none")", "unknown variant `none`, expected `auto` or `disabled`"},
        {"truncation", "1", "invalid type: integer `1`, expected string or map"},
        {"created_at", "1741476542.5", "invalid type: floating point `1741476542.5`, expected i64"},
        {"created_at", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
        {"created_at", "-5", "ok"},
        {"status", R"("queued")",
         "unknown variant `queued`, expected one of `failed`, `completed`, `incomplete`, `in_progress`"},
        {"error", R"({"code":"x"})", "ok"},
        {"object", R"("response")", "ok"},
        {"temperature", "null", "invalid type: null, expected f32"},
        {"top_p", "null", "invalid type: null, expected f32"},
        {"instructions", "null", "ok"},
        {"instructions", "[]", "invalid type: sequence, expected a string"},
        {"max_output_tokens", "-1", "invalid value: integer `-1`, expected u64"},
        {"max_output_tokens", "2.0", "invalid type: floating point `2.0`, expected u64"},
        {"output", "{}", "invalid type: map, expected a sequence"},
        {"tools", R"([{"type":"function"}])", "missing field `name`"},
        {"service_tier", R"("priority")", "unknown variant `priority`, expected one of `auto`, `flex`, `default`"},
        {"incomplete_details", "{}", "missing field `reason`"},
        {"id", R"("a","id":"b")", "duplicate field `id`"},
        {"id", "", "missing field `id`"},
    };
    // Key and value are both printed, as many rows share a key.
    for (const auto& e : edits)
        EXPECT_EQ(read_error(response_with(e.key, e.value)), e.expected) << e.key << ": " << e.value;

    // The edit table shows only that repeated metadata keys are accepted; this read shows which
    // one is kept. Key `a` is given as "1" and later as "2", and the later value stays even with
    // `b` in between.
    auto r = xstd::json::from_str<Response>(response_with("metadata", R"({"a":"1","b":"x","a":"2"})"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r->metadata.find("a"), "2");
    EXPECT_FALSE(r->usage.has_value());
    EXPECT_FALSE(r->user.has_value());
    // The minimal response writes the temperature as the integer 1, so this also covers the
    // conversion to float.
    EXPECT_EQ(r->temperature, 1.0f);
    EXPECT_EQ(r->truncation, Truncation::Auto);

    // An array is a valid form for a response, so an empty one fails on its length and not on its
    // type.
    EXPECT_EQ(read_error("[]"), "invalid length 0, expected struct Response with 22 elements");
    EXPECT_EQ(read_error("true"), "invalid type: boolean `true`, expected struct Response");
}

TEST(ResponsesResponse, UsageRecords)
{
    // The first two rows give the same record, once as an object and once as nested arrays. Values
    // are checked as they are read, and absent members are reported afterwards: the row with an
    // empty `input_tokens_details` also lacks `total_tokens`, yet the error is about the empty
    // array. For the same reason a lone `input_tokens` of -3 is reported as a bad value.
    const Case cases[] = {
        {R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":1},"output_tokens":4,)"
         R"("output_tokens_details":{"reasoning_tokens":2},"total_tokens":7})",
         "ok Usage { input_tokens: 3, input_tokens_details: InputTokensDetails { cached_tokens: 1 }, output_tokens: 4, "
         "output_tokens_details: OutputTokensDetails { reasoning_tokens: 2 }, total_tokens: 7 }"},
        {R"([3,[1],4,[2],7])",
         "ok Usage { input_tokens: 3, input_tokens_details: InputTokensDetails { cached_tokens: 1 }, output_tokens: 4, "
         "output_tokens_details: OutputTokensDetails { reasoning_tokens: 2 }, total_tokens: 7 }"},
        {R"([3,[1],4,[2]])", "invalid length 4, expected struct Usage with 5 elements"},
        {R"({"input_tokens":3,"input_tokens_details":[],"output_tokens":4})",
         "invalid length 0, expected struct InputTokensDetails with 1 element"},
        {R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":0},"output_tokens":4,)"
         R"("output_tokens_details":"x","total_tokens":7})",
         "invalid type: string \"x\", expected struct OutputTokensDetails"},
        {R"({"input_tokens":-3})", "invalid value: integer `-3`, expected u64"},
        {R"("usage")", "invalid type: string \"usage\", expected struct Usage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<Usage>(c.input), c.expected) << c.input;
}

// Without keys, only the position says what a value means, so this test fails if members of
// Response are reordered, added or removed without the array being changed to match.
TEST(ResponsesResponse, ArrayFormHoldsAllTwentyTwoValues)
{
    // Optional members still need a null to hold their place. Nested records use the array form as
    // well: in `[["text"]]` the outer array is the text record and the inner one is a format made
    // up of its tag alone.
    const std::string array = R"([1,"r",null,null,null,{},"m",[],false,null,[null,null],null,"in_progress",0.5,)"
                              R"([["text"]],"none",[],1,"disabled",null,true,null])";
    auto r = xstd::json::from_str<Response>(array);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(r->id, "r");
    EXPECT_EQ(r->temperature, 0.5f);
    EXPECT_EQ(r->status, ResponseStatus::InProgress);
    // The array holds two booleans, false in ninth place and true in twenty-first, so taking the
    // wrong one would fail here.
    EXPECT_TRUE(r->store);
}

// Covers the members together in one realistic event, where the tables above vary them one at a
// time.
TEST(ResponsesStreamEvent, RealisticResponseCreatedReads)
{
    auto event = ResponseStream::deserialize(fixture("responses_response_created.json"));
    ASSERT_TRUE(event.has_value()) << event.error().message();
    // The lookup names both the payload type and the event kind. A null result means that the
    // event is not the one asked for, so it must be ruled out before the response is used.
    const auto* created = event->get_if<response_stream::Lifecycle>(ResponseStreamKind::ResponseCreated);
    ASSERT_NE(created, nullptr);
    const Response& r = created->response;
    EXPECT_EQ(r.id, "resp_67ccd2bed1ec8190b14f964abc0542670bb6a6b452d3795b");
    EXPECT_EQ(r.created_at, 1741476542);
    EXPECT_EQ(r.max_output_tokens, 4096u);
    // Ends the test on a wrong count, because the code below indexes fixed positions up to 6.
    ASSERT_EQ(r.output.size(), 7u);
    // Compares which alternative each item holds. The seven indices are all different, so the
    // fixture covers every output item kind once, from reasoning (6) in first place to message (0)
    // in last.
    for (std::size_t i = 0; i < r.output.size(); ++i)
        EXPECT_EQ(r.output[i].index(), std::vector<std::size_t>({6, 3, 2, 1, 4, 5, 0})[i]) << i;
    // std::get throws if the item holds another alternative, so this line relies on position 5
    // being an image call, as the loop above expects.
    const auto& image = std::get<ImageGenerationCall>(r.output[5]);
    // Looks at the stored text through view(), since the debug form would show just a shortened
    // result.
    EXPECT_TRUE(image.result->view().starts_with("iVBORw0KGgo"));
    const auto& message = std::get<OutputMessage>(r.output[6]);
    ASSERT_EQ(message.content.size(), 1u);
    EXPECT_EQ(std::get<OutputText>(message.content[0]).annotations.size(), 2u);
    ASSERT_EQ(r.tools.size(), 5u);
    // Indices 0 to 4 occur once each, with 3 ahead of 2, so the kinds must come from the data and
    // not from the position in the array.
    for (std::size_t i = 0; i < r.tools.size(); ++i)
        EXPECT_EQ(r.tools[i].index(), std::vector<std::size_t>({0, 1, 3, 2, 4})[i]) << i;
    EXPECT_EQ(r.tool_choice, ToolChoice::function("get_weather"));
    EXPECT_EQ(r.reasoning.effort, Effort::Medium);
    EXPECT_EQ(r.service_tier, ServiceTier::Auto);
    ASSERT_TRUE(r.usage.has_value());
    EXPECT_EQ(r.usage->total_tokens, 380u);
    EXPECT_EQ(*r.metadata.find("conversation"), "c-42");
    // Only the start is compared, because the full text of this response is long; a mismatch
    // prints all of it.
    EXPECT_TRUE(event->debug_string().starts_with("ResponseCreated { sequence_number: 0, response: Response { "
                                                  "created_at: 1741476542, id: \"resp_67ccd2"))
        << event->debug_string();
}

// The message lists the accepted tags in a fixed order, so adding, renaming or moving an event
// kind means changing this text too. The last two, `keepalive` and `error`, have no `response.`
// prefix.
TEST(ResponsesStreamEvent, UnknownTagListsAllFifty)
{
    auto r = ResponseStream::deserialize(R"({"type":"response.audio.delta","delta":"AAAA"})");
    // error() is read below, which makes sense only for a failed read.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(
        r.error().message(),
        "unknown variant `response.audio.delta`, expected one of `response.created`, `response.in_progress`, "
        "`response.completed`, `response.failed`, `response.incomplete`, `response.output_item.added`, "
        "`response.output_item.done`, `response.content_part.added`, `response.content_part.done`, "
        "`response.output_text.delta`, `response.output_text.done`, `response.refusal.delta`, "
        "`response.refusal.done`, `response.function_call_arguments.delta`, `response.function_call_arguments.done`, "
        "`response.file_search_call.in_progress`, `response.file_search_call.searching`, "
        "`response.file_search_call.completed`, `response.web_search_call.in_progress`, "
        "`response.web_search_call.searching`, `response.web_search_call.completed`, "
        "`response.reasoning_summary_part.added`, `response.reasoning_summary_part.done`, "
        "`response.reasoning_summary_text.delta`, `response.reasoning_summary_text.done`, "
        "`response.reasoning_text.delta`, `response.reasoning_text.done`, `response.image_generation_call.completed`, "
        "`response.image_generation_call.generating`, `response.image_generation_call.in_progress`, "
        "`response.image_generation_call.partial_image`, `response.mcp_call_arguments.delta`, "
        "`response.mcp_call_arguments.done`, `response.mcp_call.completed`, `response.mcp_call.failed`, "
        "`response.mcp_call.in_progress`, `response.mcp_list_tools.completed`, `response.mcp_list_tools.failed`, "
        "`response.mcp_list_tools.in_progress`, `response.code_interpreter_call.in_progress`, "
        "`response.code_interpreter_call.interpreting`, `response.code_interpreter_call.completed`, "
        "`response.code_interpreter_call_code.delta`, `response.code_interpreter_call_code.done`, "
        "`response.output_text.annotation.added`, `response.queued`, `response.custom_tool_call_input.delta`, "
        "`response.custom_tool_call_input.done`, `keepalive`, `error`");
}

TEST(ResponsesStreamEvent, TagFormsAndKindExpectations)
{
    // An event without members prints as its bare name, as `response.queued` does. For `keepalive`
    // the number is optional, so null gives None and 3 gives Some(3). The debug form has its own
    // member order: `item` is last in the input but first in the output. An error inside a nested
    // item comes out unchanged, with no path to say where it arose. `partial_image_index` is
    // signed, so -2 is accepted, and the four-character image result is short enough to print
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        // An event's own tag is never a position.
        {R"({"type":0})", "invalid type: integer `0`, expected variant identifier"},
        {R"(["keepalive",3])", "ok Keepalive { sequence_number: Some(3) }"},
        {R"(["response.queued"])", "ok ResponseQueued"},
        {R"(["response.output_text.delta","m",0,0,"d"])",
         "invalid length 4, expected struct variant ResponseStream::ResponseOutputTextDelta with 5 elements"},
        {R"(["response.created",1])",
         "invalid length 1, expected struct variant ResponseStream::ResponseCreated with 2 elements"},
        {R"(["error","c","m",null])", "invalid length 3, expected struct Error with 4 elements"},
        {R"({"type":"keepalive","sequence_number":null})", "ok Keepalive { sequence_number: None }"},
        {R"({"type":"response.output_item.done","output_index":0,"sequence_number":1,"item":{"type":"image_generation_call","id":"ig","status":"completed","result":"QUJD"}})",
         R"(ok ResponseOutputItemDone { item: ImageGenerationCall(ImageGenerationCall { id: "ig", status: Completed, )"
         R"(result: Some("QUJD"), revised_prompt: None, size: None, output_format: None, quality: None }), )"
         R"(output_index: 0, sequence_number: 1 })"},
        {R"({"type":"response.output_item.added","output_index":0,"sequence_number":1,"item":{"type":"message"}})",
         "missing field `content`"},
        {R"({"type":"response.content_part.added","item_id":"m","output_index":0,"content_index":0,"sequence_number":1,"part":{"type":"output_text","text":"Hi","annotations":[]}})",
         R"(ok ResponseContentPartAdded { item_id: "m", output_index: 0, content_index: 0, part: OutputText { )"
         R"(text: "Hi", annotations: [] }, sequence_number: 1 })"},
        {R"({"type":"response.image_generation_call.partial_image","item_id":"ig","output_index":0,"partial_image_index":-2,"partial_image_b64":"","sequence_number":1})",
         R"(ok ResponseImageGenerationCallPartialImage { item_id: "ig", output_index: 0, partial_image_index: -2, )"
         R"(partial_image_b64: "", sequence_number: 1 })"},
    };
    // Goes through the general from_str, whereas the two tests above call
    // ResponseStream::deserialize directly, so both ways of reading an event are exercised.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(outcome<ResponseStream>(input), expected) << input;
}

} // namespace

} // namespace response_test
