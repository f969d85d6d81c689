/*
 * Checks that a parsed document can tell the line and column where each of its values ends, and
 * that a failed read can be traced to such a position. A scope collects the value at fault, and
 * locate_error adds that value's place to the message.
 */
#include "xstd/json/located.hpp"

#include <gtest/gtest.h>

#include "xstd/json/codec.hpp"

namespace {

using xstd::json::LocatedValue;
using xstd::json::TextPosition;

TEST(LocatedValue, ValuesEndWhereTheirLastByteStands)
{
    // Columns count bytes; a number ends before the byte that told the lexer it ended.
    const std::string text = "{\r\n  \"a\": \"xy\",\r\n  \"b\": [12, true],\n  \"c\": {}\n}";
    auto doc = LocatedValue::parse(text);
    ASSERT_TRUE(doc);
    const auto& members = doc->value().as_object();
    EXPECT_EQ(doc->end_of(members[0].second), (TextPosition{2, 11}));
    const auto& list = members[1].second;
    EXPECT_EQ(doc->end_of(list.as_array()[0]), (TextPosition{3, 10}));
    EXPECT_EQ(doc->end_of(list.as_array()[1]), (TextPosition{3, 16}));
    EXPECT_EQ(doc->end_of(list), (TextPosition{3, 17}));
    EXPECT_EQ(doc->end_of(members[2].second), (TextPosition{4, 9}));
    EXPECT_EQ(doc->end_of(doc->value()), (TextPosition{5, 1}));
    xstd::json::Value stranger;
    // A value that isn't part of the document has no position.
    EXPECT_FALSE(doc->end_of(stranger));
}

TEST(LocatedValue, NumberAtTheEndOfTheText)
{
    auto doc = LocatedValue::parse(" 1.5e3");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->end_of(doc->value()), (TextPosition{1, 6}));
}

TEST(LocatedValue, SyntaxErrorsAndDeepNestingAreErrors)
{
    auto bad = LocatedValue::parse("{\"a\": 1,}");
    ASSERT_FALSE(bad);
    // Byte 9 is the brace after the trailing comma, where a key was due.
    EXPECT_NE(bad.error().message().find("line 1, column 9"), std::string::npos) << bad.error().message();
    EXPECT_FALSE(LocatedValue::parse(std::string(1000, '[') + std::string(1000, ']')));
    EXPECT_FALSE(LocatedValue::parse("[] x"));
}

TEST(ReadFailureScope, KeepsTheFirstNotedValueAndNests)
{
    auto doc = LocatedValue::parse("[1, 2]");
    ASSERT_TRUE(doc);
    const auto& items = doc->value().as_array();
    xstd::json::note_read_failure(items[0]); // no scope: ignored
    xstd::json::ReadFailureScope outer;
    {
        xstd::json::ReadFailureScope inner;
        xstd::json::note_read_failure(items[1]);
        xstd::json::note_read_failure(items[0]);
        // The first note wins; the later one for items[0] changes nothing.
        EXPECT_EQ(inner.failed(), &items[1]);
    }
    // Notes go to the innermost scope only and aren't passed outwards when it ends.
    EXPECT_EQ(outer.failed(), nullptr);
    auto located = xstd::json::locate_error(xstd::Error("bad"), *doc, &items[1]);
    EXPECT_EQ(located.message(), "bad at line 1 column 5");
}

} // namespace
