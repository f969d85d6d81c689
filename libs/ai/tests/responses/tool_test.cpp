/*
 * Reads tool definitions and file search filters from JSON and compares the result, or the exact
 * error, with a fixed text. A tool is picked by its `type`, given as a name or an index, and its
 * remaining fields come from an object in free order or from an array in fixed order. Filters
 * carry no such tag for their two shapes, so they are matched by trying the comparison shape
 * before the compound one. The tables cover missing, repeated, mistyped and out-of-range values as
 * well as good input.
 */
#include <gtest/gtest.h>

#include "ai/responses/tools.hpp"
#include "outcome.hpp"

namespace tool_test {

namespace {

using namespace ai::responses;
using read_check::Case;
using read_check::outcome;

// The order here is also the numbering a numeric `type` uses: 1 reads as file_search and 3 as
// web_search_preview in the tests below, and 5 is the first index out of range. Reordering the
// kinds changes both the messages and the meaning of numbers.
const std::string five_kinds =
    "expected one of `function`, `file_search`, `computer_use_preview`, `web_search_preview`, `image_generation`";

TEST(ResponsesTool, FunctionTool)
{
    // The tag may stand anywhere in the object, as the first row shows with `type` last.
    // `parameters` is kept as raw JSON, so null is a valid value for it, while `strict` must be
    // present and boolean. `description` may be left out of an object but not out of an array,
    // which needs all four values after the tag. Unknown members are skipped, but a repeated known
    // one is an error. A negative tag fails as a wrong type, and one that is too large fails as a
    // wrong value.
    const Case cases[] = {
        {R"({"name":"f","parameters":{},"strict":true,"type":"function"})",
         R"(ok Function { name: "f", parameters: {}, strict: true, description: None })"},
        {R"({"type":"function","name":"f","parameters":null,"strict":false,"description":null,"x":[1,{}]})",
         R"(ok Function { name: "f", parameters: null, strict: false, description: None })"},
        {R"({"type":"function","name":"f","parameters":{"a":1},"strict":false,"description":"d"})",
         R"(ok Function { name: "f", parameters: {"a":1}, strict: false, description: Some("d") })"},
        {R"({"type":"function","name":"f","parameters":{}})", "missing field `strict`"},
        {R"({"type":"function","name":"f","name":"g","parameters":{},"strict":true})", "duplicate field `name`"},
        {R"({"type":"function","name":"f","parameters":{},"strict":1})",
         "invalid type: integer `1`, expected a boolean"},
        {R"(["function","f",{},true,null])", R"(ok Function { name: "f", parameters: {}, strict: true, description: None })"},
        {R"(["function","f",{},true])",
         "invalid length 3, expected struct variant Tool::Function with 4 elements"},
        {R"({"type":"function","type":"function"})", "duplicate field `type`"},
        {R"({"name":"f"})", "missing field `type`"},
        {R"({"type":"Function"})", "unknown variant `Function`, " + five_kinds},
        {R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"type":5})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
        {R"([])", "missing field `type`"},
        {R"("function")", "invalid type: string \"function\", expected internally tagged enum Tool"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<Tool>(c.input), c.expected) << c.input;
}

TEST(ResponsesTool, FileSearchTool)
{
    const std::string ranking = R"("ranking_options":{"ranker":"auto","score_threshold":0.5})";
    // The prefix already ends in a comma, so members must hold at least one member and must not
    // begin with a comma.
    auto tool = [&](std::string members) { return outcome<Tool>(R"({"type":"file_search",)" + members + "}"); };
    // The integer 3 is stored as a floating-point number, which is why the expected texts show
    // Number(3.0).
    const std::string comparison = R"("filters":{"key":"k","type":"eq","value":3})";

    // An explicit null counts as a value that fits neither filter shape, so it gives a different
    // error from leaving the member out, as the next check does.
    EXPECT_EQ(tool(R"("vector_store_ids":[],"filters":null,"max_num_results":10,)" + ranking),
              "data did not match any variant of untagged enum FileSearchFilters");
    EXPECT_EQ(tool(R"("vector_store_ids":[],"max_num_results":10,)" + ranking), "missing field `filters`");
    // 255 is the largest value a u8 holds; the two checks that follow step just outside the range,
    // to 256 and to -1, and get the same kind of error.
    EXPECT_EQ(tool(R"("vector_store_ids":["vs"],)" + comparison + R"(,"max_num_results":255,)" + ranking),
              R"(ok FileSearch(FileSearch { vector_store_ids: ["vs"], filters: Single(ComparisonFilter { key: "k", )"
              R"(type: Equals, value: Number(3.0) }), max_num_results: 255, ranking_options: RankingOptions { )"
              R"(ranker: "auto", score_threshold: 0.5 } }))");
    EXPECT_EQ(tool(R"("vector_store_ids":[],)" + comparison + R"(,"max_num_results":256,)" + ranking),
              "invalid value: integer `256`, expected u8");
    EXPECT_EQ(tool(R"("vector_store_ids":[],)" + comparison + R"(,"max_num_results":-1,)" + ranking),
              "invalid value: integer `-1`, expected u8");
    // A lone string is not taken as a list of one.
    EXPECT_EQ(tool(R"("vector_store_ids":"vs",)" + comparison + R"(,"max_num_results":1,)" + ranking),
              "invalid type: string \"vs\", expected a sequence");
    // An integer is accepted where a fraction is expected and prints as 1.0.
    EXPECT_EQ(tool(R"("vector_store_ids":[],)" + comparison +
                   R"(,"max_num_results":1,"ranking_options":{"ranker":"auto","score_threshold":1})"),
              R"(ok FileSearch(FileSearch { vector_store_ids: [], filters: Single(ComparisonFilter { key: "k", )"
              R"(type: Equals, value: Number(3.0) }), max_num_results: 1, ranking_options: RankingOptions { )"
              R"(ranker: "auto", score_threshold: 1.0 } }))");
    // Everything here is positional: tag index 1 selects file search, then come the ids, the
    // filter, the result limit and the ranking options, which are themselves an array of ranker
    // and threshold. An empty list of sub-filters is valid.
    EXPECT_EQ(outcome<Tool>(R"([1,[],{"type":"and","filters":[]},1,["auto",0]])"),
              R"(ok FileSearch(FileSearch { vector_store_ids: [], filters: Compound(CompoundFilter { filters: [], )"
              R"(type: And }), max_num_results: 1, ranking_options: RankingOptions { ranker: "auto", )"
              R"(score_threshold: 0.0 } }))");
    // The reported error is the missing fourth value, not the null in the filter position,
    // although null is refused as a filter in the object form above.
    EXPECT_EQ(outcome<Tool>(R"(["file_search",[],null,1])"),
              "invalid length 3, expected struct FileSearch with 4 elements");
}

TEST(ResponsesTool, FiltersNestAndTryComparisonFirst)
{
    // An object that has `key`, a comparison `type` and `value` is a comparison even if it also
    // carries `filters`, because that shape is tried first and ignores the extra member. When both
    // shapes fail, the message names neither cause, so an unknown `type` and a null `value` give
    // the same text. Compound filters may hold further compound ones.
    const Case cases[] = {
        {R"({"type":"or","filters":[{"key":"a","type":"gte","value":true},)"
         R"({"type":"and","filters":[{"key":"b","type":"ne","value":"x"}]}]})",
         R"(ok Compound(CompoundFilter { filters: [Single(ComparisonFilter { key: "a", type: GreaterThanOrEqual, )"
         R"(value: Boolean(true) }), Compound(CompoundFilter { filters: [Single(ComparisonFilter { key: "b", )"
         R"(type: NotEqual, value: SharedString("x") })], type: And })], type: Or }))"},
        {R"({"key":"a","type":"eq","value":"1","filters":[]})",
         R"(ok Single(ComparisonFilter { key: "a", type: Equals, value: SharedString("1") }))"},
        {R"({"type":"xor","filters":[]})", "data did not match any variant of untagged enum FileSearchFilters"},
        {R"({"key":"a","type":"eq","value":null})", "data did not match any variant of untagged enum FileSearchFilters"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<FileSearchFilters>(c.input), c.expected) << c.input;
}

TEST(ResponsesTool, WebSearchComputerUseAndImageGeneration)
{
    // Options that are left out read as None, but a location that is present must have its `type`,
    // whose one valid value is `approximate`. Closed values accept a string or an object with a
    // single key and null, so {"high":null} reads as High, while a number is refused. Array forms
    // count only the values after the tag: eight nulls fall one short of the nine fields of image
    // generation. Sizes print with a leading underscore, as in _1536x1024.
    const Case cases[] = {
        {R"({"type":"web_search_preview"})",
         "ok WebSearch(WebSearch { search_context_size: None, user_location: None })"},
        {R"({"type":3})", "ok WebSearch(WebSearch { search_context_size: None, user_location: None })"},
        {R"({"type":"web_search_preview","search_context_size":"high","user_location":{"type":"approximate","city":"Bern"}})",
         R"(ok WebSearch(WebSearch { search_context_size: Some(High), user_location: Some(UserLocation { )"
         R"(type_: Approximate, city: Some("Bern"), country: None, region: None, timezone: None }) }))"},
        {R"({"type":"web_search_preview","user_location":{"city":"Bern"}})", "missing field `type`"},
        {R"({"type":"web_search_preview","user_location":{"type":"exact"}})",
         "unknown variant `exact`, expected `approximate`"},
        {R"({"type":"web_search_preview","search_context_size":"huge"})",
         "unknown variant `huge`, expected one of `low`, `high`, `medium`"},
        {R"({"type":"computer_use_preview","display_height":768,"display_width":1024,"environment":"browser"})",
         "ok ComputerUse(ComputerUse { display_height: 768, display_width: 1024, environment: Browser })"},
        {R"({"type":"computer_use_preview","display_height":768,"display_width":1024,"environment":"linux"})",
         "unknown variant `linux`, expected one of `mac`, `ubuntu`, `browser`, `windows`"},
        {R"({"type":"computer_use_preview","display_height":-768,"display_width":1024,"environment":"mac"})",
         "invalid value: integer `-768`, expected u64"},
        {R"({"type":"image_generation"})",
         "ok ImageGeneration(ImageGeneration { background: None, input_image_mask: None, model: None, moderation: "
         "None, output_compression: None, output_format: None, partial_images: None, quality: None, size: None })"},
        {R"({"type":"image_generation","quality":"auto","size":"1536x1024","output_compression":100,)"
         R"("input_image_mask":{"file_id":"f"},"unknown":{"deep":[1]}})",
         R"(ok ImageGeneration(ImageGeneration { background: None, input_image_mask: Some(InputImageMask { )"
         R"(image_url: None, file_id: Some("f") }), model: None, moderation: None, output_compression: Some(100), )"
         R"(output_format: None, partial_images: None, quality: Some(Auto), size: Some(_1536x1024) }))"},
        {R"({"type":"image_generation","size":"2048x2048"})",
         "unknown variant `2048x2048`, expected one of `1024x1024`, `1024x1536`, `1536x1024`, `auto`"},
        {R"({"type":"image_generation","quality":3})", "invalid type: integer `3`, expected string or map"},
        {R"({"type":"image_generation","quality":{"high":null}})",
         "ok ImageGeneration(ImageGeneration { background: None, input_image_mask: None, model: None, moderation: "
         "None, output_compression: None, output_format: None, partial_images: None, quality: Some(High), size: "
         "None })"},
        {R"(["image_generation",null,null,null,null,null,null,null,null])",
         "invalid length 8, expected struct ImageGeneration with 9 elements"},
        {R"(["computer_use_preview",1,2])", "invalid length 2, expected struct ComputerUse with 3 elements"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<Tool>(c.input), c.expected) << c.input;
}

} // namespace

} // namespace tool_test
