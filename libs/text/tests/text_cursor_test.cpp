#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>

#include <rizu/app_core.hpp>

#include "text/text_cursor.hpp"

namespace text {
namespace {

struct Caret {
    int value = 0;
};

TEST(TextCursorBlink, TheCaretOfAnInputThatWentAwayStopsBlinking)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    auto dispatcher = platform->test_dispatcher();
    auto owner = app->new_entity<Caret>([] { return Caret{}; });
    std::optional<TextCursorCell> cursor{TextCursorCell{}};
    cursor->borrow_mut()->is_parent_focused = true;
    restart_caret_blink(*cursor, owner.entity_id(), *app);
    dispatcher->advance_clock(solid_duration + blink_interval * 2);
    ASSERT_EQ(dispatcher->pending_timers(), 1u) << "a focused caret blinks";

    // The input's renderer dropped its caret while the caret was focused.
    cursor.reset();
    dispatcher->advance_clock(blink_interval * 4);
    EXPECT_EQ(dispatcher->pending_timers(), 0u);
    EXPECT_EQ(dispatcher->main_thread_queued() + dispatcher->background_queued(), 0u);
}

// A blink step whose epoch a restart moved past (its timer fired as a key
// came) changes nothing: the caret keeps the state the new blink gave it and
// no second blink runs beside the new one.
TEST(TextCursorBlink, AStepThatARestartOvertookChangesNothing)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    auto dispatcher = platform->test_dispatcher();
    auto owner = app->new_entity<Caret>([] { return Caret{}; });
    TextCursorCell cursor;
    cursor.borrow_mut()->is_parent_focused = true;
    restart_caret_blink(cursor, owner.entity_id(), *app);
    dispatcher->run_until_parked();
    dispatcher->advance_clock(solid_duration + blink_interval / 2);
    const std::uint64_t overtaken = cursor.borrow()->epoch;
    ASSERT_FALSE(cursor.borrow()->is_solid) << "the caret blinks";

    // A key: the caret shows solid, then blinks on its own schedule.
    restart_caret_blink(cursor, owner.entity_id(), *app);
    dispatcher->run_until_parked();
    dispatcher->advance_clock(solid_duration + blink_interval / 2);
    const bool visible = cursor.borrow()->is_visible;
    const std::uint64_t epoch = cursor.borrow()->epoch;
    ASSERT_NE(epoch, overtaken);
    ASSERT_FALSE(cursor.borrow()->is_solid);

    app->update([&](rizu::App& cx) { blink_step(cursor, owner.entity_id(), overtaken, cx); });
    EXPECT_EQ(cursor.borrow()->is_visible, visible);
    EXPECT_EQ(cursor.borrow()->epoch, epoch);
    EXPECT_EQ(dispatcher->pending_timers(), 1u);
    // The caret's own blink goes on: it turns once per interval.
    dispatcher->advance_clock(blink_interval);
    EXPECT_NE(cursor.borrow()->is_visible, visible);
}

TEST(SharedCellWeak, UpgradesOnlyWhileAnOwnerIsLeft)
{
    auto weak = [] {
        SharedCell<int> cell(7);
        auto weak = cell.downgrade();
        auto strong = weak.upgrade();
        EXPECT_TRUE(strong && strong->same_as(cell));
        EXPECT_EQ(*strong->borrow(), 7);
        return weak;
    }();
    EXPECT_FALSE(weak.upgrade());
}

} // namespace
} // namespace text
