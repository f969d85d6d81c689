/*
 * Checks how an output message, its content parts and annotations, and a file search call with its
 * results are read from JSON. Most cases compare the single string made by outcome, which is
 * either the debug form or the error message. Search results are also read into typed values,
 * because map lookups and float scores are better compared directly than through text. Tagged
 * types are read on their own here, outside the items that normally hold them, so an error can be
 * tied to one type.
 */
#include <gtest/gtest.h>

#include "ai/responses/items.hpp"
#include "ai/responses/response.hpp"
#include "outcome.hpp"

namespace output_message_test {

namespace {

using namespace ai::responses;
using read_check::Case;
using read_check::outcome;

TEST(ResponsesOutputMessage, ReadsContentAndAnnotations)
{
    // The message is read by its own type here, so no `type` member is needed. The array form
    // takes content, id, role and status in that order. A role may be a string or a map with a
    // single key, so `{"assistant":null}` equals `"assistant"`, while an empty map or a number is
    // refused. `annotations` is required even when there are none, and must then be an empty
    // array.
    const Case cases[] = {
        {R"({"content":[],"id":"m1","role":"assistant","status":"completed"})",
         R"(ok OutputMessage { content: [], id: "m1", role: Assistant, status: Completed })"},
        {R"({"id":"m1","role":"assistant","content":[{"text":"hi","annotations":[],"type":"output_text"}],"status":"in_progress","extra":{"x":[1]}})",
         R"(ok OutputMessage { content: [OutputText { text: "hi", annotations: [] }], id: "m1", role: Assistant, status: InProgress })"},
        {R"({"content":[{"type":"refusal","refusal":"no"}],"id":"m","role":"user","status":"incomplete"})",
         R"(ok OutputMessage { content: [Refusal { refusal: "no" }], id: "m", role: User, status: Incomplete })"},
        {R"([[],"m","assistant","completed"])",
         R"(ok OutputMessage { content: [], id: "m", role: Assistant, status: Completed })"},
        {R"({"content":[],"id":"m","role":"system","status":"completed"})",
         "unknown variant `system`, expected `user` or `assistant`"},
        {R"({"content":[],"id":"m","role":"assistant"})", "missing field `status`"},
        {R"({"content":[{"type":"output_image"}],"id":"m","role":"assistant","status":"completed"})",
         "unknown variant `output_image`, expected `output_text` or `refusal`"},
        {R"({"content":[{"type":"output_text","text":"t"}],"id":"m","role":"assistant","status":"completed"})",
         "missing field `annotations`"},
        {R"(["m"])", "invalid length 1, expected struct OutputMessage with 4 elements"},
        {R"("m")", "invalid type: string \"m\", expected struct OutputMessage"},
        {R"({"content":[],"id":"m","id":"n","role":"assistant","status":"completed"})", "duplicate field `id`"},
        {R"({"content":[],"id":"m","role":{"assistant":null},"status":"completed"})",
         R"(ok OutputMessage { content: [], id: "m", role: Assistant, status: Completed })"},
        {R"({"content":[],"id":"m","role":{},"status":"completed"})",
         "invalid value: map, expected map with a single key"},
        {R"({"content":[],"id":"m","role":1,"status":"completed"})",
         "invalid type: integer `1`, expected string or map"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<OutputMessage>(c.input), c.expected) << c.input;
}

TEST(ResponsesOutputMessage, ContentAndAnnotationTags)
{
    // Two variants exist, so positions 0 and 1 are valid and 2 is not. A boolean is neither a name
    // nor a position and gets a different error. In array form the tag is taken off before
    // counting: `["output_text","a"]` leaves one element where two are needed.
    const Case content[] = {
        {R"({"annotations":[],"text":"a","type":"output_text"})", R"(ok OutputText { text: "a", annotations: [] })"},
        {R"({"type":1,"refusal":"r"})", R"(ok Refusal { refusal: "r" })"},
        {R"({"type":2,"refusal":"r"})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"(["refusal","r"])", R"(ok Refusal { refusal: "r" })"},
        {R"(["output_text","a"])", "invalid length 1, expected struct variant Content::OutputText with 2 elements"},
        {R"({"refusal":"r"})", "missing field `type`"},
        {R"({"type":"refusal","type":"refusal","refusal":"r"})", "duplicate field `type`"},
        {R"(5)", "invalid type: integer `5`, expected internally tagged enum Content"},
    };
    for (const auto& c : content)
        EXPECT_EQ(outcome<Content>(c.input), c.expected) << c.input;

    // Indices are unsigned, so -1 is a bad value and 3.5 a bad type. A null for a required number
    // is a type error and does not count as a missing member. The `filename` of a file citation is
    // accepted but not kept in the debug form.
    const Case annotations[] = {
        {R"({"type":"file_citation","file_id":"f","index":2,"filename":"a.pdf"})",
         R"(ok FileCitation { file_id: "f", index: 2 })"},
        {R"({"type":"file_path","file_id":"f","index":2})", R"(ok FilePath { file_id: "f", index: 2 })"},
        {R"({"type":"url_citation","end_index":9,"start_index":0,"title":"T","url":"https://x"})",
         R"(ok URLCitation { end_index: 9, start_index: 0, title: "T", url: "https://x" })"},
        {R"({"type":"url_citation","end_index":9,"start_index":-1,"title":"T","url":"u"})",
         "invalid value: integer `-1`, expected u64"},
        {R"({"type":"url_citation","end_index":3.5,"start_index":0,"title":"T","url":"u"})",
         "invalid type: floating point `3.5`, expected u64"},
        {R"({"type":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"type":"citation"})",
         "unknown variant `citation`, expected one of `file_citation`, `url_citation`, `file_path`"},
        {R"({"type":"file_citation","file_id":"f","index":null})", "invalid type: null, expected u64"},
    };
    for (const auto& c : annotations)
        EXPECT_EQ(outcome<Annotation>(c.input), c.expected) << c.input;
}

// The optional wrapper turns null into None and leaves any other input to the record itself, so an
// empty object or array still fails on the missing `reason`.
TEST(ResponsesOutputMessage, IncompleteDetails)
{
    using Optional = std::optional<IncompleteDetails>;
    EXPECT_EQ(outcome<Optional>("null"), "ok None");
    EXPECT_EQ(outcome<Optional>(R"({"reason":"max_output_tokens"})"),
              R"(ok Some(IncompleteDetails { reason: "max_output_tokens" }))");
    EXPECT_EQ(outcome<Optional>("{}"), "missing field `reason`");
    EXPECT_EQ(outcome<Optional>("[]"), "invalid length 0, expected struct IncompleteDetails with 1 element");
}

TEST(ResponsesFileSearchCall, ReadsStatusResultsAndAttributes)
{
    // Ends right after the `status` key, so the text passed to `read` must start with the status
    // value and may go on with more members, as in `"completed","results":null`.
    const std::string base = R"("type":"file_search_call","id":"fs","queries":["q"],"status":)";
    auto read = [&](std::string rest) { return outcome<FileSearchCall>("{" + base + rest + "}"); };
    EXPECT_EQ(read(R"("searching")"),
              R"(ok FileSearchCall { id: "fs", queries: ["q"], status: Searching, results: None })");
    // A null and an absent `results` give the same None.
    EXPECT_EQ(read(R"("completed","results":null)"),
              R"(ok FileSearchCall { id: "fs", queries: ["q"], status: Completed, results: None })");
    // An empty array stays distinct from None, which lets callers tell a search without hits from
    // one whose results were not included.
    EXPECT_EQ(read(R"("completed","results":[])"),
              R"(ok FileSearchCall { id: "fs", queries: ["q"], status: Completed, results: Some([]) })");
    EXPECT_EQ(read(R"("cancelled")"), "unknown variant `cancelled`, expected one of `completed`, `in_progress`, "
                                      "`searching`, `incomplete`, `failed`");
    EXPECT_EQ(read(R"("completed","results":{})"), "invalid type: map, expected a sequence");
    // With no `type` given, the complaint is about `queries`: read directly, this record does not
    // ask for a tag, and the one in `base` is simply ignored.
    EXPECT_EQ(outcome<FileSearchCall>(R"({"id":"fs","status":"failed"})"), "missing field `queries`");
    EXPECT_EQ(outcome<FileSearchCall>(R"({"id":"fs","queries":[],"status":"failed"})"),
              R"(ok FileSearchCall { id: "fs", queries: [], status: Failed, results: None })");

    // Returns the typed result instead of text, so that single members can be inspected.
    auto result = [&](std::string json) { return xstd::json::from_str<FileSearchResult>(json); };
    auto r = result(R"({"attributes":{"page":"4","page":"5","lang":"en"},"file_id":"f","filename":"a.pdf",)"
                    R"("score":1,"text":"t"})");
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // Three members are given but `page` occurs twice, so two entries remain and the later value,
    // "5", wins. A record differs here, since repeating one of its members is an error.
    ASSERT_EQ(r->attributes.entries.size(), 2u);
    EXPECT_EQ(*r->attributes.find("page"), "5");
    // An integer is accepted where a float is expected, and 1 becomes 1.0.
    EXPECT_EQ(r->score, 1.0f);
    // The array form lists attributes, file_id, filename, score and text in that order.
    r = result(R"([{},"f","a.pdf",0.1,"t"])");
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // The comparison is exact on purpose of the float type: the text 0.1 must be rounded to the
    // same float as the literal, and a score held as a double would not match.
    EXPECT_EQ(r->score, 0.1f);
    // Attribute values must be strings; the number 4 is not converted to "4".
    EXPECT_EQ(outcome<FileSearchResult>(R"({"attributes":{"page":4},"file_id":"f","filename":"a","score":1,"text":"t"})"),
              "invalid type: integer `4`, expected a string");
    EXPECT_EQ(outcome<FileSearchResult>(R"({"attributes":{},"file_id":"f","score":1,"text":"t"})"),
              "missing field `filename`");
    // A record can be read from an array, but a map such as `attributes` cannot, not even from an
    // empty one.
    EXPECT_EQ(outcome<FileSearchResult>(R"({"attributes":[],"file_id":"f","filename":"a","score":1,"text":"t"})"),
              "invalid type: sequence, expected a map");
    // The conversion does not work the other way either: a quoted number is not a float.
    EXPECT_EQ(outcome<FileSearchResult>(R"({"attributes":{},"file_id":"f","filename":"a","score":"1","text":"t"})"),
              "invalid type: string \"1\", expected f32");
}

} // namespace

} // namespace output_message_test
