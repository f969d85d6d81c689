/*
 * Reads JSON for the tool choice, the text format, the reasoning options and a few closed value
 * sets, and checks what comes out. Each table pairs an input with the exact text expected from
 * outcome: "ok " and a debug form on success, or the bare error message on failure. Whole strings
 * are compared, so the wording of an error and the order of the names listed in it are pinned too.
 */
#include <gtest/gtest.h>

#include "ai/responses/request.hpp"
#include "outcome.hpp"

namespace settings_test {

namespace {

using namespace ai::responses;
using read_check::Case;
using read_check::outcome;

TEST(ResponsesToolChoice, StringsObjectsAndTheirErrors)
{
    // Shared tail of the two rows that reject an object's tag. The bare modes are missing from it
    // because an object can't name them: "auto" is refused as a `type` here although it is listed
    // as a valid string.
    const std::string object_kinds = "expected one of `file_search`, `web_search_preview`, `computer_use_preview`, "
                                     "`image_generation`, `function`";
    // A string picks a mode and an object picks by `type`. In an object a repeated `name` is no
    // error and the last one wins, so "a" then "b" gives Function("b"). Members beside the tag
    // must hold strings even when the kind ignores them: `note` with "x" passes, `strict` with
    // true fails.
    const Case cases[] = {
        {R"("required")", "ok Required"},
        {R"("none")", "ok None"},
        {R"("Required")", "unknown variant `Required`, expected one of `none`, `auto`, `required`"},
        {R"({"type":"function","name":"lookup"})", R"(ok Function("lookup"))"},
        {R"({"name":"a","type":"function","name":"b"})", R"(ok Function("b"))"},
        {R"({"type":"function"})", "missing field `name`"},
        {R"({"type":"web_search_preview","note":"x"})", "ok WebSearchPreview"},
        {R"({"type":"web_search_preview","strict":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"type":"file_search"})", "ok FileSearch"},
        {R"({"type":"image_generation"})", "ok ImageGeneration"},
        {R"({"type":"computer_use_preview"})", "ok ComputerUsePreview"},
        {R"({"type":"code_interpreter"})", "unknown variant `code_interpreter`, " + object_kinds},
        {R"({"type":"auto"})", "unknown variant `auto`, " + object_kinds},
        {R"({})", "missing field `type`"},
        {R"(null)", "invalid type: null, expected string or struct"},
        {R"(2)", "invalid type: integer `2`, expected string or struct"},
        {R"(["auto"])", "invalid type: sequence, expected string or struct"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<ToolChoice>(c.input), c.expected) << c.input;
}

TEST(ResponsesTextConfig, FormatsByTag)
{
    // The tag may be a name or an index from 0 to 2, so 2 reads as JsonObject and 3 is out of
    // range. In array form the tag comes first and the fields follow by position, with none
    // optional: the json_schema array has three values after its tag and needs four, while the
    // object form may leave out `strict`. `description` is required in both forms.
    const Case cases[] = {
        {R"({"format":{"type":"text","anything":1}})", "ok TextConfig { format: Text }"},
        {R"({"format":{"type":"json_object"}})", "ok TextConfig { format: JsonObject }"},
        {R"({"format":{"type":2}})", "ok TextConfig { format: JsonObject }"},
        {R"({"format":{"type":3}})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"format":{"type":"xml"}})", "unknown variant `xml`, expected one of `text`, `json_schema`, `json_object`"},
        {R"({})", "missing field `format`"},
        {R"({"format":["text",1]})", "invalid length 1, expected no fields after the tag"},
        {R"({"format":{"type":"json_schema","schema":{},"name":"n"}})", "missing field `description`"},
        {R"({"format":{"type":"json_schema","schema":{},"name":"n","description":"d"}})",
         R"(ok TextConfig { format: JsonSchema { schema: {}, description: "d", name: "n", strict: None } })"},
        {R"({"format":{"type":"json_schema","schema":{},"name":"n","description":"d","strict":null}})",
         R"(ok TextConfig { format: JsonSchema { schema: {}, description: "d", name: "n", strict: None } })"},
        {R"({"format":["json_schema",{},"d","n"]})",
         "invalid length 3, expected struct variant TextFormat::JsonSchema with 4 elements"},
        {R"({"format":"text"})", "invalid type: string \"text\", expected internally tagged enum TextFormat"},
        {R"([])", "invalid length 0, expected struct TextConfig with 1 element"},
        {R"(true)", "invalid type: boolean `true`, expected struct TextConfig"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<TextConfig>(c.input), c.expected) << c.input;
}

TEST(ResponsesReasoning, ClosedValuesFromStringsOnly)
{
    // A missing member and an explicit null both read as None, but the array form must still
    // supply both positions.
    const Case cases[] = {
        {R"({})", "ok Reasoning { effort: None, summary: None }"},
        {R"({"effort":"high","summary":"concise"})", "ok Reasoning { effort: Some(High), summary: Some(Concise) }"},
        {R"({"effort":null})", "ok Reasoning { effort: None, summary: None }"},
        {R"({"effort":"minimal"})", "unknown variant `minimal`, expected one of `none`, `low`, `high`, `medium`"},
        // A closed value never reads from a number, position or not.
        {R"({"effort":2})", "invalid type: integer `2`, expected string or map"},
        {R"({"summary":"short"})", "unknown variant `short`, expected `concise` or `detailed`"},
        {R"([null])", "invalid length 1, expected struct Reasoning with 2 elements"},
        {R"(1)", "invalid type: integer `1`, expected struct Reasoning"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<ReasoningConfig>(c.input), c.expected) << c.input;

    // These sets stand alone as bare strings, without an object around them, and the last check
    // shows that an index is refused here as well.
    EXPECT_EQ(outcome<ServiceTier>(R"("flex")"), "ok Flex");
    EXPECT_EQ(outcome<ServiceTier>(R"("priority")"), "unknown variant `priority`, expected one of `auto`, `flex`, `default`");
    EXPECT_EQ(outcome<ResponseStatus>(R"("queued")"),
              "unknown variant `queued`, expected one of `failed`, `completed`, `incomplete`, `in_progress`");
    EXPECT_EQ(outcome<Truncation>(R"(1)"), "invalid type: integer `1`, expected string or map");
}

} // namespace

} // namespace settings_test
