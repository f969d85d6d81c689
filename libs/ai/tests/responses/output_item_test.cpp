/*
 * Pins down the exact text that comes of reading an OutputItem from JSON. The tables pass each
 * input through outcome, which folds success and failure into one string, so a single equality
 * check covers both the debug form of an accepted value and the message of a rejected one. The
 * computer call test wraps an action in a complete item first and then cuts the action's debug
 * text back out. Since whole strings are compared, a change in member order, spacing or wording
 * makes rows fail. The tests share only the constant tag list, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "ai/responses/items.hpp"
#include "outcome.hpp"

namespace output_item_test {

namespace {

using namespace ai::responses;
using read_check::Case;
using read_check::outcome;

// The order matters twice: the rows compare the whole message, and a numeric tag counts along the
// same list from 0. So 5 selects `image_generation_call`, the sixth name, and 7 is already out of
// range.
const std::string seven_tags = "expected one of `message`, `file_search_call`, `function_call`, `web_search_call`, "
                               "`computer_call`, `image_generation_call`, `reasoning`";

// A tag can be given as a name, as a position or as the first element of an array. The array
// length in an error leaves the tag out: `["web_search_call","ws"]` is reported as length 1 of 2.
TEST(ResponsesOutputItem, TagsAndRecords)
{
    // Unknown members such as `extra` are skipped, while a repeated known one is an error. A web
    // search status is free text, but an image status must be one of the listed names. Positions
    // work for tags only, so `"quality":1` is refused. The debug form shortens a long image
    // result: the 16 characters given here print as the first eight followed by dots.
    const Case cases[] = {
        {R"({"type":"function_call","arguments":"{\"a\":","call_id":"c","name":"f"})",
         R"(ok FunctionCall(FunctionCall { arguments: "{\"a\":", call_id: "c", id: None, name: "f", status: None }))"},
        {R"({"arguments":"x","call_id":"c","name":"f","id":"fc","status":"completed","type":"function_call"})",
         R"(ok FunctionCall(FunctionCall { arguments: "x", call_id: "c", id: Some("fc"), name: "f", status: Some(Completed) }))"},
        {R"({"type":"function_call","arguments":"x","call_id":"c"})", "missing field `name`"},
        {R"({"type":"web_search_call","id":"ws","status":"Searching Hard"})",
         R"(ok WebSearchCall(WebSearchCall { id: "ws", status: "Searching Hard" }))"},
        {R"({"type":"web_search_call","id":"ws"})", "missing field `status`"},
        {R"(["web_search_call","ws","done"])", R"(ok WebSearchCall(WebSearchCall { id: "ws", status: "done" }))"},
        {R"(["web_search_call","ws"])", "invalid length 1, expected struct WebSearchCall with 2 elements"},
        {R"({"type":5,"id":"ig","status":"generating"})",
         R"(ok ImageGenerationCall(ImageGenerationCall { id: "ig", status: Generating, result: None, revised_prompt: )"
         R"(None, size: None, output_format: None, quality: None }))"},
        {R"({"type":"image_generation_call","id":"ig","status":"completed","result":"aGVsbG8gd29ybGQ=",)"
         R"("size":"1024x1024","output_format":"png","quality":null})",
         R"(ok ImageGenerationCall(ImageGenerationCall { id: "ig", status: Completed, result: Some("aGVsbG8g..."), )"
         R"(revised_prompt: None, size: Some(_1024x1024), output_format: Some(Png), quality: None }))"},
        {R"({"type":"image_generation_call","id":"ig","status":"done"})",
         "unknown variant `done`, expected one of `generating`, `completed`, `failed`, `in_progress`, `cancelled`, "
         "`queued`, `incomplete`"},
        {R"({"type":"image_generation_call","id":"ig","status":"completed","size":"512x512"})",
         "unknown variant `512x512`, expected one of `1024x1024`, `1024x1536`, `1536x1024`, `auto`"},
        {R"({"type":"image_generation_call","id":"ig","status":"completed","quality":1})",
         "invalid type: integer `1`, expected string or map"},
        {R"({"type":"reasoning","id":"r","summary":[],"extra":{"k":[1,2]}})",
         R"(ok Reasoning(Reasoning { id: "r", summary: [], status: None }))"},
        {R"({"type":"reasoning","id":"r","summary":[{"text":"s","type":"summary_text"},{"type":0,"text":"t"}]})",
         R"(ok Reasoning(Reasoning { id: "r", summary: [Text { text: "s" }, Text { text: "t" }], status: None }))"},
        {R"({"type":"reasoning","id":"r"})", "missing field `summary`"},
        {R"({"type":"reasoning","id":"r","summary":[{"type":"summary_text"}]})", "missing field `text`"},
        {R"({"type":"reasoning","id":"r","summary":[{"type":"reasoning_text","text":"t"}]})",
         "unknown variant `reasoning_text`, expected `summary_text`"},
        {R"({"type":"reasoning","id":"r","summary":[["summary_text"]]})",
         "invalid length 0, expected struct variant ReasoningSummary::Text with 1 element"},
        {R"({"type":"computer_call_output","call_id":"c"})", "unknown variant `computer_call_output`, " + seven_tags},
        {R"({"type":"function_call_output","call_id":"c"})", "unknown variant `function_call_output`, " + seven_tags},
        {R"({"type":7})", "invalid value: integer `7`, expected variant index 0 <= i < 7"},
        {R"({"type":"message","type":"message"})", "duplicate field `type`"},
        {R"({"id":"x"})", "missing field `type`"},
        {R"(null)", "invalid type: null, expected internally tagged enum OutputItem"},
        {R"({"type":"message","id":"m","role":"assistant","status":"completed","content":[{"type":"audio"}]})",
         "unknown variant `audio`, expected `output_text` or `refusal`"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed input tells which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(outcome<OutputItem>(c.input), c.expected) << c.input;
}

// JSON objects have no fixed member order, so the reader must cope with members that arrive before
// the tag that says what they mean.
TEST(ResponsesOutputItem, TagMayStandAnywhere)
{
    auto first = xstd::json::from_str<OutputItem>(R"({"type":"web_search_call","id":"w","status":"s"})");
    auto last = xstd::json::from_str<OutputItem>(R"({"id":"w","status":"s","type":"web_search_call"})");
    // Both results are dereferenced below, so a failed read has to end the test here.
    ASSERT_TRUE(first && last);
    EXPECT_EQ(xstd::json::debug_string(*first), xstd::json::debug_string(*last));
}

TEST(ResponsesComputerCall, ActionsAndSafetyChecks)
{
    // Pastes the action and the remaining members into one item as raw JSON; `rest` therefore
    // comes without braces or a leading comma. The default supplies the other required members, so
    // that a case can vary the action alone. The `id` is present in the input but does not appear
    // in the expected debug text.
    auto call = [](std::string action, std::string rest = R"("pending_safety_checks":[],"status":"completed")") {
        return outcome<OutputItem>(R"({"type":"computer_call","id":"dropped","call_id":"c","action":)" + action +
                                   "," + rest + "}");
    };
    // Returns just the action's debug text, or the whole error message when the read failed, so
    // that one table can hold both kinds of expectation.
    auto action_of = [&](std::string action) {
        std::string r = call(action);
        const std::string prefix = R"(ok ComputerCall(ComputerCall { action: )";
        if (!r.starts_with(prefix))
            return r;
        // The second argument of substr is a length, so the prefix size is taken off the position
        // found. For `Wait` the prefix is 39 characters and the match is at 43, which leaves 4.
        // The search stops at the first match, so an action whose own text held that marker would
        // be cut short.
        return r.substr(prefix.size(), r.find(R"(, call_id: "c")") - prefix.size());
    };

    // Compares the complete item, because action_of throws away whatever follows the action.
    EXPECT_EQ(call(R"({"type":"wait"})"), R"(ok ComputerCall(ComputerCall { action: Wait, call_id: "c", )"
                                          R"(pending_safety_checks: [], status: Completed }))");
    EXPECT_EQ(call(R"({"type":"wait"})", R"("pending_safety_checks":[])"), "missing field `status`");
    EXPECT_EQ(call(R"({"type":"wait"})",
                   R"("pending_safety_checks":[{"code":"malicious","id":"sc","message":"m"}],"status":"in_progress")"),
              R"(ok ComputerCall(ComputerCall { action: Wait, call_id: "c", pending_safety_checks: [SafetyCheck { )"
              R"(code: "malicious", id: "sc", message: "m" }], status: InProgress }))");
    // A safety check needs its `message` too; leaving it out fails the entire item.
    EXPECT_EQ(call(R"({"type":"wait"})", R"("pending_safety_checks":[{"code":"x","id":"sc"}],"status":"completed")"),
              "missing field `message`");

    // Tag positions follow the list in the `tap` row, so 5 is `screenshot` and 9 is one past the
    // end. Coordinates are unsigned whole numbers: -1 has the right type but a bad value, whereas
    // 10.5 has the wrong type. An action without members ignores extra ones in object form, yet
    // refuses extra elements in array form. Array elements follow the order of the debug form, so
    // `["click","left",1]` supplies button and x and lacks y.
    const Case actions[] = {
        {R"({"type":"screenshot","anything":{"x":-1}})", "Screenshot"},
        {R"({"type":5})", "Screenshot"},
        {R"({"x":1,"y":2,"button":"left","type":"click"})", "Click { button: Left, x: 1, y: 2 }"},
        {R"({"type":"click","x":1,"y":2})", "missing field `button`"},
        {R"({"type":"click","button":"middle","x":1,"y":2})",
         "unknown variant `middle`, expected one of `left`, `right`, `wheel`, `back`, `forward`"},
        {R"({"type":"move","x":-1,"y":0})", "invalid value: integer `-1`, expected u64"},
        {R"({"type":"move","x":10.5,"y":0})", "invalid type: floating point `10.5`, expected u64"},
        {R"({"type":"move","x":0,"y":0})", "Move { x: 0, y: 0 }"},
        {R"({"type":"scroll","scroll_x":0,"scroll_y":5,"x":1})", "missing field `y`"},
        {R"({"type":"scroll","scroll_x":0,"scroll_y":-5,"x":1,"y":1})", "invalid value: integer `-5`, expected u64"},
        {R"({"type":"drag","path":[]})", "Drag { path: [] }"},
        {R"({"type":"drag","path":[{"x":1,"y":2},[3,4]]})",
         "Drag { path: [DragCoordinate { x: 1, y: 2 }, DragCoordinate { x: 3, y: 4 }] }"},
        {R"({"type":"drag","path":[{"x":1}]})", "missing field `y`"},
        {R"({"type":"keypress","keys":[]})", "KeyPress { keys: [] }"},
        {R"({"type":"keypress","keys":"ctrl"})", "invalid type: string \"ctrl\", expected a sequence"},
        {R"({"type":"type","text":"hello"})", R"(Type { text: "hello" })"},
        {R"({"type":"type"})", "missing field `text`"},
        {R"({"type":9})", "invalid value: integer `9`, expected variant index 0 <= i < 9"},
        {R"({"type":"tap"})", "unknown variant `tap`, expected one of `click`, `double_click`, `drag`, `keypress`, "
                              "`move`, `screenshot`, `scroll`, `type`, `wait`"},
        {R"(["double_click",4,5])", "DoubleClick { x: 4, y: 5 }"},
        {R"(["wait",1])", "invalid length 1, expected no fields after the tag"},
        {R"(["click","left",1])", "invalid length 2, expected struct variant ComputerAction::Click with 3 elements"},
    };
    for (const auto& c : actions)
        EXPECT_EQ(action_of(c.input), c.expected) << c.input;
}

} // namespace

} // namespace output_item_test
