#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "xstd/chunked_vector.hpp"

namespace {

using xstd::ChunkedVector;

// Across the growing first blocks and many full ones, every element stays
// where it was put and reads back by index and by iterator, in order.
TEST(ChunkedVector, ElementsNeverMoveAsTheListGrows)
{
    ChunkedVector<std::string> list;
    std::vector<const std::string*> places;
    const std::size_t count = 5 * ChunkedVector<std::string>::max_block + 7;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(std::to_string(i));
        places.push_back(&list.back());
    }
    ASSERT_EQ(list.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(&list[i], places[i]) << i;
        ASSERT_EQ(list[i], std::to_string(i));
    }
    std::size_t i = 0;
    for (const std::string& item : list)
        ASSERT_EQ(item, std::to_string(i++));
    EXPECT_EQ(i, count);
    EXPECT_EQ(std::find(list.begin(), list.end(), "1000") - list.begin(), 1000);
    EXPECT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(count));
}

// Shrinking and growing again, erasing, copying and moving keep the list's
// values; the elements removed are destroyed, none twice.
TEST(ChunkedVector, ResizeEraseCopyAndMoveKeepValues)
{
    auto counter = std::make_shared<int>(0);
    ChunkedVector<std::shared_ptr<int>> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(counter);
    EXPECT_EQ(counter.use_count(), 1501);
    list.resize(600);
    EXPECT_EQ(counter.use_count(), 601);
    list.resize(700);
    EXPECT_EQ(list[650], nullptr);
    EXPECT_EQ(list[599], counter);

    ChunkedVector<int> numbers{0, 1, 2, 3, 4};
    numbers.erase(numbers.begin() + 1);
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), (std::vector<int>{0, 2, 3, 4}));

    ChunkedVector<std::shared_ptr<int>> copy = list;
    EXPECT_EQ(copy.size(), 700u);
    EXPECT_EQ(counter.use_count(), 1201);
    ChunkedVector<std::shared_ptr<int>> moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(moved.size(), 700u);
    moved = ChunkedVector<std::shared_ptr<int>>(std::vector<std::shared_ptr<int>>(3, counter));
    copy.clear();
    EXPECT_EQ(counter.use_count(), 4);
}

} // namespace
