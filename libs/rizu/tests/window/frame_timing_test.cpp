/*
 * Checks when a window draws, when it presents and when its tooltips appear, using the test
 * dispatcher's clock so that delays are exact and nothing really waits. Frame requests are sent by
 * hand to the fixture's surface, which records presented scenes, completed requests and those that
 * left nothing pending; the window's frame count tells draws apart from presents. The opening
 * frame is drawn but not yet presented, so a test that needs a quiet start sends a request first.
 * The tooltip tests feed mouse events straight to the tooltip functions and follow the state held
 * in a shared cell.
 */
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include <rizu/div.hpp>
#include <rizu/tooltip.hpp>

#include "window_fixture.hpp"

using namespace rizu_test;
using namespace std::chrono_literals;

namespace {

AnyElement small_quad()
{
    return AnyElement::from(QuadElement("q", sized(10, 10)));
}

} // namespace

TEST(FrameTimingTest, RequestsDrawWhenDirtyPresentWhenUnpresentedAndOtherwiseOnlyComplete)
{
    WindowFixture f([](Window&, App&) { return small_quad(); });
    auto& surface = *f.surface;

    // The frame drawn at opening is still unpresented: presented once, not redrawn.
    std::uint64_t frames = f.window().frame_count();
    surface.request();
    EXPECT_EQ(surface.presented.size(), 1u);
    EXPECT_EQ(f.window().frame_count(), frames);
    surface.request();
    EXPECT_EQ(surface.presented.size(), 1u);
    // The second request had nothing to draw or present, yet it is still completed, so the count
    // follows the requests and not the frames.
    EXPECT_EQ(surface.completed, 2);

    f.with_window([](Window& w, App&) { w.refresh(); });
    // The update's flush drew the dirty window; the request presents it.
    surface.request();
    EXPECT_EQ(surface.presented.size(), 2u);

    surface.request({.require_presentation = false, .force_render = true});
    // One frame came from the refresh and one from the forced render, which draws although the
    // window is clean. The forced frame is presented in the same request.
    EXPECT_EQ(f.window().frame_count(), frames + 2);
    EXPECT_EQ(surface.presented.size(), 3u);
}

TEST(FrameTimingTest, SixDirtyingInputsIn100MsKeepTheActiveWindowPresentingForASecond)
{
    WindowFixture f([](Window&, App&) { return small_quad(); });
    auto& surface = *f.surface;
    f.with_window([](Window& w, App& app) { w.set_active(true, app); });
    // Presents the opening frame, so any later present has to come from the input rate.
    surface.request();
    std::size_t presented = surface.presented.size();

    auto inputs = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // The input is recorded on the tracker alone and nothing is dispatched, so the window
            // stays clean and no draw can account for a present.
            f.window().input_rate_tracker().record_input(f.dispatcher.now());
            f.dispatcher.advance_clock(10ms);
        }
    };
    inputs(5);
    surface.request();
    EXPECT_EQ(surface.presented.size(), presented) << "five inputs are not a high rate";

    // The sixth input comes 50 ms after the first, well inside 100 ms. From here each request
    // presents, even with nothing new drawn.
    inputs(1);
    surface.request();
    surface.request();
    EXPECT_EQ(surface.presented.size(), presented + 2);
    // The clock is now more than a second past the last input, so the extra presents have ended.
    f.dispatcher.advance_clock(1s);
    surface.request();
    EXPECT_EQ(surface.presented.size(), presented + 2);
}

TEST(FrameTimingTest, ThrottledSurfacesSkipRequestsWithin16Ms)
{
    WindowFixture f([](Window&, App&) { return small_quad(); });
    auto& surface = *f.surface;
    surface.throttle = 2;
    int before = surface.completed;
    for (int i = 0; i < 4; ++i) {
        surface.request();
        f.dispatcher.advance_clock(8ms);
    }
    // Requests at 0, 8, 16 and 24 ms: those at 8 and 16 ms come too soon after the one at 0.
    EXPECT_EQ(surface.completed - before, 2);

    // What a dropped request asked for is done by the next one that goes through.
    f.dispatcher.advance_clock(20ms);
    // The last accepted request was at 24 ms and this one is at 52 ms, so it goes through. It
    // gives the steps below a known starting point.
    surface.request();
    const std::size_t presented = surface.presented.size();
    const std::uint64_t frames = f.window().frame_count();
    f.dispatcher.advance_clock(8ms);
    surface.request({.require_presentation = true, .force_render = false});
    EXPECT_EQ(surface.presented.size(), presented) << "dropped";
    f.dispatcher.advance_clock(10ms);
    // This plain request comes 18 ms after the last accepted one. It presents a clean window only
    // because the dropped request's demand was carried over.
    surface.request();
    EXPECT_EQ(surface.presented.size(), presented + 1);
    f.dispatcher.advance_clock(8ms);
    surface.request({.require_presentation = false, .force_render = true});
    f.dispatcher.advance_clock(10ms);
    surface.request();
    // The single new frame is the forced render carried over from the drop. The carried
    // presentation before it showed the existing frame again without drawing.
    EXPECT_EQ(f.window().frame_count(), frames + 1);
}

