/*
 * Checks the labels of list items, a number with a dot or a bullet chosen by level.
 */
#include <gtest/gtest.h>

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/typography/list.hpp"
#include "text_input_fixture.hpp"

namespace headless_test {
namespace {

TEST(TypographyList, MarkersByKindLevelAndNumber)
{
    EXPECT_EQ(headless::list_marker(0, 0, 5 + 2), "7.") << "a list starting at 5 labels its third item 7.";
    EXPECT_EQ(headless::list_marker(0, 0, 0), "0.");
    // Levels past the fifth fall back to the first bullet instead of cycling; a cycle would give
    // "•" at level 6.
    const char* bullets[] = {"▪", "•", "◦", "‣", "⁃", "▪", "▪"};
    for (std::uint64_t level = 0; level < 7; ++level)
        EXPECT_EQ(headless::list_marker(headless::list_kind_bulleted, level, 1), bullets[level]) << level;
}

} // namespace
} // namespace headless_test
