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
