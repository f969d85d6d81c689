/*
 * Tests animated values on a clock the tests move by hand, first as bare values and then through
 * elements drawn in a window. A MotionValue gets a target and is then stepped with explicit
 * instants until it reports completion. The Motion and Animator tests rebuild their element when a
 * frame is drawn, under an unchanged id, so progress must survive from one frame to the next. They
 * advance the fixture's clock between draws and read the result from the painted quads or from a
 * log of callbacks.
 */
#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/components/animator/animator.hpp"
#include "headless/components/motion/motion.hpp"

namespace headless_test {
namespace {

using headless::MotionAnimation;
using headless::MotionValue;

TEST(MotionValue, SpringSettlesExactlyOnTheTarget)
{
    MotionValue v = MotionValue::at_rest(0, MotionAnimation::spring(100, 10, 1, 0.01f, 0.01f));
    v.set_target(100);
    EXPECT_FALSE(v.completed);
    // A default instant is enough, since the test supplies the passing time itself and reads no
    // real clock.
    Instant now{};
    int steps = 0;
    // The cap turns a spring that never settles into a failed assertion instead of an endless
    // loop.
    while (!v.completed && steps < 10000) {
        now += std::chrono::milliseconds(16);
        v.step(now);
        ++steps;
    }
    ASSERT_TRUE(v.completed);
    // The comparison is exact on purpose: on completion the value is set to the target and does
    // not stay merely close to it.
    EXPECT_EQ(v.current, 100);
    EXPECT_EQ(v.from, 100);
    // More than ten steps, over 160 ms, shows that the value travelled and did not jump.
    EXPECT_GT(steps, 10);
}

// A slow machine or a busy window draws frames far apart; the spring must not
// gain energy from a long step (it then flew off to infinity and never
// settled).
TEST(MotionValue, SpringStaysNearItsPathAcrossLongFrameGaps)
{
    for (const int gap_ms : {120, 200, 500, 3000}) {
        MotionValue v = MotionValue::at_rest(0, MotionAnimation::spring(100, 10, 1, 0.01f, 0.01f));
        v.set_target(100);
        Instant now{};
        // set_target is given no time, so this step hands the value its first instant before the
        // long gaps begin.
        v.step(now);
        // Both extremes start at the resting value 0 and widen with the path, so a swing in the
        // middle is caught even when the value settles correctly later.
        float lowest = 0, highest = 0;
        for (int frame = 0; frame < 200 && !v.completed; ++frame) {
            now += std::chrono::milliseconds(gap_ms);
            v.step(now);
            lowest = std::min(lowest, v.current);
            highest = std::max(highest, v.current);
        }
        EXPECT_TRUE(v.completed) << "gap " << gap_ms << " ms";
        EXPECT_EQ(v.current, 100) << "gap " << gap_ms << " ms";
        // An under-damped spring overshoots a little, never by a multiple.
        EXPECT_GE(lowest, 0) << "gap " << gap_ms << " ms";
        // Allows an overshoot of 30 beyond the target of 100.
        EXPECT_LE(highest, 130) << "gap " << gap_ms << " ms";
    }
}

TEST(MotionValue, TweenCompletesAfterItsDurationAndAnEqualTargetKeepsTheClock)
{
    MotionValue v = MotionValue::at_rest(0, MotionAnimation::tween(std::chrono::milliseconds(200)));
    v.set_target(10);
    const Instant t0{};
    v.step(t0);
    v.step(t0 + std::chrono::milliseconds(100));
    // 100 of 200 ms have passed, so the value is halfway from 0 to 10.
    EXPECT_FLOAT_EQ(v.current, 5);
    // Setting the same target in the middle of the run must change nothing; a restarted clock
    // would have completion come 200 ms after this point.
    v.set_target(10);
    v.step(t0 + std::chrono::milliseconds(200));
    EXPECT_FALSE(v.completed) << "not past 200 ms yet: the clock did not restart";
    // Completion needs more than the duration: exactly 200 ms is still running, 201 ms is done.
    v.step(t0 + std::chrono::milliseconds(201));
    EXPECT_TRUE(v.completed);

    MotionValue still = MotionValue::at_rest(3, MotionAnimation{});
    // No step follows, so set_target itself has to move the value and mark it completed.
    still.set_target(7);
    EXPECT_TRUE(still.completed) << "a value without an animation settles at once";
    EXPECT_EQ(still.current, 7);
}

TEST(Motion, AMovedChildSpringsFromItsOldPlaceAndThenStopsAskingForFrames)
{
    ComponentFixture f;
    float left = 0;
    float width = 40;
    f.build = [&](Window&, App&) {
        // A new Motion is made when a frame is built; the constant id is what lets it find the
        // position it had before.
        headless::Motion motion(ElementId("m"));
        Div child;
        child.style().size.width = Length(Pixels(width));
        child.style().size.height = Length(Pixels(20));
        child.style().background = Background(Hsla{0, 0, 0, 1});
        motion.child = std::move(child);
        motion.animation = MotionAnimation::spring(100, 10, 1, 0.01f, 0.01f);
        Div root;
        // The padding moves the child's place in the layout without touching the child, which is
        // the change Motion has to smooth out.
        root.style().padding.left = DefiniteLength(Pixels(left));
        return std::move(root).child(std::move(motion)).into_any_element();
    };
    f.draw();
    f.draw();
    // Adds the quad's translation to its laid-out x, because only the sum tells where the child
    // appears. The quad is fetched anew on a call, since a draw replaces the frame's quads.
    auto drawn_x = [&] {
        const Quad& q = f.quads().back();
        return q.transformation.translation[0] + q.bounds.origin.x.value;
    };
    EXPECT_FLOAT_EQ(drawn_x(), 0) << "nothing moves on the first appearance";
    left = 100;
    f.draw();
    f.draw();
    // The layout already places the child at 100, so the translation must start near -100; the
    // tolerance of 2 leaves room for a spring that has begun to move.
    EXPECT_NEAR(drawn_x(), 0, 2) << "first drawn at the old place";
    // 200 frames of 16 ms give the spring 3.2 s to settle.
    for (int i = 0; i < 200; ++i) {
        f.advance(std::chrono::milliseconds(16));
        f.draw();
    }
    EXPECT_NEAR(drawn_x(), 100, 0.01) << "and glides to the new one";
    const std::uint64_t frames = f.window().frame_count();
    f.advance(std::chrono::milliseconds(16));
    // Runs the work that is due; a frame the motion had asked for would be drawn here and raise
    // the count.
    f.dispatcher.run_until_parked();
    EXPECT_EQ(f.window().frame_count(), frames) << "a settled motion asks for no more frames";

    // A child without width has no expected position; the frame only has to complete.
    width = 0;
    f.draw();
}

enum class Phase { Enter, Hold, Leave };

TEST(Animator, StepsThroughScenesWithEasedProgressAndCompletion)
{
    ComponentFixture f;
    std::vector<std::string> log;
    f.build = [&](Window&, App&) {
        headless::Animator<Phase> animator(ElementId("a"));
        animator.child = Div();
        animator.initial_step = Phase::Enter;
        animator.advance = true;
        headless::AnimatorScene<Div> enter;
        enter.duration = std::chrono::milliseconds(500);
        enter.on_animate = std::make_shared<const std::function<void(Div&, float, Window&, App&)>>(
            [&](Div&, float p, Window&, App&) { log.push_back(fmt::format("enter {:.2f}", p)); });
        enter.on_complete = std::make_shared<const std::function<void(Div&, Window&, App&)>>(
            [&](Div&, Window&, App&) { log.push_back("enter done"); });
        // Hold is given no duration and no on_animate, so all it adds to the log is its
        // completion.
        headless::AnimatorScene<Div> hold;
        hold.on_complete = std::make_shared<const std::function<void(Div&, Window&, App&)>>(
            [&](Div&, Window&, App&) { log.push_back("hold done"); });
        // Enter leads to Hold, and an empty answer after Hold means that there is no next step, so
        // the animator stays there.
        animator.next_step = std::make_shared<const std::function<std::optional<Phase>(Phase, App&)>>(
            [](Phase p, App&) -> std::optional<Phase> {
                if (p == Phase::Enter)
                    return Phase::Hold;
                return std::nullopt;
            });
        return std::move(animator).scene(Phase::Enter, enter).scene(Phase::Hold, hold).into_any_element();
    };
    f.draw();
    f.advance(std::chrono::milliseconds(250));
    f.draw();
    f.advance(std::chrono::milliseconds(260));
    f.draw();
    f.draw();
    f.draw();
    // Progress is elapsed time over 500 ms: 0, then 250 / 500 = 0.50, then 510 ms held at 1.00,
    // with the completion after the last progress call. Hold then reports its completion twice,
    // because it remains the current step over the further draws.
    EXPECT_EQ(log, (std::vector<std::string>{"enter 0.00", "enter 0.50", "enter 1.00", "enter done", "hold done",
                                             "hold done"}));
}

} // namespace
} // namespace headless_test