TEST(FrameTimingTest, AnimationFramesDrawAtEveryRequest)
{
    struct Spinner {
        int* renders;
        AnyElement render(Window&, Context<Spinner>&)
        {
            ++*renders;
            return AnyElement::from(HookElement(sized(5, 5), [](Bounds<Pixels>, Window& w, App&) {
                // Asked for anew in each drawn frame, which keeps the animation going: a frame
                // that does not ask ends it.
                w.request_animation_frame();
            }));
        }
    };
    int renders = 0;
    std::optional<Entity<Spinner>> spinner;
    WindowFixture f([&](Window&, App& app) {
        if (!spinner)
            spinner = app.new_entity<Spinner>([&] { return Spinner{&renders}; });
        return AnyView::from(*spinner).into_any_element();
    });
    int before = renders;
    f.surface->request();
    f.surface->request();
    f.surface->request();
    // One render for each request, the first included, although that one also had the opening
    // frame to show.
    EXPECT_EQ(renders - before, 3);
}

// A keystroke's update lays the window out at once; the next request shows
// that frame rather than laying out again for an animation first.
TEST(FrameTimingTest, AFrameDrawnBetweenRequestsShowsAtTheNextRequestBeforeAnimationsDrawAgain)
{
    struct Animated {
        // Read at render time, so the quad's width in a presented scene tells which frame it was
        // drawn in.
        float* width;
        AnyElement render(Window&, Context<Animated>&)
        {
            return div()
                .child(AnyElement::from(HookElement(sized(5, 5), [](Bounds<Pixels>, Window& w, App&) {
                    w.request_animation_frame();
                })))
                .child(AnyElement::from(QuadElement("typed", sized(*width, 7))))
                .into_any_element();
        }
    };
    float width = 10;
    std::optional<Entity<Animated>> view;
    WindowFixture f([&](Window&, App& app) {
        if (!view)
            view = app.new_entity<Animated>([&] { return Animated{&width}; });
        return AnyView::from(*view).into_any_element();
    });
    auto& surface = *f.surface;
    surface.request();
    surface.request();

    width = 20;
    // The notification makes the update draw at its end, while the width is still 20.
    f.with_window([&](Window&, App& app) { app.notify(view->entity_id()); });
    const std::uint64_t drawn = f.window().frame_count();
    // Changed after that draw, so only a frame laid out later can be 30 wide.
    width = 30;
    surface.request();
    EXPECT_EQ(f.window().frame_count(), drawn + 1) << "the animation's frame was drawn after the request";
    ASSERT_FALSE(surface.presented.empty());
    ASSERT_FALSE(surface.presented.back().empty());
    const float scale = f.window().scale_factor();
    // Scene sizes are in scaled pixels, so the logical width has to be multiplied by the window's
    // scale factor.
    EXPECT_FLOAT_EQ(surface.presented.back().back().bounds.size.width.value, 20.f * scale)
        << "the frame drawn at the change is the one shown";
    surface.request();
    EXPECT_FLOAT_EQ(surface.presented.back().back().bounds.size.width.value, 30.f * scale)
        << "the animation's frame follows at the next request";
    EXPECT_EQ(surface.left_nothing_pending, 0) << "the animation keeps asking";
}

// The platform's pacer sleeps after a request that left nothing pending; an
// animation or a change made meanwhile keeps it awake.
TEST(FrameTimingTest, ARequestSaysWhetherItLeftAnythingPending)
{
    // The hook copies this pointer, not the flag's value, so switching the flag off affects the
    // next frame drawn without a new view.
    struct Animated {
        bool* animating;
        AnyElement render(Window&, Context<Animated>&)
        {
            return AnyElement::from(HookElement(sized(5, 5), [on = animating](Bounds<Pixels>, Window& w, App&) {
                if (*on)
                    w.request_animation_frame();
            }));
        }
    };
    bool animating = false;
    std::optional<Entity<Animated>> view;
    WindowFixture f([&](Window&, App& app) {
        if (!view)
            view = app.new_entity<Animated>([&] { return Animated{&animating}; });
        return AnyView::from(*view).into_any_element();
    });
    auto& surface = *f.surface;
    surface.request();
    EXPECT_EQ(surface.left_nothing_pending, 1) << "the opening frame presented";
    surface.request();
    EXPECT_EQ(surface.left_nothing_pending, 2) << "nothing to do";

    animating = true;
    // This draws a frame that asks for another. Each of the two requests below shows one frame and
    // draws the next, so neither leaves the surface idle.
    f.with_window([](Window& w, App&) { w.refresh(); });
    surface.request();
    surface.request();
    EXPECT_EQ(surface.left_nothing_pending, 2) << "an animation asked for the next frame";

    animating = false;
    // The frame shown here was drawn while the flag was on, so the step it asked for is still
    // owed. That step is drawn with the flag off and asks for nothing more, but it has yet to be
    // presented.
    surface.request();
    EXPECT_EQ(surface.left_nothing_pending, 2) << "the step asked for by the frame it showed is drawn after it";
    surface.request();
    EXPECT_EQ(surface.left_nothing_pending, 3) << "the animation's last frame";
}

