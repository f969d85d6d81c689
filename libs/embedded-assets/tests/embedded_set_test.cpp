/*
 * Checks exact lookup and prefix ranges of an embedded set against a small table written by hand.
 * Both tests build their set over the same static arrays, whose offsets must match the texts.
 */
#include <embedded-assets/embedded_set.hpp>

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr std::uint8_t set_blob[] = "checkcheckedcircleok";
// Byte order: "check-circled.svg" sorts before "check.svg".
constexpr char set_paths[] = "icons/check-circled.svg"
                             "icons/check.svg"
                             "icons/ok.svg"
                             "other/check.svg";
// Path offsets add up the sizes before them: 0, 23, 23 + 15 = 38, 38 + 12 = 50. The second and
// fourth entries share the blob's first five bytes.
constexpr embedded_assets::EmbeddedEntry set_entries[] = {
    {0, 23, 5, 13}, {23, 15, 0, 5}, {38, 12, 18, 2}, {50, 15, 0, 5}};

std::string text_of(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(EmbeddedSet, FindsExactPathsOnly)
{
    embedded_assets::EmbeddedSet set(set_entries, set_paths, set_blob);
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(text_of(*set.find("icons/check.svg")), "check");
    EXPECT_EQ(text_of(*set.find("icons/check-circled.svg")), "checkedcircle");
    EXPECT_EQ(set[2].path, "icons/ok.svg");
    EXPECT_EQ(text_of(set[2].bytes), "ok");
    for (std::string_view missing : {"icons/check", "icons/", "", "icons/zzz.svg", "a.svg", "icons\\check.svg"})
        EXPECT_FALSE(set.find(missing)) << missing;
}

TEST(EmbeddedSet, PrefixRangeIsContiguous)
{
    embedded_assets::EmbeddedSet set(set_entries, set_paths, set_blob);
    struct Case {
        std::string_view prefix;
        std::size_t first, last;
    };
    // Ranges are half-open. "icons/check." skips entry 0, where '-' stands in place of '.', and
    // gives 1 to 2; "icons/p" matches nothing and gives an empty range at 3, its sorted place.
    const Case cases[] = {
        {"", 0, 4}, {"icons/", 0, 3}, {"icons/check", 0, 2}, {"icons/check.", 1, 2},
        {"icons/ok.svg", 2, 3}, {"other", 3, 4}, {"zzz", 4, 4}, {"icons/p", 3, 3},
    };
    for (const Case& c : cases) {
        auto [first, last] = set.prefix_range(c.prefix);
        EXPECT_EQ(first, c.first) << c.prefix;
        EXPECT_EQ(last, c.last) << c.prefix;
    }
}
