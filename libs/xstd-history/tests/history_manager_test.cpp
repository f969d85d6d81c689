/*
 * Drives the manager with hand-made instants instead of a real clock, covering grouping, the round
 * trip between the stacks, the length limit and pausing.
 */
#include <gtest/gtest.h>

#include "xstd-history/history_manager.hpp"

namespace xstd_history {
namespace {

using namespace std::chrono_literals;

TEST(HistoryManager, GroupsByStrictlyLongerPauses)
{
    const Instant t0{};
    HistoryManager h(t0);
    // Two seconds after creation exceeds the default interval, so this edit already opens group 1.
    h.push("", "a", {0, 0}, t0 + 2s);
    h.push("", "b", {1, 1}, t0 + 3s);          // exactly 1 s: same group
    h.push("", "c", {2, 2}, t0 + 4s + 1ns);    // just over: new group
    // Earlier than the previous push, so the elapsed time counts as zero and the edit joins the
    // group of "c".
    h.push("", "d", {3, 3}, t0);               // a clock that went back: no time
    ASSERT_EQ(h.undo_stack().size(), 4u);
    EXPECT_EQ(h.undo_stack()[0].group, h.undo_stack()[1].group);
    EXPECT_NE(h.undo_stack()[1].group, h.undo_stack()[2].group);
    EXPECT_EQ(h.undo_stack()[2].group, h.undo_stack()[3].group);
    EXPECT_EQ(h.undo_stack()[1].new_range, (ByteRange{1, 2}));
}

TEST(HistoryManager, UndoAndRedoMoveWholeGroupsInOrder)
{
    const Instant t0{};
    HistoryManager h(t0);
    // Equal instants put all three edits in one group.
    h.push("", "a", {0, 0}, t0 + 2s);
    h.push("", "b", {1, 1}, t0 + 2s);
    h.push("", "c", {2, 2}, t0 + 2s);
    auto undone = h.take_undo_group();
    ASSERT_EQ(undone.size(), 3u);
    EXPECT_EQ(undone[0].new_text, "c") << "undo applies newest first";
    // The redo stack keeps recording order, so its top is the newest edit, which lets the redo
    // below restore the same order.
    EXPECT_EQ(h.redo_stack().back().new_text, "c");
    auto redone = h.take_redo_group();
    ASSERT_EQ(redone.size(), 3u);
    EXPECT_EQ(redone[0].new_text, "a") << "redo applies in recording order";
    EXPECT_EQ(h.undo_stack().back().new_text, "c");
    EXPECT_TRUE(h.redo_stack().empty());
    EXPECT_TRUE(HistoryManager(t0).take_undo_group().empty());
}

TEST(HistoryManager, KeepsTheNewestThousandAndSkipsWhilePaused)
{
    const Instant t0{};
    HistoryManager h(t0);
    // One instant for all, so they form a single group; the limit still drops just the oldest
    // entry, "0".
    for (int i = 0; i < 1001; ++i)
        h.push("", std::to_string(i), {0, 0}, t0);
    ASSERT_EQ(h.undo_stack().size(), 1000u);
    EXPECT_EQ(h.undo_stack().front().new_text, "1");
    h.set_paused(true);
    h.push("", "x", {0, 0}, t0);
    EXPECT_EQ(h.undo_stack().back().new_text, "1000");
}

} // namespace
} // namespace xstd_history
