/*
 * Checks the JSON written for conversation items, tools and whole requests against exact strings,
 * and reads some of them back. The comparisons fix the order of members and, field by field,
 * whether an unset value is written as null or left out. Reading is covered for output items,
 * filters, model ids and closed value sets, including inputs that must be refused. The last test
 * covers the step that turns general message content into input parts. Most write checks go
 * through body, while requests use write_request.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/responses/request.hpp"

namespace responses_test {

namespace json = xstd::json;
using namespace ai::responses;
using ai::SharedString;

namespace {

// Writes a value as JSON text. A failure is recorded without ending the test and an empty string
// is returned, so the caller's comparison still runs and never dereferences a missing result.
template <typename T>
std::string body(const T& value)
{
    auto text = json::to_string(value);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message());
    return text ? *text : std::string();
}

TEST(ResponsesItems, WriteNullOrLeaveOutPerField)
{
    // Holding an InputItem lets rows of quite different item types share one table, and it is this
    // wrapper that gets written.
    struct Case {
        InputItem item;
        const char* json;
    };
    // Unset fields follow no single rule. An image generation call writes an unset `quality` as
    // null but omits its other unset options, and a file search call omits unset `results`. For
    // safety checks an unset list gives null and an empty one gives []. Maps keep insertion order,
    // so "z" stays ahead of "a". The float 0.7f is written as 0.7 without the extra digits of a
    // wider type, and NAN becomes null because JSON has no such number.
    const Case cases[] = {
        {InputMessage{ItemRole::User, {}, std::nullopt}, R"({"type":"message","role":"user","content":[],"status":null})"},
        {InputMessage{ItemRole::Assistant, {InputImage{}, InputFile{}, InputText{"t"}}, ItemStatus::Completed},
         R"({"type":"message","role":"assistant","content":[{"type":"input_image","detail":"auto"},{"type":"input_file"},)"
         R"({"type":"input_text","text":"t"}],"status":"completed"})"},
        {OutputMessage{{OutputText{"hi", {}}, Refusal{"no"}}, "msg_1", ItemRole::Assistant, ItemStatus::InProgress},
         R"({"type":"message","content":[{"type":"output_text","text":"hi","annotations":[]},{"type":"refusal","refusal":"no"}],)"
         R"("id":"msg_1","role":"assistant","status":"in_progress"})"},
        {ImageGenerationCall{"ig", ImageGenerationStatus::Generating, {}, {}, {}, {}, {}},
         R"({"type":"image_generation_call","id":"ig","status":"generating","quality":null})"},
        {ComputerCallOutput{{}, {}, "c", ComputerScreenshot{}, std::nullopt},
         R"({"type":"computer_call_output","id":null,"status":null,"call_id":"c","output":{"type":"computer_screenshot",)"
         R"("file_id":null,"image_url":null},"acknowledged_safety_checks":null})"},
        {ComputerCallOutput{{}, {}, "c", ComputerScreenshot{}, std::vector<SafetyCheck>{}},
         R"({"type":"computer_call_output","id":null,"status":null,"call_id":"c","output":{"type":"computer_screenshot",)"
         R"("file_id":null,"image_url":null},"acknowledged_safety_checks":[]})"},
        {FunctionCall{"{}", "call", {}, "f", {}}, R"({"type":"function_call","arguments":"{}","call_id":"call","id":null,"name":"f","status":null})"},
        {FunctionCallOutput{{}, {}, "call", "out"}, R"({"type":"function_call_output","id":null,"status":null,"call_id":"call","output":"out"})"},
        {FileSearchCall{"fs", {"q"}, FileSearchCallStatus::Searching, {}}, R"({"type":"file_search_call","id":"fs","queries":["q"],"status":"searching"})"},
        {FileSearchCall{"fs", {}, FileSearchCallStatus::Completed,
                        std::vector<FileSearchResult>{{json::Map<SharedString>{{{"z", "1"}, {"a", "2"}}}, "f", "n", 0.7f, "t"},
                                                      {{}, "f", "n", NAN, "t"}}},
         R"({"type":"file_search_call","id":"fs","queries":[],"status":"completed","results":[{"attributes":{"z":"1","a":"2"},)"
         R"("file_id":"f","filename":"n","score":0.7,"text":"t"},{"attributes":{},"file_id":"f","filename":"n","score":null,"text":"t"}]})"},
        {ComputerCall{Drag{{}}, "c", {}, ItemStatus::Completed},
         R"({"type":"computer_call","action":{"type":"drag","path":[]},"call_id":"c","pending_safety_checks":[],"status":"completed"})"},
        {ComputerCall{Screenshot{}, "c", {SafetyCheck{"k", "i", "m"}}, ItemStatus::Completed},
         R"({"type":"computer_call","action":{"type":"screenshot"},"call_id":"c","pending_safety_checks":[{"code":"k","id":"i","message":"m"}],"status":"completed"})"},
        {WebSearchCall{"w", "Whatever Text"}, R"({"type":"web_search_call","id":"w","status":"Whatever Text"})"},
        {Reasoning{"r", {SummaryText{"s"}}, {}}, R"({"type":"reasoning","id":"r","summary":[{"type":"summary_text","text":"s"}],"status":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(c.item), c.json);
}

TEST(ResponsesItems, OutputItemTagsAndDebugForms)
{
    // The tag stands third here, so the reader can't rely on seeing it before the item's other
    // members.
    auto item = json::from_str<OutputItem>(
        R"({"id":"ig","status":"completed","type":"image_generation_call","result":"QUJDREVGR0hJSks=","size":"1024x1024"})");
    ASSERT_TRUE(item.has_value()) << item.error().message();
    // The debug form shortens a long result: of the 16 characters read, the first 8 are shown,
    // followed by dots. This affects printing, which makes it unfit for comparing image data.
    EXPECT_EQ(json::debug_string(*item),
              R"(ImageGenerationCall(ImageGenerationCall { id: "ig", status: Completed, result: Some("QUJDREVG..."), )"
              R"(revised_prompt: None, size: Some(_1024x1024), output_format: None, quality: None }))");
    auto shortResult = json::from_str<OutputItem>(R"({"type":"image_generation_call","id":"ig","status":"queued","result":"QUJD"})");
    // Four characters are short enough to be printed whole, with no dots.
    EXPECT_NE(json::debug_string(*shortResult).find(R"(result: Some("QUJD"))"), std::string::npos);

    // The first two are valid only as input items, since they carry outputs sent back to the
    // model. The others fail on a value inside a known item: a role or status in the wrong letter
    // case, or an action that does not exist.
    for (const char* bad : {R"({"type":"function_call_output","call_id":"c","output":"o"})",
                            R"({"type":"computer_call_output","call_id":"c","output":{"type":"computer_screenshot"}})",
                            R"({"type":"message","content":[],"id":"m","role":"User","status":"completed"})",
                            R"({"type":"message","content":[],"id":"m","role":"assistant","status":"COMPLETED"})",
                            R"({"type":"computer_call","action":{"type":"triple_click","x":1,"y":2},"call_id":"c","pending_safety_checks":[],"status":"completed"})"})
        EXPECT_FALSE(json::from_str<OutputItem>(bad).has_value()) << bad;

    // Read and written back, the message comes out in the writer's order: `content` moves ahead of
    // `id`, although the input had it last. The nested annotation must survive the trip unchanged.
    auto message = json::from_str<OutputItem>(
        R"({"type":"message","id":"m","role":"assistant","status":"completed","content":[{"type":"output_text","text":"x",)"
        R"("annotations":[{"type":"url_citation","end_index":2,"start_index":1,"title":"t","url":"u"}]}]})");
    ASSERT_TRUE(message.has_value()) << message.error().message();
    EXPECT_EQ(body(*message),
              R"({"type":"message","content":[{"type":"output_text","text":"x","annotations":[{"type":"url_citation",)"
              R"("end_index":2,"start_index":1,"title":"t","url":"u"}]}],"id":"m","role":"assistant","status":"completed"})");
}

TEST(ResponsesTools, WritesToolsAndToolChoice)
{
    struct Case {
        Tool tool;
        const char* json;
    };
    // A function tool writes an unset `description` as null, while the other tools leave their
    // unset options out. Default sub-objects still appear when they are set: an empty mask gives
    // {} and an empty location gives just its `type`. Nested filters are written directly, with no
    // wrapper to tell comparison from compound, and a compound filter puts `filters` before
    // `type`. The threshold 0.7f again comes out as 0.7.
    const Case cases[] = {
        {FunctionTool{"f", *json::parse(R"({"type":"object","properties":{}})"), true, {}},
         R"({"type":"function","name":"f","parameters":{"type":"object","properties":{}},"strict":true,"description":null})"},
        {WebSearch{}, R"({"type":"web_search_preview"})"},
        {WebSearch{SearchContextSize::High, UserLocation{}}, R"({"type":"web_search_preview","search_context_size":"high","user_location":{"type":"approximate"}})"},
        {ImageGeneration{}, R"({"type":"image_generation"})"},
        {ImageGeneration{.input_image_mask = InputImageMask{}, .output_compression = 80, .size = ImageResolution::Auto},
         R"({"type":"image_generation","input_image_mask":{},"output_compression":80,"size":"auto"})"},
        {ComputerUse{768, 1024, ComputerEnvironment::Ubuntu},
         R"({"type":"computer_use_preview","display_height":768,"display_width":1024,"environment":"ubuntu"})"},
        {FileSearch{{"vs"}, CompoundFilter{{ComparisonFilter{"k", ComparisonType::GreaterThanOrEqual, 2.5},
                                           CompoundFilter{{ComparisonFilter{"b", ComparisonType::Equals, true}}, CompoundType::Or}},
                                          CompoundType::And},
                    5, RankingOptions{"auto", 0.7f}},
         R"({"type":"file_search","vector_store_ids":["vs"],"filters":{"filters":[{"key":"k","type":"gte","value":2.5},)"
         R"({"filters":[{"key":"b","type":"eq","value":true}],"type":"or"}],"type":"and"},"max_num_results":5,)"
         R"("ranking_options":{"ranker":"auto","score_threshold":0.7}})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(c.tool), c.json);

    // Modes are written as a bare string and tool kinds as an object with a `type`. The second
    // member, left empty here, holds the function name and does not appear in the output.
    EXPECT_EQ(body(ToolChoice{ToolChoice::Kind::Required, {}}), R"("required")");
    EXPECT_EQ(body(ToolChoice{ToolChoice::Kind::WebSearchPreview, {}}), R"({"type":"web_search_preview"})");
    // `name` is written before `type`, while the next line reads them in the opposite order; both
    // must work.
    EXPECT_EQ(body(ToolChoice::function("f")), R"({"name":"f","type":"function"})");
    EXPECT_EQ(*json::from_str<ToolChoice>(R"({"type":"function","name":"g"})"), ToolChoice::function("g"));
    EXPECT_FALSE(json::from_str<ToolChoice>(R"("maybe")").has_value());
}

TEST(ResponsesTools, ReadsFiltersComparisonFirst)
{
    struct Case {
        const char* json;
        const char* debug; // empty: rejected
    };
    // The type of `value` decides how it is stored: "12" stays a string and is not turned into a
    // number, and null fits no alternative. The row with both `value` and `filters` still gives a
    // comparison, as that shape is tried first. A comparison can also be an array of key, operator
    // and value, so ["k","gt",2] is accepted.
    const Case cases[] = {
        {R"({"key":"k","type":"eq","value":3})", R"(Single(ComparisonFilter { key: "k", type: Equals, value: Number(3.0) }))"},
        {R"({"key":"k","type":"ne","value":"12"})", R"(Single(ComparisonFilter { key: "k", type: NotEqual, value: SharedString("12") }))"},
        {R"({"key":"k","type":"eq","value":false})", R"(Single(ComparisonFilter { key: "k", type: Equals, value: Boolean(false) }))"},
        {R"({"key":"k","type":"eq","value":null})", ""},
        {R"({"key":"k","type":"lt","value":1,"filters":[]})", R"(Single(ComparisonFilter { key: "k", type: LessThan, value: Number(1.0) }))"},
        {R"({"filters":[{"key":"k","type":"eq","value":1}],"type":"or"})",
         R"(Compound(CompoundFilter { filters: [Single(ComparisonFilter { key: "k", type: Equals, value: Number(1.0) })], type: Or }))"},
        {R"({"filters":[],"type":"xor"})", ""},
        {R"(["k","gt",2])", R"(Single(ComparisonFilter { key: "k", type: GreaterThan, value: Number(2.0) }))"},
    };
    for (const auto& c : cases) {
        auto r = json::from_str<FileSearchFilters>(c.json);
        // Tests the first character, which is the terminating zero when the expected text is
        // empty.
        if (!*c.debug) {
            ASSERT_FALSE(r.has_value()) << c.json;
            // Every rejected row shares this text, since the reader reports that no alternative
            // matched and not why.
            EXPECT_EQ(r.error().message(), "data did not match any variant of untagged enum FileSearchFilters");
        } else {
            ASSERT_TRUE(r.has_value()) << c.json;
            EXPECT_EQ(json::debug_string(*r), c.debug);
        }
    }
}

TEST(ResponsesRequest, WritesGoldenBodies)
{
    // With nothing but the two required fields set, the body holds only those: options that are
    // unset in a request are left out, not written as null.
    Request minimal{.model = OpenAIModel::O1, .input = RequestInput(SharedString("hi"))};
    EXPECT_EQ(*write_request(minimal), R"({"model":"o1","input":"hi"})");

    // Sets options to empty or odd values to show that being set is what counts. An empty list, an
    // empty map and a reasoning block without choices are all written, the last with null members.
    // A negative token limit goes out as given, with no range check, and the NAN temperature
    // becomes null. The input list mixes a message, a reference and an item wrapped explicitly,
    // and each writes its own tag.
    Request full{
        .model = OpenAIModel::Gpt5_1,
        .input = RequestInput(std::vector<InputListItem>{
            InputMessage{ItemRole::User, input_content_from_content(ai::Content::text("q")), std::nullopt},
            ItemReference{"rs_1"},
            InputItem(FunctionCallOutput{{}, {}, "call", "42"}),
        }),
        .include = std::vector<Include>{},
        .max_output_tokens = -5,
        .metadata = json::Map<SharedString>{},
        .reasoning = ReasoningConfig{},
        .temperature = NAN,
        .text = TextConfig{JsonSchema{json::Value::object(), "", "n", std::nullopt}},
        .tool_choice = ToolChoice{ToolChoice::Kind::Auto, {}},
        .tools = std::vector<Tool>{},
        .top_p = 0.5,
        .truncation = Truncation::Disabled,
    };
    // Members follow a fixed order, here the order of the initializer above. `stream` is unset in
    // this request and so does not appear.
    EXPECT_EQ(*write_request(full),
              R"({"model":"gpt-5.1","input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"q"}],"status":null},)"
              R"({"type":"item_reference","id":"rs_1"},{"type":"function_call_output","id":null,"status":null,"call_id":"call","output":"42"}],)"
              R"("include":[],"max_output_tokens":-5,"metadata":{},"reasoning":{"effort":null,"summary":null},"temperature":null,)"
              R"("text":{"format":{"type":"json_schema","schema":{},"description":"","name":"n","strict":null}},"tool_choice":"auto",)"
              R"("tools":[],"top_p":0.5,"truncation":"disabled"})");

    // A plain string input stays a string and is not wrapped in a message. Setting `stream` shows
    // its place, between `reasoning` and `text`.
    Request tuned{.model = OpenAIModel::Gpt4o,
                  .input = RequestInput(SharedString("x")),
                  .reasoning = ReasoningConfig{Effort::Medium, SummaryMode::Detailed},
                  .stream = true,
                  .text = TextConfig{TextFormatText{}}};
    EXPECT_EQ(*write_request(tuned),
              R"({"model":"gpt-4o","input":"x","reasoning":{"effort":"medium","summary":"detailed"},"stream":true,"text":{"format":{"type":"text"}}})");
}

TEST(ResponsesRequest, AllModelIdsRoundTrip)
{
    // Listed in the order of the model enumeration, because the loop compares each parsed value's
    // number with its position. A new model has to be inserted at the matching place and the count
    // below raised.
    const char* ids[] = {"gpt-5.4-pro", "gpt-5.4", "gpt-5.3-codex", "gpt-5.2-pro", "gpt-5.2-codex", "gpt-5.2",
                         "gpt-5.2-chat-latest", "gpt-5.1-codex-max", "gpt-5.1-codex", "gpt-5.1-codex-mini", "gpt-5.1",
                         "gpt-5.1-chat-latest", "gpt-5-pro", "gpt-5-codex", "gpt-5", "gpt-5-chat-latest", "gpt-5-mini",
                         "gpt-5-nano", "gpt-4.1", "gpt-4.1-mini", "gpt-4.1-nano", "gpt-4o", "gpt-4o-mini",
                         "gpt-3.5-turbo", "o4-mini", "o3-mini", "o3", "o1"};
    // A separate count is needed because the loop visits only what the list holds.
    ASSERT_EQ(std::size(ids), 28u);
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        auto model = model_from_id(ids[i]);
        // Parsing can fail, and the checks below dereference the model, so this must end the test
        // first.
        ASSERT_TRUE(model.has_value()) << ids[i];
        EXPECT_EQ(static_cast<std::size_t>(*model), i);
        EXPECT_EQ(model_id(*model), ids[i]);
        // Runs each id through a full request as well. The empty input is still written, as
        // "input":"", because that field is required.
        EXPECT_EQ(*write_request(Request{.model = *model, .input = RequestInput(SharedString(""))}),
                  std::string(R"({"model":")") + ids[i] + R"(","input":""})");
    }
    // Ids are matched exactly, with no folding of letter case and no trimming: "GPT-4o" and
    // "gpt-4o" with a trailing space are both unknown.
    EXPECT_FALSE(model_from_id("GPT-4o").has_value());
    EXPECT_FALSE(model_from_id("gpt-4o ").has_value());
}

TEST(ResponsesRequest, ReadsClosedSetsExactly)
{
    // "none" is a real effort value and differs from an effort that is not set. The next check
    // shows that the same word is unknown to truncation, so each set keeps its own names.
    EXPECT_EQ(*json::from_str<Effort>(R"("none")"), Effort::None);
    EXPECT_EQ(json::from_str<Truncation>(R"("none")").error().message(),
              "unknown variant `none`, expected `auto` or `disabled`");
    EXPECT_FALSE(json::from_str<ResponseStatus>(R"("queued")").has_value());
    // The short form "json" is no alias: the format must be named in full, as the next line does.
    EXPECT_FALSE(json::from_str<TextFormat>(R"({"type":"json"})").has_value());
    EXPECT_TRUE(json::from_str<TextFormat>(R"({"type":"json_object"})").has_value());
}

} // namespace

namespace {

TEST(ResponsesItems, InputContentFromMessageContent)
{
    // Four parts go in and two come out. The text and the base64 data are converted, while the
    // file given by path and the link leave no trace, so callers can't count on one output for
    // each part. The base64 part names no type here and ends up as an image/png data URL with the
    // default detail of auto.
    auto parts = input_content_from_content(ai::Content(std::vector<ai::Part>{
        ai::TextPart{"a"}, ai::File{"/f", {}, ai::FileType::Png}, ai::Base64File{"QUJD"}, ai::Link{"u", "c"}}));
    EXPECT_EQ(body(parts), R"([{"type":"input_text","text":"a"},{"type":"input_image","detail":"auto","image_url":"data:image/png;base64,QUJD"}])");
    // Content built from a single text gives a list of one part, so the result has the same shape
    // in both cases.
    EXPECT_EQ(body(input_content_from_content(ai::Content::text("t"))), R"([{"type":"input_text","text":"t"}])");
}

} // namespace

} // namespace responses_test
