/*
 * Pins the JSON form of the Google AI message types in both directions. Values built in code are
 * written out and compared byte for byte, so key order and omitted fields count as much as the
 * values. Literal texts are then read back as a part, a content and a whole response, and each
 * table says which texts must be accepted. Reading starts at the single part and works outwards,
 * because a response holds candidates, a candidate holds content and content holds parts. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "ai/google_ai/response.hpp"

namespace google_ai_test {

namespace json = xstd::json;
using namespace ai;

namespace {

TEST(GoogleAiContent, WritesPartsThenRole)
{
    // An empty part list is still written as "parts":[] and not left out, and it comes before the
    // role.
    google_ai::Content empty{{}, google_ai::Role::User};
    EXPECT_EQ(*json::to_string(empty), R"({"parts":[],"role":"user"})");

    // Four parts go in and two come out: the PDF file and the link leave nothing behind. The image
    // is given only its data, yet it is written with the type image/png and a thoughtSignature, so
    // the conversion supplies both.
    auto converted = google_ai::Content::from_message_content(Content(std::vector<ai::Part>{
        ai::TextPart{"a"}, File{"/f", {}, FileType::Pdf}, Base64File{"QUJD"}, Link{"u", "c"}}));
    EXPECT_EQ(*json::to_string(converted),
              R"({"parts":[{"text":"a"},{"inlineData":{"mimeType":"image/png","data":"QUJD"},)"
              R"("thoughtSignature":"xgjx_gqkrcao_qaiwrkywh_jbjhjhsgy"}],"role":"user"})");
    EXPECT_EQ(*json::to_string(google_ai::Content::from_message_content(Content::text("hi"))),
              R"({"parts":[{"text":"hi"}],"role":"user"})");
    // A message made up only of parts that cannot be converted gives a content without parts, not
    // an error.
    EXPECT_TRUE(google_ai::Content::from_message_content(Content(std::vector<ai::Part>{File{"/f", {}, FileType::Pdf}}))
                    .parts.empty());

    // The signature sits beside the payload in a part, but inline data can also carry one of its
    // own inside the payload. An unset signature is omitted, while a null inside the call's args
    // is kept as null.
    std::vector<google_ai::Part> parts = {
        google_ai::ThoughtPart{false, "sig"},
        google_ai::FunctionCallPart{{"f", *json::parse(R"({"z":1,"a":null})")}, std::nullopt},
        google_ai::FunctionResponsePart{{"f", json::Value("ok")}, SharedString("s")},
        google_ai::InlineDataPart{{"image/jpeg", "AA", SharedString("inner")}, std::nullopt},
    };
    EXPECT_EQ(*json::to_string(google_ai::SystemInstruction{parts}),
              R"({"parts":[{"thought":false,"thoughtSignature":"sig"},{"functionCall":{"name":"f","args":{"z":1,"a":null}}},)"
              R"({"functionResponse":{"name":"f","response":"ok"},"thoughtSignature":"s"},)"
              R"({"inlineData":{"mimeType":"image/jpeg","data":"AA","thoughtSignature":"inner"}}]})");
    EXPECT_EQ(*json::to_string(google_ai::SafetySetting{google_ai::HarmCategory::HateSpeech,
                                                         google_ai::HarmBlockThreshold::BlockOnlyHigh}),
              R"({"category":"HARM_CATEGORY_HATE_SPEECH","threshold":"BLOCK_ONLY_HIGH"})");
}

TEST(GoogleAiContent, ReadsUntaggedPartsInOrder)
{
    struct Case {
        const char* json;
        // Otherwise the position of the expected alternative in the Part variant: 0 text, 1 inline
        // data, 2 function call, 3 function response, 4 thought. Reordering the variant changes
        // these numbers.
        int kind; // -1: rejected
    };
    // The keys present decide the alternative, and unknown keys are ignored. A thought needs its
    // signature, so "thought":true alone matches nothing. With "text":5 the text form fails on the
    // type, but the thought form still reads, giving 4. A repeated key is refused.
    const Case cases[] = {
        {R"({"text":"a","thought":true})", 0},
        {R"({"text":"a","thoughtSignature":null})", 0},
        {R"({"thought":true,"thoughtSignature":"s"})", 4},
        {R"({"thought":true})", -1},
        {R"({"text":5,"thought":false,"thoughtSignature":"s"})", 4},
        {R"({})", -1},
        {R"({"executableCode":{}})", -1},
        {R"({"inlineData":{"mimeType":"image/jpeg","data":"AAAA","extra":1}})", 1},
        {R"({"functionCall":{"name":"f"}})", -1},
        {R"({"functionCall":{"name":"f","args":null}})", 2},
        {R"({"functionResponse":{"name":"f","response":[1]}})", 3},
        {R"({"text":"a","text":"b"})", -1},
    };
    for (const auto& c : cases) {
        auto part = json::from_str<google_ai::Part>(c.json);
        if (c.kind < 0) {
            ASSERT_FALSE(part.has_value()) << c.json;
            // Every rejected text gives this same message, whichever field was at fault.
            EXPECT_EQ(part.error().message(), "data did not match any variant of untagged enum Part");
        } else {
            ASSERT_TRUE(part.has_value()) << c.json;
            EXPECT_EQ(static_cast<int>(part->index()), c.kind) << c.json;
        }
    }
    // A null args counts as present and is stored as a null value, whereas the table above rejects
    // a call with no args key.
    auto call = json::from_str<google_ai::Part>(R"({"functionCall":{"name":"f","args":null}})");
    EXPECT_TRUE(std::get<google_ai::FunctionCallPart>(*call).function_call.args.is_null());
    EXPECT_EQ(json::debug_string(*json::from_str<google_ai::Part>(R"({"text":"a"})")),
              R"(TextPart(TextPart { text: "a", thought_signature: None }))");
}

TEST(GoogleAiContent, ContentNeedsRoleAndRefusesNullParts)
{
    struct Case {
        const char* json;
        bool reads;
    };
    // The role is required and must be a known one. The parts may be missing, but an explicit null
    // is not taken as missing.
    const Case cases[] = {
        {R"({"role":"model"})", true},
        {R"({"parts":[]})", false},
        {R"({"parts":null,"role":"model"})", false},
        {R"({"parts":[],"role":"system"})", false},
        {R"({"parts":[{"text":"x"}],"role":"user","role":"user"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::from_str<google_ai::Content>(c.json).has_value(), c.reads) << c.json;
}

TEST(GoogleAiResponse, ReadsChunksStrictly)
{
    struct Case {
        const char* json;
        bool reads;
    };
    // Absent and null are both fine for the optional fields, but a value that is present must be
    // well formed. For example, "content":{} fails because it has no role, and an index must be a
    // whole number of zero or more. The finish reason is free text, while the rating's category
    // and probability come from fixed sets.
    const Case cases[] = {
        {R"({})", true},
        {R"({"candidates":null})", true},
        {R"({"candidates":[]})", true},
        {R"({"candidates":[{}]})", true},
        {R"({"candidates":[null]})", false},
        {R"({"candidates":[{"index":0,"finishReason":"anything"}]})", true},
        {R"({"candidates":[{"index":-1}]})", false},
        {R"({"candidates":[{"index":1.5}]})", false},
        {R"({"candidates":[{"content":{}}]})", false},
        {R"({"candidates":[{"content":null}]})", true},
        {R"({"candidates":[{"safetyRatings":[{"category":"HARM_CATEGORY_HARASSMENT","probability":"NEGLIGIBLE","blocked":true}]}]})", true},
        {R"({"candidates":[{"safetyRatings":[{"category":"HARM_CATEGORY_HARASSMENT","probability":"low"}]}]})", false},
        {R"({"candidates":[{"safetyRatings":[{"category":"HARM_CATEGORY_CIVIC","probability":"LOW"}]}]})", false},
        {R"({"candidates":[{"safetyRatings":[{"category":"HARM_CATEGORY_HARASSMENT"}]}]})", false},
        {R"({"promptFeedback":{"safetyRatings":[]}})", true},
        {R"({"promptFeedback":{"blockReason":"SAFETY"}})", false},
        {R"({"candidates":[{"citationMetadata":{"citationSources":[{}]}}]})", true},
        {R"({"candidates":[{"citationMetadata":{}}]})", false},
        {R"({"usageMetadata":{"promptTokenCount":12,"totalTokenCount":30}})", true},
        {R"({} {})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::from_str<google_ai::Response>(c.json).has_value(), c.reads) << c.json;

    auto r = json::from_str<google_ai::Response>(
        R"({"candidates":[{"content":{"parts":[{"text":"Hi"}],"role":"model"},"finishReason":"STOP","index":0}],)"
        R"("usageMetadata":{"promptTokenCount":12,"totalTokenCount":30}})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r->candidates)[0].finish_reason, "STOP");
    EXPECT_EQ(r->usage_metadata->prompt_token_count, 12u);
    // A count the server did not send stays unset and is not read as zero.
    EXPECT_FALSE(r->usage_metadata->thoughts_token_count.has_value());
    EXPECT_EQ(json::debug_string(r->usage_metadata->total_token_count), "Some(30)");
}

} // namespace

} // namespace google_ai_test
