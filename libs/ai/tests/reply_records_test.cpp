/*
 * Checks how JSON from a server is read into error bodies and into the records of an Ollama reply.
 * Reading is strict about missing fields, repeated keys and number ranges, but a bad record in a
 * stream costs only itself. GenerationStreamReader returns the records completed by each push,
 * keeps an unfinished line for the next one and gives out the rest at finish; reply_item then
 * joins the records of one chunk into a single reply item.
 */
#include <gtest/gtest.h>

#include "ai/ollama/generation_response.hpp"
#include "ai/xresponse/response_error.hpp"

namespace reply_records_test {

namespace json = xstd::json;
using namespace ai;

namespace {

// Each body is read as both types: one wants an object with a message under error, the other a
// plain string. None of the cases reads as both, so the two forms cannot be mixed up.
TEST(ErrorBodies, ReadStrictlyWithArrayForm)
{
    struct Case {
        const char* body;
        std::optional<std::string> response_error; // message, when it reads
        std::optional<std::string> string_error;
    };
    // In the array form the fields go by position: [["m"]] is an error with the message m, and
    // ["s"] a string error. The number of elements must fit, so [] and ["a","b"] are refused.
    // Blanks around a body are skipped, but text after it is an error.
    const Case cases[] = {
        {R"({"error":{"message":"bad key","type":"auth","code":401}})", "bad key", std::nullopt},
        {R"({"error":{"type":"auth"}})", std::nullopt, std::nullopt},
        {R"({"error":"quota"})", std::nullopt, "quota"},
        {R"(  {"error":{"message":" x "}}  )", " x ", std::nullopt},
        {R"({"error":{"message":"x"}} trailing)", std::nullopt, std::nullopt},
        {R"({"error":{"message":"a","message":"b"}})", std::nullopt, std::nullopt},
        {R"({"error":null})", std::nullopt, std::nullopt},
        {R"([["m"]])", "m", std::nullopt},
        {R"(["s"])", std::nullopt, "s"},
        {R"([])", std::nullopt, std::nullopt},
        {R"(["a","b"])", std::nullopt, std::nullopt},
        {R"({"error":{"message":"esc\u00e9\n"}})", "esc\xc3\xa9\n", std::nullopt},
    };
    for (const auto& c : cases) {
        auto full = json::from_str<xresponse::ResponseError>(c.body);
        // A failed read becomes nullopt, so one comparison catches both a body refused by mistake
        // and one accepted by mistake.
        EXPECT_EQ(full ? std::optional<std::string>(full->error.message.str()) : std::nullopt, c.response_error) << c.body;
        auto plain = json::from_str<xresponse::ResponseStringError>(c.body);
        EXPECT_EQ(plain ? std::optional<std::string>(plain->error.str()) : std::nullopt, c.string_error) << c.body;
    }
}

// The bar after each response makes the borders of records visible: records A and B give "A|B|", a
// single record AB gives "AB|".
std::string texts(const std::vector<ollama::GenerationResponse>& records)
{
    std::string out;
    for (const auto& r : records)
        out += r.response + "|";
    return out;
}

// Makes one line with its newline. Doubled braces are how fmt writes a single one. response goes
// in unescaped, and extra must begin with a comma because it follows the last field directly.
std::string record(std::string_view response, std::string_view extra = "")
{
    return fmt::format(R"({{"model":"m","created_at":"t","response":"{}","done":false{}}})", response, extra) + "\n";
}

TEST(OllamaGenerate, ReadsRecordsLineByLineAcrossChunks)
{
    ollama::GenerationStreamReader reader;
    // The chunk ends 20 bytes into record C, and the next push brings the rest, so C comes out
    // only then. The unknown field in B is passed over and does not spoil the record.
    auto first = reader.push(record("A") + record("B", R"(,"thinking":"hmm","new_field":[1])") + record("C").substr(0, 20));
    EXPECT_EQ(texts(first), "A|B|");
    EXPECT_EQ(first[1].thinking, "hmm");
    EXPECT_EQ(texts(reader.push(record("C").substr(20))), "C|") << "a record split across chunks is kept";

    // A count below zero is out of range, which makes the whole record E unreadable and not just
    // that field.
    auto dropped = reader.push(record("D") + record("E", R"(,"eval_count":-1)") + record("F"));
    EXPECT_EQ(texts(dropped), "D|F|") << "only the bad record is dropped";
    EXPECT_EQ(texts(reader.push(record("G"))), "G|");

    auto shared_line = reader.push(record("I]}").substr(0, record("I]}").size() - 1) + " " + record("J"));
    EXPECT_EQ(texts(shared_line), "I]}|J|") << "two records on one line separated by a blank";
    EXPECT_EQ(texts(reader.push(record("K") + "5 " + record("L"))), "K|L|") << "a value that is no record is skipped";

    // The object is complete but has no newline, so push holds it back and finish has to deliver
    // it. A null for thinking reads the same as a missing field.
    auto last = reader.push(R"({"model":"m","created_at":"t","response":"H","done":true,"thinking":null,"context":[1,-2]})");
    EXPECT_TRUE(last.empty());
    auto rest = reader.finish();
    ASSERT_EQ(texts(rest), "H|");
    EXPECT_FALSE(rest[0].thinking.has_value());
    EXPECT_EQ(rest[0].context, (std::vector<std::int32_t>{1, -2}));
}

TEST(OllamaGenerate, RecordRules)
{
    struct Case {
        const char* json;
        bool reads;
    };
    // done is required and must be a boolean. 2147483648 is one more than a 32-bit signed number
    // can hold, while 18446744073709551615, the largest 64-bit unsigned number, still fits
    // total_duration. The array form needs twelve elements with null for the optional ones, so
    // four are too few.
    const Case cases[] = {
        {R"({"model":"m","created_at":"t","response":"","done":true})", true},
        {R"({"model":"m","created_at":"t","response":""})", false},
        {R"({"model":"m","created_at":"t","response":"","done":"yes"})", false},
        {R"({"model":"m","created_at":"t","response":"","done":true,"context":[2147483648]})", false},
        {R"({"model":"m","created_at":"t","response":"","done":true,"eval_count":1.5})", false},
        {R"({"model":"m","created_at":"t","response":"","done":true,"total_duration":18446744073709551615})", true},
        {R"({"model":"m","created_at":"t","response":"","done":true,"model":"n"})", false},
        {R"(["m","t","r",true,null,null,null,null,null,null,null,null])", true},
        {R"(["m","t","r",true])", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::from_str<ollama::GenerationResponse>(c.json).has_value(), c.reads) << c.json;
}

// The thinking of B does not get into the joined text. Without records there is still an item,
// with an empty text and not without content.
TEST(OllamaGenerate, OneReplyItemPerChunk)
{
    ollama::GenerationStreamReader reader;
    auto records = reader.push(record("A") + record("B", R"(,"thinking":"x")") + record("C"));
    auto item = ollama::reply_item(records);
    EXPECT_FALSE(item.provider_message_id.has_value());
    EXPECT_EQ(*item.content->as_text(), "ABC");
    EXPECT_EQ(*ollama::reply_item({}).content->as_text(), "");
}

} // namespace

} // namespace reply_records_test