TEST(FrameTimingTest, ProfilingPrintsTheDurationOfEachDrawnFrame)
{
    // In this style the child process starts the test binary afresh and runs up to the statement,
    // instead of carrying on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set inside the statement, so it changes only the child's environment. The
    // pattern is matched against the child's stderr.
    EXPECT_EXIT(
        {
            setenv("VOVUD_PROFILE", "1", 1);
            WindowFixture f([](Window&, App&) { return small_quad(); });
            f.surface->request({.require_presentation = false, .force_render = true});
            std::exit(0);
        },
        testing::ExitedWithCode(0), "frame duration: [0-9.]+(ns|µs|ms|s)\n");
    // Drawn when the update's effects flush, before any frame request.
    EXPECT_EXIT(
        {
            setenv("VOVUD_PROFILE", "1", 1);
            WindowFixture f([](Window&, App&) { return small_quad(); });
            f.with_window([](Window& window, App&) { window.refresh(); });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "frame duration: [0-9.]+(ns|µs|ms|s)\n");
    // None of these near matches may switch profiling on. The pattern is anchored at both ends, so
    // a single frame line beside "done" would fail the test.
    for (const char* value : {"true", "01", "1 "}) {
        EXPECT_EXIT(
            {
                setenv("VOVUD_PROFILE", value, 1);
                WindowFixture f([](Window&, App&) { return small_quad(); });
                f.surface->request({.require_presentation = false, .force_render = true});
                std::fputs("done", stderr);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "^done$");
    }
    setenv("RIZU_TEST_EMPTY_SWITCH", "", 1);
    EXPECT_TRUE(debug_switch_on("RIZU_TEST_EMPTY_SWITCH"));
    unsetenv("RIZU_TEST_EMPTY_SWITCH");
    EXPECT_FALSE(debug_switch_on("RIZU_TEST_EMPTY_SWITCH"));
}

TEST(TooltipTest, ShowsAfterTheDelayUnlessThePointerLeavesFirst)
{
    auto hovered = std::make_shared<bool>(true);
    auto cell = std::make_shared<ActiveTooltipState>();
    struct Tip {
        AnyElement render(Window&, Context<Tip>&) { return AnyElement::from(BoxElement(sized(100, 20))); }
    };
    // The first function makes the view and says whether the pointer may rest on the tooltip, here
    // false. The other two both answer from the shared flag, so the test fakes hovering without
    // real hit testing.
    TooltipSource source{
        std::make_shared<std::move_only_function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>>(
            [](Window&, App& app) -> std::optional<std::pair<AnyView, bool>> {
                return std::pair(AnyView::from(app.new_entity<Tip>([] { return Tip{}; })), false);
            }),
        std::make_shared<std::move_only_function<bool(const Window&)>>([hovered](const Window&) { return *hovered; }),
        std::make_shared<std::move_only_function<bool(const Window&)>>([hovered](const Window&) { return *hovered; }),
    };
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(50, 50), [&](Bounds<Pixels>, Window& w, App&) {
            request_tooltip(cell, w);
        }));
    });
    auto move = [&] {
        // Handles the move directly in the bubble phase, then lets ready tasks finish so that the
        // state can be read.
        f.with_window([&](Window& w, App& app) { tooltip_mouse_move(cell, source, DispatchPhase::Bubble, w, app); });
        f.dispatcher.run_until_parked();
    };
    // The index names the state: 0 is no tooltip, 1 waiting to show, 2 shown and 3 waiting to
    // hide.
    auto state = [&] { return cell->value.index(); };

    f.with_window([](Window& w, App&) { w.set_mouse_position({Pixels(790), Pixels(10)}); });
    move();
    EXPECT_EQ(state(), 1u);
    f.dispatcher.advance_clock(300ms);
    *hovered = false;
    move();
    EXPECT_EQ(state(), 0u);
    std::uint64_t frames = f.window().frame_count();
    // The pointer left after 300 ms of the 500 ms delay. Another 500 ms goes well past the time at
    // which the show would have fired.
    f.dispatcher.advance_clock(500ms);
    f.dispatcher.run_until_parked();
    EXPECT_EQ(state(), 0u);
    EXPECT_EQ(f.window().frame_count(), frames) << "a cancelled show does not redraw";

    *hovered = true;
    move();
    // 499 ms and then 1 ms pin the delay to exactly 500 ms.
    f.dispatcher.advance_clock(499ms);
    f.dispatcher.run_until_parked();
    EXPECT_EQ(state(), 1u);
    f.dispatcher.advance_clock(1ms);
    f.dispatcher.run_until_parked();
    EXPECT_EQ(state(), 2u);
    // The show refreshed the window; its redraw placed the tooltip left of the pointer.
    auto bounds = f.window().tooltip_bounds();
    ASSERT_TRUE(bounds);
    // The pointer is at (790, 10), and to its right the tooltip would end at 891. Flipped, it
    // starts at 790 - 1 - 100 = 689, with y at 10 + 1 = 11.
    EXPECT_EQ(bounds->bounds, rect(689, 11, 100, 20));

    // A press outside the tooltip closes a non-hoverable tooltip; it stays
    // away (pending without a task) until the pointer leaves the element.
    f.with_window([&](Window& w, App&) { tooltip_mouse_down_or_scroll(cell, std::nullopt, w); });
    EXPECT_EQ(state(), 1u);
    // Twice the delay passes with the pointer still on the element, and the closed tooltip does
    // not come back.
    f.dispatcher.advance_clock(1000ms);
    f.dispatcher.run_until_parked();
    EXPECT_EQ(state(), 1u);
    *hovered = false;
    move();
    EXPECT_EQ(state(), 0u);
}

