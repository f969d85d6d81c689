/*
 * Checks how focus handles are sorted into a tab order and how Next and Previous walk it. The
 * order keeps every inserted handle, stop or not, while a move lands on stops alone and wraps at
 * the ends.
 */
#include <rizu/components/focus_tab/tab_order.hpp>

#include <gtest/gtest.h>

namespace rizu {
namespace {

FocusId id(std::uint32_t n) { return {n, 1}; }

// Paint order: a(0) b(-1) group 1 { c(5) d(0) } e(0, not a stop) f(0)
TabStopMap painted()
{
    TabStopMap map;
    map.insert(id(1), 0);
    map.insert(id(2), -1);
    // The group takes index 1 among its outer siblings; the indices 5 and 0 inside it are compared
    // with each other only.
    map.begin_group(1);
    map.insert(id(3), 5);
    map.insert(id(4), 0);
    map.end_group();
    map.insert(id(5), 0, false);
    map.insert(id(6), 0);
    return map;
}

TEST(TabOrderTest, OrdersByPathThenPaintOrder)
{
    TabOrder order(painted());
    // Index -1 comes first, then the zeros 1, 5 and 6 in paint order, then the group with 4 (index
    // 0) before 3 (index 5).
    EXPECT_EQ(order.ids(), (std::vector<FocusId>{id(2), id(1), id(5), id(6), id(4), id(3)}));
    EXPECT_EQ(order.stops(), (std::vector<FocusId>{id(2), id(1), id(6), id(4), id(3)}));
}

TEST(TabOrderTest, TabAndShiftTabCycleOverStops)
{
    TabOrder order(painted());
    struct Case {
        std::optional<FocusId> from;
        TabDirection direction;
        // A focused handle that is no stop still marks a position, so Next from 5 gives 6. An
        // unknown handle such as 99 acts as if nothing were focused.
        FocusId expected;
    } cases[] = {
        {std::nullopt, TabDirection::Next, id(2)},
        {std::nullopt, TabDirection::Previous, id(3)},
        {id(1), TabDirection::Next, id(6)}, // skips the non-stop
        {id(6), TabDirection::Previous, id(1)},
        {id(3), TabDirection::Next, id(2)}, // wraps
        {id(2), TabDirection::Previous, id(3)},
        {id(5), TabDirection::Next, id(6)}, // focused but not a stop
        {id(99), TabDirection::Next, id(2)}, // focus outside the order
    };
    for (const Case& c : cases)
        EXPECT_EQ(order.target(c.from, c.direction), c.expected)
            << (c.from ? c.from->index : 0) << " " << static_cast<int>(c.direction);
}

TEST(TabOrderTest, EdgeThatIsNoStopWalksOn)
{
    TabOrder order;
    order.insert(id(1), -5, false);
    order.insert(id(2), 0, true);
    order.insert(id(3), 9, false);
    EXPECT_EQ(order.target(std::nullopt, TabDirection::Next), id(2));
    EXPECT_EQ(order.target(std::nullopt, TabDirection::Previous), id(2));
    // With a single stop the walk wraps round to where it began.
    EXPECT_EQ(order.target(id(2), TabDirection::Next), id(2));

    TabOrder none;
    none.insert(id(1), 0, false);
    // Without any stop the search has to end with no target.
    EXPECT_EQ(none.target(std::nullopt, TabDirection::Next), std::nullopt);
}

TEST(TabOrderTest, HandleRegisteredTwiceMovesFromItsLastNode)
{
    TabOrder order;
    order.insert(id(1), 0, true);
    order.insert(id(2), 0, true);
    order.insert(id(1), 0, true);
    order.insert(id(3), 0, true);
    EXPECT_EQ(order.ids(), (std::vector<FocusId>{id(1), id(2), id(1), id(3)}));
    // Handle 1 sits before 2 and again after it. The move starts at the later place, giving 3
    // rather than 2, and the stops list keeps just that place.
    EXPECT_EQ(order.target(id(1), TabDirection::Next), id(3));
    EXPECT_EQ(order.stops(), (std::vector<FocusId>{id(2), id(1), id(3)}));
}

} // namespace
} // namespace rizu
