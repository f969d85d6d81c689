#include <gtest/gtest.h>

#include "xstd/json/list_stream.hpp"
#include "xstd/json/parse.hpp"

namespace {

using xstd::json::ListStream;
using xstd::json::Value;

struct Streamed {
    xstd::Result<Value> value = Value();
    std::size_t elements = 0;
};

// Streams `text` in pieces of `piece` bytes and puts the elements handed on
// back into the list they came from, for comparison with a whole parse.
Streamed stream(std::string_view text, std::size_t piece)
{
    std::vector<Value> elements;
    ListStream reader("data", [&](Value v) -> xstd::Result<void> {
        elements.push_back(std::move(v));
        return {};
    });
    Streamed out;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        if (auto fed = reader.feed(text.substr(at, piece)); !fed) {
            out.value = std::unexpected(fed.error());
            return out;
        }
    }
    out.value = reader.finish();
    out.elements = reader.elements();
    if (out.value && !elements.empty()) {
        for (auto& [key, member] : out.value->as_object())
            if (key == "data") {
                member = Value(std::move(elements));
                break;
            }
    }
    return out;
}

// Whatever the text and wherever it is cut, streaming reads what a whole
// parse reads, and fails where it fails; only the first "data" list at the
// top level is handed on element by element.
TEST(ListStream, ReadsWhatAWholeParseReadsWhereverTheTextIsCut)
{
    struct Case {
        std::string text;
        std::size_t streamed;
    };
    const Case cases[] = {
        {R"({"data":[]})", 0},
        {R"( { "data" : [ ] } )", 0},
        {R"({"object":"list","data":[{"id":"a"},{"id":"b","n":[1,[2]]}],"more":true})", 2},
        {R"({"data":[1, "two", null, {"x":{"y":[]}}, [3,4]]})", 5},
        // Brackets, commas and quotes inside strings, keys and values.
        {R"({"a,]}":"[\"data\"",  "data":["],[", "\\", "}{\"", "\u005d"]})", 4},
        // The key as the reader sees it, escapes decoded.
        {R"({"d\u0061ta":[7,8]})", 2},
        // "data" as a value or deeper down is not the list.
        {R"({"x":"data","y":{"data":[1]},"data":[2]})", 1},
        // Only the first list streams: a repeated key is the reader's to refuse.
        {R"({"data":[1],"data":[2]})", 1},
        {R"({"data":{"not":"a list"}})", 0},
        {R"({"data":"[1,2]"})", 0},
        {R"([{"data":[1]}])", 0},
        {R"("data")", 0},
        {"{\"data\":[\"\xC3\xA9\xF0\x9F\x98\x80\"]}\n", 1},
        // Malformed: each fails as its whole parse does.
        {R"({"data":[1,]})", 0},
        {R"({"data":[,1]})", 0},
        {R"({"data":[1 2]})", 0},
        {R"({"data":[1}})", 0},
        {R"({"data":[1])", 0},
        {R"({"data":["open)", 0},
        {R"({"data":[1]} x)", 0},
        {R"({"data":[1]}})", 0},
        {R"({"data" [1]})", 0},
        {R"({"data":[tru]})", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto whole = xstd::json::parse(c.text);
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, c.text.size() + 1}) {
            SCOPED_TRACE(piece);
            const Streamed got = stream(c.text, piece);
            ASSERT_EQ(got.value.has_value(), whole.has_value())
                << (got.value ? got.value->dump() : got.value.error().to_string());
            if (!whole)
                continue;
            EXPECT_EQ(*got.value, *whole);
            EXPECT_EQ(got.elements, c.streamed);
        }
    }
}

// An element is handed on as soon as its last byte is in, and an error of
// the receiver ends the read with it.
TEST(ListStream, HandsEachElementOnAsItEndsAndStopsAtTheReceiversError)
{
    std::vector<std::string> seen;
    ListStream reader("models", [&](Value v) -> xstd::Result<void> {
        if (v.is_string() && v.as_string() == "bad")
            return xstd::err("refused");
        seen.push_back(v.dump());
        return {};
    });
    ASSERT_TRUE(reader.feed(R"({"models":[{"a":1})"));
    EXPECT_TRUE(seen.empty()) << "the element may go on";
    ASSERT_TRUE(reader.feed(","));
    EXPECT_EQ(seen, std::vector<std::string>{R"({"a":1})"});
    const auto fed = reader.feed(R"(2,"bad",3])");
    ASSERT_FALSE(fed);
    EXPECT_EQ(fed.error().message(), "refused");
    // 3 is never reached, and the error stays.
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"a":1})", "2"}));
    const auto later = reader.feed("}");
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().message(), "refused");
    ASSERT_FALSE(reader.finish());
}

} // namespace
