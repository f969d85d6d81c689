// Native window tab groups: the controller's commands, and the platform's
// reports and tab commands reaching it through an opened window.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace system_window_tab_test {

using namespace rizu;
using rizu_test::AppFixture;
using rizu_test::TestWindow;

namespace {

// The windows opened here need a root view of some type but never look at its content.
struct RootView {};

// Builds a tab from one number: the slot index and the title both come from it, and the version is
// fixed at 1, so tab(3) belongs to WindowId{3, 1}. No window is opened for it, which is enough for
// tests that drive the controller directly.
SystemWindowTab tab(std::uint32_t index)
{
    WindowId id{index, 1};
    return SystemWindowTab{SharedString(std::to_string(index)), Instant{}, id, WindowHandle{id, TypeId{}}};
}

// Reduces a group to its slot indexes in tab order; titles, versions and times drop out of the
// comparison.
std::vector<std::uint32_t> indexes(const std::vector<SystemWindowTab>& group)
{
    std::vector<std::uint32_t> out;
    for (const auto& t : group)
        out.push_back(t.id.index);
    return out;
}

// Turns the controller's whole state into pairs of group number and indexes, so that one
// comparison catches a wrong number, a wrong order and a group left over. The expected lists are
// written in ascending group number and rely on tab_groups iterating that way.
std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> groups(const SystemWindowTabController& c)
{
    std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> out;
    for (const auto& [number, group] : c.tab_groups)
        out.emplace_back(number, indexes(group));
    return out;
}

using Groups = std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>>;

} // namespace

TEST(SystemWindowTabControllerTest, NextAndPreviousWrapAroundTheGroup)
{
    SystemWindowTabController c;
    c.tab_groups[0] = {tab(1), tab(2), tab(3)};
    c.tab_groups[5] = {tab(9)};
    // In group 0 the neighbours wrap at both ends: after 3 comes 1, and before 1 comes 3. Tab 9 is
    // alone in group 5 and so is its own neighbour on both sides.
    struct Case {
        std::uint32_t from;
        std::uint32_t next;
        std::uint32_t previous;
    } cases[] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {9, 9, 9}};
    for (const auto& k : cases) {
        WindowId id{k.from, 1};
        EXPECT_EQ(c.next_tab(id)->id.index, k.next) << k.from;
        EXPECT_EQ(c.previous_tab(id)->id.index, k.previous) << k.from;
    }
    EXPECT_EQ(c.next_tab(WindowId{7, 1}), std::nullopt) << "a window in no group has no neighbour";
    EXPECT_EQ(c.tabs(WindowId{1, 2}), nullptr) << "another version of the slot is another window";
}

TEST(SystemWindowTabControllerTest, MovingATabOutNumbersItsGroupAboveTheLargest)
{
    SystemWindowTabController c;
    c.tab_groups[0] = {tab(1), tab(2)};
    c.tab_groups[3] = {tab(4)};
    // The largest group number is 3, so tab 2 lands in group 4 and not in the free number 1.
    c.move_tab_to_new_window(WindowId{2, 1});
    EXPECT_EQ(groups(c), (Groups{{0, {1}}, {3, {4}}, {4, {2}}}));

    SystemWindowTabController single;
    single.tab_groups[0] = {tab(1)};
    single.move_tab_to_new_window(WindowId{1, 1});
    EXPECT_EQ(groups(single), (Groups{{0, {1}}})) << "the only tab of the only group goes back to group 0";

    c.move_tab_to_new_window(WindowId{8, 1});
    EXPECT_EQ(groups(c), (Groups{{0, {1}}, {3, {4}}, {4, {2}}})) << "a window in no group changes nothing";
}

TEST(SystemWindowTabControllerTest, MergingPutsTheWindowsGroupFirstThenTheOthersInGroupOrder)
{
    SystemWindowTabController c;
    c.tab_groups[0] = {tab(1), tab(2)};
    c.tab_groups[1] = {tab(3)};
    c.tab_groups[7] = {tab(5), tab(6)};
    // Window 3 is in group 1, so its tab leads; then come 1 and 2 from group 0 and 5 and 6 from
    // group 7. The result is kept as group 0 and the other numbers disappear.
    c.merge_all_windows(WindowId{3, 1});
    EXPECT_EQ(groups(c), (Groups{{0, {3, 1, 2, 5, 6}}}));

    // Window 9 has no tab, so the merge leaves the groups as they are.
    c.merge_all_windows(WindowId{9, 1});
    EXPECT_EQ(groups(c), (Groups{{0, {3, 1, 2, 5, 6}}}));
}

