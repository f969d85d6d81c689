/*
 * Checks that SharedString compares by text, that copies share one block, and that appending to
 * one string leaves its copies unchanged. An append may write into the room behind the text, where
 * copies do not look; a copy that finds this room taken must move to a new block. Two tests do
 * this with several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rizu/shared_string.hpp"

using rizu::SharedString;

TEST(SharedString, StaticAndOwnedCompareByText)
{
    constexpr auto s = SharedString::from_static("hello");
    SharedString owned(std::string("hello"));
    EXPECT_TRUE(s.is_static());
    EXPECT_FALSE(owned.is_static());
    EXPECT_EQ(s, owned);
    EXPECT_EQ(owned.view(), "hello");
    EXPECT_EQ(SharedString().view(), "");
    EXPECT_TRUE(SharedString("").is_static());
}

TEST(SharedString, CopiesShareTheBlockAcrossThreads)
{
    SharedString original("shared text");
    const char* data = original.data();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The capture gives each thread a copy of its own, so 40000 further copies are made and
        // dropped concurrently without disturbing the block. original itself is moved from after
        // the joins.
        threads.emplace_back([original] {
            for (int i = 0; i < 10000; ++i) {
                SharedString copy = original;
                ASSERT_EQ(copy.view(), "shared text");
            }
        });
    }
    for (auto& t : threads)
        t.join();
    SharedString moved = std::move(original);
    EXPECT_EQ(moved.data(), data);
    EXPECT_TRUE(original.empty());
}

TEST(SharedString, AppendLeavesCopiesAsTheyWere)
{
    struct Case {
        SharedString start;
        std::vector<std::string> chunks;
    };
    // The starts are empty, static and owned. The explicit length 2 keeps the zero byte in the
    // chunk, and the sizes 300 and 5000 force growth well past a short text.
    const std::vector<Case> cases = {
        {SharedString(), {"a", "", "bc", std::string("\0d", 2)}},
        {SharedString::from_static("static "), {"then owned", " and grown"}},
        {SharedString("tight"), {std::string(300, 'x'), "y", std::string(5000, 'z')}},
        // A character split across chunks joins again.
        {SharedString("caf"), {"\xC3", "\xA9 ", "\xF0\x9F", "\x98\x80"}},
    };
    for (const auto& c : cases) {
        SharedString s = c.start;
        std::string expected(c.start.view());
        std::vector<std::pair<SharedString, std::string>> held;
        for (const auto& chunk : c.chunks) {
            // Held before the append, so each pair keeps one earlier state of the text. The loop
            // further down finds any append that wrote into a copy's part.
            held.emplace_back(s, expected);
            s.append(chunk);
            expected.append(chunk);
            ASSERT_EQ(s.view(), expected);
            ASSERT_EQ(s.data()[s.size()], '\0');
        }
        for (const auto& [copy, text] : held)
            EXPECT_EQ(copy.view(), text);
        EXPECT_EQ(c.start.view(), held.front().second);
    }
}

TEST(SharedString, AppendGrowsInPlaceUntilACopyDiverges)
{
    SharedString s("start");
    s.append(" more");
    // Taken after the first append, which may move the text; the 20 appends of one byte must then
    // fit in the room already there.
    const char* block = s.data();
    for (int i = 0; i < 20; ++i)
        s.append("+");
    EXPECT_EQ(s.data(), block); // amortised: no copy per append
    SharedString branch = s;
    // The order matters: s appends first and keeps the block, so branch, ending at the same byte,
    // has to copy its 30 characters elsewhere.
    s.append(" trunk");
    branch.append(" branch"); // the room after it is the trunk's now
    EXPECT_EQ(s.view(), "start more++++++++++++++++++++ trunk");
    EXPECT_EQ(branch.view(), "start more++++++++++++++++++++ branch");
    EXPECT_EQ(s.data(), block);
    EXPECT_NE(branch.data(), block);
    EXPECT_NE(s, branch);
    EXPECT_EQ(SharedString(s.view()), s);
}

TEST(SharedString, ReadersOnOtherThreadsKeepTheirTextWhileItGrows)
{
    SharedString s("0");
    std::string expected = "0";
    std::vector<std::thread> readers;
    std::vector<SharedString> held;
    for (int i = 1; i <= 2000; ++i) {
        const std::string chunk = std::to_string(i) + ",";
        s.append(chunk);
        expected += chunk;
        if (i % 250 == 0) {
            // The copy is captured on this thread before the reader starts. Eight readers, one per
            // 250 appends, then compare while the loop goes on appending to s.
            readers.emplace_back([copy = s, text = expected] {
                for (int k = 0; k < 200; ++k)
                    ASSERT_EQ(copy.view(), text);
            });
        }
    }
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(s.view(), expected);
}