TEST(TooltipTest, HoverableTooltipStaysOpenWhileThePointerIsOnItAndHidesLater)
{
    auto hovered = std::make_shared<bool>(true);
    auto cell = std::make_shared<ActiveTooltipState>();
    struct Tip {
        AnyElement render(Window&, Context<Tip>&) { return AnyElement::from(BoxElement(sized(100, 20))); }
    };
    auto is_hovered =
        std::make_shared<std::move_only_function<bool(const Window&)>>([hovered](const Window&) { return *hovered; });
    TooltipSource source{
        std::make_shared<std::move_only_function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>>(
            [](Window&, App& app) -> std::optional<std::pair<AnyView, bool>> {
                // True makes the tooltip hoverable: it may stay open while the pointer is on it,
                // and it hides after a delay instead of at once.
                return std::pair(AnyView::from(app.new_entity<Tip>([] { return Tip{}; })), true);
            }),
        is_hovered, is_hovered};
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(50, 50), [&](Bounds<Pixels>, Window& w, App&) {
            request_tooltip(cell, w);
        }));
    });
    auto state = [&] { return cell->value.index(); };
    auto move_to = [&](float x, float y) {
        f.with_window([&](Window& w, App& app) {
            // The pointer has to be placed first, since the move handler compares it with the
            // tooltip's bounds. The refresh then redraws the window in the new state.
            w.set_mouse_position({Pixels(x), Pixels(y)});
            tooltip_mouse_move(cell, source, DispatchPhase::Bubble, w, app);
            w.refresh();
        });
        f.dispatcher.run_until_parked();
    };

    move_to(10, 10);
    f.dispatcher.advance_clock(500ms);
    f.dispatcher.run_until_parked();
    ASSERT_EQ(state(), 2u);
    // The tooltip covers x from 11 to 111 and y from 11 to 31, so the point (50, 20) used below
    // lies on it and (300, 300) lies off it.
    ASSERT_EQ(f.window().tooltip_bounds()->bounds, rect(11, 11, 100, 20));

    // Off the element but onto the tooltip: still shown, and a press there keeps it.
    *hovered = false;
    move_to(50, 20);
    EXPECT_EQ(state(), 2u);
    f.with_window([&](Window& w, App&) {
        // Passing the tooltip's own id marks the press as being on it. An empty id stands for a
        // press elsewhere.
        tooltip_mouse_down_or_scroll(cell, f.window().tooltip_bounds()->id, w);
    });
    EXPECT_EQ(state(), 2u);

    // Off both: pending hide; back within 500 ms: shown again.
    move_to(300, 300);
    EXPECT_EQ(state(), 3u);
    f.dispatcher.advance_clock(300ms);
    move_to(50, 20);
    EXPECT_EQ(state(), 2u);
    // 800 ms after the pointer first left, the hide that was due at 500 ms would have fired had
    // the return not cancelled it.
    f.dispatcher.advance_clock(500ms);
    f.dispatcher.run_until_parked();
    EXPECT_EQ(state(), 2u) << "the cancelled hide did not fire";

    move_to(300, 300);
    // This time nothing brings the pointer back, so the hide runs its full 500 ms and clears the
    // state.
    f.dispatcher.advance_clock(500ms);
    f.dispatcher.run_until_parked();
    EXPECT_EQ(state(), 0u);
}