TEST(SystemWindowTabControllerTest, NewTabsJoinTheGroupOfAWindowTheyAreReportedWith)
{
    SystemWindowTabController c;
    c.add_tab(tab(1), {tab(1), tab(2)});
    EXPECT_EQ(groups(c), (Groups{{0, {1, 2}}})) << "a new group in the platform's order";
    // Tab 2 is already in group 0, so tab 3 is appended there. Tab 1 stays although this report
    // does not mention it.
    c.add_tab(tab(3), {tab(2), tab(3)});
    EXPECT_EQ(groups(c), (Groups{{0, {1, 2, 3}}}));
    // Reported with no grouped window, tab 4 starts a group numbered one above the largest, 0.
    c.add_tab(tab(4), {tab(4)});
    EXPECT_EQ(groups(c), (Groups{{0, {1, 2, 3}}, {1, {4}}}));
    // Tab 4 already sits in group 1, so being reported beside tab 1 neither moves it nor adds it
    // twice.
    c.add_tab(tab(4), {tab(4), tab(1)});
    EXPECT_EQ(groups(c), (Groups{{0, {1, 2, 3}}, {1, {4}}})) << "a window gets one tab";

    c.remove_tab(WindowId{4, 1});
    c.remove_tab(WindowId{2, 1});
    EXPECT_EQ(groups(c), (Groups{{0, {1, 3}}})) << "an emptied group goes";

    Instant later = Instant{} + std::chrono::seconds(5);
    // Group 0 now holds 1 and 3, so window 3 is at position 1; the tab at position 0 must keep its
    // old time.
    c.update_last_active(WindowId{3, 1}, later);
    EXPECT_EQ(c.tab_groups[0][1].last_active, later);
    EXPECT_EQ(c.tab_groups[0][0].last_active, Instant{});
}

namespace {

// Opens a window whose platform window reports the tabs `grouped` makes of it.
WindowHandle open_tabbed(AppFixture& f, std::function<std::vector<SystemWindowTab>(WindowHandle)> grouped)
{
    // The hook has to be in place before open_window, so that the platform window has its tabs
    // while the app sets it up. It holds its own copy of the callback because the platform keeps
    // it after this function returns. With an empty callback the window's tabs are left untouched.
    f.platform->on_next_window = [grouped](TestWindow& window) {
        window.tab_bar_shown = true;
        if (grouped)
            window.tabs = grouped(window.handle);
    };
    return f.app->update([](App& app) {
        return *app.open_window<RootView>({}, [](Window&, App& cx) {
            return cx.new_entity<RootView>([] { return RootView{}; });
        });
    });
}

// Carries the id and handle of an opened window, so the controller can find the tab by that
// window's id.
SystemWindowTab platform_tab(WindowHandle handle, const char* title)
{
    return SystemWindowTab{SharedString(title), Instant{}, handle.id, handle};
}

} // namespace

TEST(SystemWindowTabsTest, OpenedWindowsReportTheirTabsAndTabCommandsReachTheController)
{
    AppFixture f;
    auto a = open_tabbed(f, [](WindowHandle self) { return std::vector{platform_tab(self, "A")}; });
    // The second report names A first. A already has a group, so B joins it at position 1 instead
    // of starting another.
    auto b = open_tabbed(f, [a](WindowHandle self) {
        return std::vector{platform_tab(a, "A"), platform_tab(self, "B")};
    });
    auto& controller = f.app->global<SystemWindowTabController>();
    EXPECT_EQ(controller.visible, true) << "the first window's report";
    ASSERT_NE(controller.tabs(b.id), nullptr);
    ASSERT_EQ(controller.tabs(b.id)->size(), 2u);
    EXPECT_EQ(controller.tabs(b.id)->at(1).title, SharedString("B"));

    TestWindow& window_a = *f.platform->window(a);
    TestWindow& window_b = *f.platform->window(b);
    // B is the last of two tabs, so next wraps to A; from A, the first, previous wraps back to B.
    // The activation counters show which platform window was brought forward.
    ASSERT_TRUE(window_b.simulate_select_next_tab());
    EXPECT_EQ(window_a.activations, 1) << "the tab after the last is the first";
    ASSERT_TRUE(window_a.simulate_select_previous_tab());
    EXPECT_EQ(window_b.activations, 1);

    window_b.tab_bar_shown = false;
    window_b.simulate_toggle_tab_bar();
    EXPECT_EQ(controller.visible, false);

    // B leaves for a group of its own, then the merge from A brings it back. The last check
    // compares pointers: both windows must be found in the very same group, not in two equal ones.
    window_b.simulate_move_tab_to_new_window();
    EXPECT_EQ(controller.tabs(b.id)->size(), 1u);
    window_a.simulate_merge_all_windows();
    EXPECT_EQ(controller.tabs(b.id), controller.tabs(a.id));

    // A asked for the merge, so its tab is at the front. The time is copied before the clock
    // moves, and without the three seconds the strict comparison could not hold.
    Instant before = controller.tabs(a.id)->front().last_active;
    f.dispatcher.advance_clock(std::chrono::seconds(3));
    window_a.simulate_active_status_change(true);
    EXPECT_GT(controller.tabs(a.id)->front().last_active, before);

    // B closes through the platform's request and A through the app's own removal; both ways must
    // drop the tab, and the last one takes the group with it.
    window_b.simulate_close_request();
    EXPECT_EQ(controller.tabs(b.id), nullptr) << "a closed window's tab goes";
    f.app->update([&](App& app) { app.window(a.id)->remove_window(); });
    EXPECT_TRUE(controller.tab_groups.empty());
}

TEST(SystemWindowTabsTest, APlatformWithoutTabsGroupsNothing)
{
    AppFixture f;
    auto a = open_tabbed(f, nullptr);
    auto& controller = f.app->global<SystemWindowTabController>();
    EXPECT_TRUE(controller.tab_groups.empty());
    EXPECT_TRUE(f.platform->window(a)->simulate_select_next_tab()) << "the command runs and finds no group";
    EXPECT_EQ(f.platform->window(a)->activations, 0);
}

} // namespace system_window_tab_test
