/*
 * Exercises two scroll containers and an animation of text frames through the screen output they
 * leave. Each test gives the fixture a build closure, draws, then feeds it pointer events or clock
 * time and reads back painted quads, scroll offsets or glyph sprites. The closures capture local
 * flags by reference, so flipping a flag takes effect when the tree is next built. Quads are told
 * apart by colour or size, which is why the blocks get distinct ones.
 */
#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/components/async_pattern/async_pattern.hpp"
#include "headless/components/sectioned_scroll_area/sectioned_scroll_area.hpp"

namespace headless_test {
namespace {

// The block has a fixed 50 px width and paints exactly its own box, so a test can find it among
// the window's quads by colour or height.
AnyElement block(float height, Hsla color)
{
    Div d;
    d.style().size.width = Length(Pixels(50));
    d.style().size.height = Length(Pixels(height));
    d.style().background = Background(color);
    return d.into_any_element();
}

TEST(SectionedScrollArea, TheHeaderStaysWhileTheChildrenScroll)
{
    ComponentFixture f(200, 200);
    const Hsla red{0, 1, 0.5f, 1};
    const Hsla black{0, 0, 0, 1};
    bool with_header = true;
    f.build = [&](Window&, App&) {
        headless::SectionedScrollArea area;
        area.style().size.height = Length(Pixels(100));
        if (with_header)
            area.header = block(30, red);
        // Ten children of 20 px make 200 px of content. The header leaves 70 px of the 100 px
        // area, so there is ample room for the 45 px scroll below.
        for (int i = 0; i < 10; ++i)
            (void)std::move(area).child(block(20, black));
        return div().size_full().child(std::move(area)).into_any_element();
    };
    f.draw();
    f.draw();
    ASSERT_GE(f.quads().size(), 2u);
    EXPECT_EQ(f.quads()[0].bounds.origin.y.value, 0);
    EXPECT_EQ(f.quads()[1].bounds.origin.y.value, 30) << "the children start below the header";
    // A pointer at y 60 is below the 30 px header and still inside the 100 px area, so the wheel
    // turn lands on the scrolling part.
    f.move(10, 60);
    f.wheel(10, 60, 0, -45);
    f.draw();
    EXPECT_EQ(f.quads()[0].bounds.origin.y.value, 0) << "the header stays";
    EXPECT_EQ(f.quads()[0].fill.color, red);
    // The first child drawn is now partly scrolled out.
    float first_child = 1e9f;
    // After 45 px of scrolling the first child would start at 30 - 45 = -15 and the third at 30 +
    // 40 - 45 = 25. The minimum is therefore below 30 whether or not children scrolled fully out
    // still leave a quad in the scene.
    for (const Quad& q : f.quads())
        if (q.fill.color == black)
            first_child = std::min(first_child, q.bounds.origin.y.value);
    EXPECT_LT(first_child, 30.0f);

    // The next build skips the header, so a black child should take the first place in the scene
    // that the red block held.
    with_header = false;
    f.draw();
    EXPECT_EQ(f.quads()[0].fill.color, black) << "without a header the column holds only the scroll area";
}

// Ten frames of 150 ms make a 1500 ms loop. At 1499 ms the index is 1499 / 150 = 9, the tenth
// frame with 10 characters; at 1501 ms it has wrapped to the first, with 1 character. The cases
// sit 1 ms either side of a step, so a step taken early or late shows up.
TEST(AsyncPattern, ShowsEachFrameFor150MsInALoop)
{
    ComponentFixture f;
    std::vector<SharedString> shown;
    auto frames = headless::braille_spinner_frames();
    ASSERT_EQ(frames.size(), 10u);
    f.build = [&](Window&, App&) {
        headless::AsyncPattern pattern;
        // Frame k is k characters long, so the glyphs drawn tell the frame.
        for (std::size_t k = 1; k <= 10; ++k)
            pattern.frames.push_back(SharedString(std::string(k, 'x')));
        return std::move(pattern).into_any_element();
    };
    f.count_glyphs();
    struct Case {
        int at_ms;
        std::size_t frame_length;
    };
    int now = 0;
    for (const Case& c : {Case{0, 1}, Case{149, 1}, Case{151, 2}, Case{1499, 10}, Case{1501, 1}}) {
        // The cases give times since the start, while the clock moves by differences: from 151 to
        // 1499 ms it jumps 1348 ms at once. The cases must therefore stay in ascending order.
        f.advance(std::chrono::milliseconds(c.at_ms - now));
        now = c.at_ms;
        f.draw();
        EXPECT_EQ(f.glyph_count(), c.frame_length) << c.at_ms;
    }
}

// The glyph tiles the window shows now, in scene order.
std::vector<std::uint64_t> shown_tiles(ComponentFixture& f)
{
    // Sprites of zero width cover nothing on screen and are left out. The ids are copied, so a
    // list taken earlier can be compared with the scene after later steps.
    std::vector<std::uint64_t> tiles;
    for (const MonochromeSprite& s : f.window().rendered_frame().scene.monochrome_sprites())
        if (s.bounds.size.width.value > 0)
            tiles.push_back(s.tile.tile_id);
    return tiles;
}

// Driven by frame requests at 60 a second for 1.5 s, as a display would ask:
// each 150 ms step switches the glyph in the drawn frame, and no frame is
// built for it.
TEST(AsyncPattern, StepsInTheDrawnFrameWithoutBuildingOne)
{
    ComponentFixture f;
    f.count_glyphs();
    f.build = [&](Window&, App&) {
        headless::AsyncPattern pattern;
        pattern.frames = headless::braille_spinner_frames();
        return std::move(pattern).into_any_element();
    };
    f.draw();
    // The loop below makes no call to draw(), so if this count rises, the animation itself caused
    // a frame to be built.
    const std::uint64_t built = f.window().frame_count();
    std::vector<std::vector<std::uint64_t>> shown{shown_tiles(f)};
    // 90 ticks of 16.667 ms come to 1500.03 ms, which holds ten steps of 150 ms. With the entry
    // recorded before the loop that gives 11 lists, or 10 if the last step has not been shown yet.
    for (int tick = 0; tick < 90; ++tick) {
        // Pending tasks run before the clock moves, so timers they start count from the right
        // instant. They run again afterwards, so work that has come due is done before the frame
        // is requested.
        f.dispatcher.run_until_parked();
        f.dispatcher.advance_clock(std::chrono::microseconds(16'667));
        f.dispatcher.run_until_parked();
        f.test_window->simulate_request_frame();
        // Only changes are recorded; ticks between two steps show the same tiles and add nothing.
        if (shown_tiles(f) != shown.back())
            shown.push_back(shown_tiles(f));
    }
    EXPECT_EQ(f.window().frame_count(), built) << "a step builds no frame";
    EXPECT_GE(shown.size(), 10u) << "one switch per 150 ms step";
    EXPECT_LE(shown.size(), 11u);
    for (const auto& tiles : shown)
        EXPECT_EQ(tiles.size(), 1u) << "one frame of the pattern shows at a time";
}

// A second pattern that appears 70 ms after the first steps at the same
// instants: the window's patterns step on one clock, so their steps cost one
// switch and present each 150 ms, not one per pattern.
TEST(AsyncPattern, PatternsOfAWindowStepTogether)
{
    // The ticks cover 70 to 1570 ms, in which a clock started at 0 steps ten times, at 150 to 1500
    // ms. If the second pattern kept its own clock from 70 ms, its steps at 220, 370 and so on
    // would add about ten more switches and break the upper bound of 11.
    ComponentFixture f;
    f.count_glyphs();
    bool second = false;
    f.build = [&](Window&, App&) {
        // The patterns themselves are built alike; the wrapping elements give each its own id.
        auto pattern = [](const char* id) {
            headless::AsyncPattern p;
            p.frames = headless::braille_spinner_frames();
            return div().id(ElementId(id)).child(std::move(p).into_any_element());
        };
        auto column = div().flex().flex_col().child(pattern("first"));
        if (second)
            std::move(column).child(pattern("second"));
        return std::move(column).into_any_element();
    };
    f.draw();
    f.advance(std::chrono::milliseconds(70));
    second = true;
    f.draw();
    ASSERT_EQ(shown_tiles(f).size(), 2u);
    std::vector<std::uint64_t> last = shown_tiles(f);
    int switches = 0;
    for (int tick = 0; tick < 90; ++tick) {
        f.dispatcher.run_until_parked();
        f.dispatcher.advance_clock(std::chrono::microseconds(16'667));
        f.dispatcher.run_until_parked();
        f.test_window->simulate_request_frame();
        if (shown_tiles(f) != last) {
            ++switches;
            last = shown_tiles(f);
        }
    }
    EXPECT_GE(switches, 9);
    EXPECT_LE(switches, 11) << "both patterns switch at the same 150 ms ticks";
}

} // namespace
} // namespace headless_test

namespace headless_test {
namespace {

// The content has no background and paints no quad, so the single quad expected is the thumb. The
// 1000 px of content in a 100 px box make the area scrollable.
TEST(ScrollArea, ShowsAScrollbarAndKeepsItsFirstHandle)
{
    ComponentFixture f(200, 200);
    ScrollHandle first;
    ScrollHandle second;
    bool use_second = false;
    f.build = [&](Window&, App&) {
        headless::ScrollArea area;
        (void)std::move(area).axis(headless::ScrollAxis::Vertical).scroll_handle(use_second ? second : first);
        Div content;
        content.style().size.width = Length(Pixels(50));
        content.style().size.height = Length(Pixels(1000));
        Div box;
        box.style().size.width = Length(Pixels(100));
        box.style().size.height = Length(Pixels(100));
        return box.child(std::move(area).child(content.into_any_element())).into_any_element();
    };
    f.draw();
    f.draw();
    ASSERT_EQ(f.quads().size(), 1u) << "the vertical thumb";
    EXPECT_FLOAT_EQ(f.quads()[0].bounds.origin.x.value, 88);
    use_second = true;
    f.move(50, 50);
    f.wheel(50, 50, 0, -30);
    f.draw();
    EXPECT_FLOAT_EQ(first.offset().y.value, -30) << "a handle given later is ignored";
    EXPECT_FLOAT_EQ(second.offset().y.value, 0);
}

} // namespace
} // namespace headless_test

namespace headless_test {
namespace {

// A 100 px square area over a 300 x 1000 block whose top-left quarter is red.
struct ScrollAreaBothAxes : ::testing::TestWithParam<headless::ScrollAxis> {};

// The red block is 40 px high, and that height picks its quad out from those of the thumbs. A
// remaining quad counts as a vertical thumb if it is higher than wide, and as a horizontal one
// otherwise.
TEST_P(ScrollAreaBothAxes, ScrollsItsContentOnBothAxesAndShowsTheBarsOfItsAxis)
{
    const headless::ScrollAxis axis = GetParam();
    ComponentFixture f(200, 200);
    f.build = [&](Window&, App&) {
        headless::ScrollArea area;
        (void)std::move(area).axis(axis);
        Div content;
        content.style().size.width = Length(Pixels(300));
        content.style().size.height = Length(Pixels(1000));
        content.child(block(40, Hsla{0, 1, 0.5f, 1}));
        Div box;
        box.style().size.width = Length(Pixels(100));
        box.style().size.height = Length(Pixels(100));
        return box.child(std::move(area).child(content.into_any_element())).into_any_element();
    };
    f.draw();
    f.draw();
    f.move(50, 50);
    // One axis per turn: a turn scrolls along its larger delta.
    f.wheel(50, 50, -20, 0);
    f.wheel(50, 50, 0, -30);
    f.draw();
    const auto red = std::ranges::find_if(f.quads(), [](const Quad& q) { return q.bounds.size.height.value == 40; });
    ASSERT_NE(red, f.quads().end());
    EXPECT_FLOAT_EQ(red->bounds.origin.x.value, -20) << "the content scrolls across whatever the axis";
    EXPECT_FLOAT_EQ(red->bounds.origin.y.value, -30);
    std::size_t vertical_thumbs = 0;
    std::size_t horizontal_thumbs = 0;
    for (const Quad& q : f.quads()) {
        if (q.bounds.size.height.value == 40)
            continue;
        (q.bounds.size.height.value > q.bounds.size.width.value ? vertical_thumbs : horizontal_thumbs) += 1;
    }
    // Each bar is missing only when the area is set to the other axis alone, so Both expects one
    // of each.
    EXPECT_EQ(vertical_thumbs, axis == headless::ScrollAxis::Horizontal ? 0u : 1u);
    EXPECT_EQ(horizontal_thumbs, axis == headless::ScrollAxis::Vertical ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Axes, ScrollAreaBothAxes,
                         ::testing::Values(headless::ScrollAxis::Vertical, headless::ScrollAxis::Horizontal,
                                           headless::ScrollAxis::Both));

// EXPECT_DEATH runs its block in a child process and matches the message against what that process
// prints to stderr. The fixture is created inside the block so that everything leading to the stop
// happens in the child.
TEST(ScrollDeathTest, AScrollContainerWithoutAnIdStops)
{
    EXPECT_DEATH(
        {
            ComponentFixture f(100, 100);
            f.build = [](Window& w, App& a) {
                // The element has an id of its own, but layout is requested with no unique id, and
                // that is what triggers the stop. The return after it just gives the closure its
                // element type.
                headless::Scroll scroll(rizu::ElementId("scroll"), Div(), headless::ScrollAxis::Both, false, {});
                (void)scroll.request_layout(std::nullopt, w, a);
                return div().into_any_element();
            };
            f.draw();
        },
        "unique_element_id should be provided for scroll");
}

} // namespace
} // namespace headless_test
