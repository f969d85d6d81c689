#include <cmath>

#include <gtest/gtest.h>

#include <rizu/components/list/list.hpp>

#include "component_fixture.hpp"
#include "headless/components/scrollbar/scrollbar.hpp"

namespace headless_test {
namespace {

using headless::ScrollbarHandle;

AnyElement bar_block(float height)
{
    Div d;
    d.style().size.width = Length(Pixels(50));
    d.style().size.height = Length(Pixels(height));
    return d.into_any_element();
}

// A 100 px wide box at the origin scrolling `content` px of content in a
// `viewport` px high viewport, with a vertical scrollbar over its right edge
// (x 88 to 100). The thumb is the only painted quad.
struct ScrollbarFixture : ComponentFixture {
    ScrollHandle handle;
    Entity<headless::ScrollbarRenderer> renderer =
        app->update([](App& cx) { return cx.new_entity<headless::ScrollbarRenderer>([] { return headless::ScrollbarRenderer(); }); });
    float viewport;
    float content;

    ScrollbarFixture(float viewport_height = 200, float content_height = 1000)
        : viewport(viewport_height), content(content_height)
    {
        build = [this](Window&, App&) {
            auto scrolled = div().id("scrolled");
            scrolled.style().size.width = Length(Pixels(100));
            scrolled.style().size.height = Length(Pixels(viewport));
            scrolled.style().overflow.y = Overflow::Scroll;
            (void)std::move(scrolled).track_scroll(handle).child(bar_block(content));
            Div overlay;
            overlay.style().position = Position::Absolute;
            overlay.style().inset.top = Length(Pixels(0));
            overlay.style().inset.right = Length(Pixels(0));
            overlay.style().inset.bottom = Length(Pixels(0));
            overlay.style().display = Display::Flex;
            headless::Scrollbar bar(ElementId("bar"), ScrollbarHandle(handle));
            bar.renderer = renderer;
            overlay.child(std::move(bar));
            Div box;
            box.style().size.width = Length(Pixels(100));
            box.style().size.height = Length(Pixels(viewport));
            return box.child(std::move(scrolled)).child(std::move(overlay)).into_any_element();
        };
        draw();
        draw();
    }
    std::optional<Quad> thumb()
    {
        if (quads().empty())
            return std::nullopt;
        return quads().back();
    }
    float offset_y() { return handle.offset().y.value; }
};

TEST(Scrollbar, ThumbSizeAndPlaceFollowTheViewportAndOffset)
{
    ScrollbarFixture f;
    auto thumb = f.thumb();
    ASSERT_TRUE(thumb);
    // 200 of 1000 px shown: a 40 px thumb in viewport units on a 190 px track.
    EXPECT_FLOAT_EQ(thumb->bounds.origin.x.value, 88);
    EXPECT_FLOAT_EQ(thumb->bounds.size.width.value, 8);
    EXPECT_FLOAT_EQ(thumb->bounds.origin.y.value, 5);
    EXPECT_FLOAT_EQ(thumb->bounds.size.height.value, 38);
    EXPECT_FLOAT_EQ(thumb->corner_radii.top_left.value, 4);
    EXPECT_FLOAT_EQ(thumb->fill.color.a, 0.5f);
    f.handle.set_offset({Pixels(0), Pixels(-800)});
    f.draw();
    EXPECT_FLOAT_EQ(f.thumb()->bounds.origin.y.value, 5 + 152);

    // A 100 px viewport over 10,000 px: the thumb takes its 25 px minimum,
    // 22.5 px of the 90 px track, from 5 to 27.5, painted to the pixel.
    ScrollbarFixture tall(100, 10000);
    EXPECT_FLOAT_EQ(tall.thumb()->bounds.origin.y.value, 5);
    EXPECT_FLOAT_EQ(tall.thumb()->bounds.size.height.value, 23);
}

// The thumb's edges are rounded to the nearest device pixel: as a reply
// pinned to its end grows, the thumb changes once every few lines rather
// than by a fraction of a pixel with each (which would also blur again any
// glass near it).
TEST(Scrollbar, TheThumbIsPaintedOnWholeDevicePixels)
{
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        ScrollbarFixture f;
        f.window().set_scale_factor(scale);
        for (const float content : {1000.0f, 1001.0f, 1003.0f, 1107.3f}) {
            SCOPED_TRACE(content);
            f.content = content;
            f.draw();
            f.handle.set_offset({Pixels(0), Pixels(f.viewport - content)});
            f.draw();
            const auto thumb = f.thumb();
            ASSERT_TRUE(thumb);
            // At the end of the content the thumb ends at the track's end
            // (195); the scene holds device pixels, and the layout rounds
            // the content's height to them too.
            const float length = f.viewport / content * 190;
            const float y0 = thumb->bounds.origin.y.value, y1 = y0 + thumb->bounds.size.height.value;
            EXPECT_FLOAT_EQ(y0, std::round(y0));
            EXPECT_FLOAT_EQ(y1, std::round(y1));
            EXPECT_NEAR(y0, (195 - length) * scale, 1);
            EXPECT_NEAR(y1, 195 * scale, 1);
            if (scale == 1.0f && content == 1001.0f) {
                // 0.04 px shorter than with 1,000 px of content: painted the same.
                EXPECT_FLOAT_EQ(y0, 157);
                EXPECT_FLOAT_EQ(y1, 195);
            }
        }
    }
}

TEST(Scrollbar, NothingIsDrawnOrHandledWhenTheContentFitsOrTheViewportIsTooShort)
{
    ScrollbarFixture fits(200, 150);
    EXPECT_FALSE(fits.thumb());
    fits.move(94, 20);
    fits.press(94, 20);
    fits.release(94, 20);
    fits.draw();
    EXPECT_FLOAT_EQ(fits.offset_y(), 0);
    ScrollbarFixture short_view(24, 1000);
    EXPECT_FALSE(short_view.thumb());
}

TEST(Scrollbar, HoverFadesThumbAndADragClampsToBothEnds)
{
    ScrollbarFixture f;
    f.move(92, 20);
    f.draw();
    EXPECT_FLOAT_EQ(f.thumb()->fill.color.a, 0.2f) << "a hovered thumb is fainter";
    f.press(92, 20);
    f.draw();
    EXPECT_FLOAT_EQ(f.thumb()->fill.color.a, 0.5f) << "a dragged one is not";
    f.move(150, 120, MouseButton::left());
    f.draw();
    // Grabbed 15 px into the thumb: its start follows the pointer.
    EXPECT_NEAR(f.offset_y(), -800.0f * (120 - 15 - 5) / 152, 0.01);
    f.move(150, 5000, MouseButton::left());
    EXPECT_FLOAT_EQ(f.offset_y(), -800);
    f.move(150, -5000, MouseButton::left());
    EXPECT_FLOAT_EQ(f.offset_y(), 0);
    f.move(150, 120);
    EXPECT_FLOAT_EQ(f.offset_y(), 0) << "a move without a button while dragging changes nothing";
    f.release(150, 120);
    f.move(150, 120);
    f.draw();
    EXPECT_FLOAT_EQ(f.thumb()->fill.color.a, 0.5f);
}

TEST(Scrollbar, TrackClickCentresTheThumbOnThePointerWithinTheTrack)
{
    ScrollbarFixture f;
    f.click(94, 150);
    EXPECT_NEAR(f.offset_y(), -800.0f * (150 - 5 - 19) / 152, 0.01);
    f.draw();
    f.click(94, 198);
    EXPECT_FLOAT_EQ(f.offset_y(), -800);
}

TEST(Scrollbar, ShownUntilOneSecondAfterTheLastMoveOverTheViewport)
{
    ScrollbarFixture f;
    EXPECT_TRUE(f.thumb()) << "visible before the pointer first moves";

    f.move(30, 30);
    f.advance(std::chrono::milliseconds(900));
    f.move(30, 40);
    f.advance(std::chrono::milliseconds(900));
    f.draw();
    EXPECT_TRUE(f.thumb()) << "each move restarts the second";
    f.advance(std::chrono::milliseconds(200));
    f.draw();
    EXPECT_EQ(f.app->read(f.renderer).visibility, headless::ScrollbarVisibility::Invisible);
    EXPECT_FALSE(f.thumb());
    f.wheel(94, 30, 0, -10);
    f.draw();
    EXPECT_TRUE(f.thumb()) << "a wheel event shows it again";
    EXPECT_FLOAT_EQ(f.offset_y(), -10) << "and scrolls by the delta";
}

// Items of a framework list that grow from 20 to 40 px when `tall` is set.
struct ListFixture : ComponentFixture {
    // The margin measures every item, so the content height is all of them.
    ListState state{20, ListAlignment::Top, Pixels(10000)};
    bool tall = false;
    ListFixture()
    {
        build = [this](Window&, App&) {
            auto items = rizu::list(state, [this](std::size_t, Window&, App&) { return bar_block(tall ? 40 : 20); });
            items.style().size.width = Length(Pixels(100));
            items.style().size.height = Length(Pixels(200));
            Div overlay;
            overlay.style().position = Position::Absolute;
            overlay.style().inset.top = Length(Pixels(0));
            overlay.style().inset.right = Length(Pixels(0));
            overlay.style().inset.bottom = Length(Pixels(0));
            overlay.style().display = Display::Flex;
            overlay.child(headless::Scrollbar(ElementId("bar"), ScrollbarHandle(state)));
            Div box;
            box.style().size.width = Length(Pixels(100));
            box.style().size.height = Length(Pixels(200));
            return box.child(std::move(items).into_any_element()).child(std::move(overlay)).into_any_element();
        };
        draw();
        draw();
    }
    float thumb_height() { return quads().empty() ? 0 : quads().back().bounds.size.height.value; }
};

TEST(Scrollbar, AListKeepsItsHeightFrozenWhileTheThumbIsDragged)
{
    ListFixture f;
    const float before = f.thumb_height();
    ASSERT_GT(before, 0);
    f.move(92, 10);
    f.press(92, 10);
    f.draw();
    f.tall = true;
    f.state.reset_measurements();
    f.move(92, 30, MouseButton::left());
    f.draw();
    f.draw();
    EXPECT_FLOAT_EQ(f.thumb_height(), before) << "measuring items during the drag keeps the thumb's scale";
    f.release(92, 30);
    f.draw();
    f.draw();
    EXPECT_LT(f.thumb_height(), before) << "after the release the new height counts";
}

} // namespace
} // namespace headless_test
