/*
 * Checks toasts by what a simulated 800 × 600 window draws and by how it answers clicks. The
 * toaster tests share one fixture: push() gives the toaster a toast with its own fill hue,
 * advance() runs the simulated clock so that entry and exit motion plays out, and shown() looks
 * for that hue among the quads of the last frame. What is drawn and what the toaster still holds
 * can differ, so some tests ask listed() as well. The last tests need no toaster and check the
 * keep-clear marker, the easing curve and the tooltip's style.
 */
#include <gtest/gtest.h>

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/components/toaster/toaster.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "ui_fixture.hpp"

namespace headless_toaster_test {
namespace {

using namespace headless_ui_test;

// A kit toast: a 200 × 30 box whose hue tells which toast it is, with a
// 20 × 20 close button.
struct KitToast {
    // The same state that `inner` was created with, so what render() writes here reaches the inner
    // toast.
    headless::SharedToastState state;
    Entity<headless::Toast> inner;
    const headless::SharedToastState& toast_state() const { return state; }
    AnyElement render(Window&, Context<KitToast>&)
    {
        // Set before the inner view is handed out, so the button is in place when that view draws.
        state->close_icon = std::make_shared<std::function<AnyElement(Window&, App&)>>([](Window&, App&) {
            return div().w(Pixels(20)).h(Pixels(20)).bg(Hsla{0, 0, 0.2f, 1}).into_any_element();
        });
        return AnyView::from(inner).into_any_element();
    }
};

// Counting from i + 1 keeps hue 0 for the close button: toast 0 gets 0.05, toast 6 gets 0.35.
Hsla hue_of(int i) { return Hsla{0.05f * float(i + 1), 1, 0.5f, 1}; }

struct ToasterFixture : UiFixture {
    // Optional because the entity can only be made once the base class has its app; as a derived
    // member it is also released before that app.
    std::optional<Entity<headless::Toaster<KitToast>>> toaster;
    int below_clicks = 0;

    ToasterFixture()
    {
        toaster = app->update([](App& cx) {
            return cx.new_entity<headless::Toaster<KitToast>>(
                [&] { return headless::Toaster<KitToast>(cx, headless::ToasterPosition::TopRight); });
        });
        // The toaster is a child of the clickable full-size div, so a click that a toast lets
        // through is counted in `below_clicks`.
        build = [this](Window&, App&) {
            Div under = div().size_full();
            std::move(under).on_click([this](const ClickEvent&, Window&, App&) { ++below_clicks; });
            return std::move(under).id(ElementId("under")).child(AnyView::from(*toaster)).into_any_element();
        };
        // Parks the pointer at the lower left, away from the stack at the top right.
        move(10, 500);
        draw();
    }
    // Without a timeout the toast gets none. The closing draw puts the toast in the frame, but the
    // clock has not moved, so positions at rest need an advance() first.
    void push(int i, std::optional<Duration> timeout = std::nullopt)
    {
        app->update([&](App& cx) {
            auto state = headless::ToastState::create(ElementId(SharedString("toast"), std::uint64_t(i)), cx);
            state->timeout = timeout;
            // Captures `i` by value because the style function is kept in the state and runs in
            // later draws, after push() has returned.
            state->style = std::vector<StyleFn>{[i](StyleRefinement s) {
                s.size.width = Length(Pixels(200));
                s.size.height = Length(Pixels(30));
                s.background = Background(hue_of(i));
                return s;
            }};
            auto inner = headless::Toast::create(state, cx);
            auto kit = cx.new_entity<KitToast>([&] { return KitToast{state, inner}; });
            toaster->update(cx, [&](headless::Toaster<KitToast>& t, Context<headless::Toaster<KitToast>>& c) {
                t.add(kit, c);
            });
        });
        draw();
    }
    // The exact float comparison works because both sides come from hue_of(). Alpha is left out,
    // so a toast that is fading is still found. Scene numbers are taken as pixels unchanged, which
    // holds at a scale factor of 1.
    std::optional<Bounds<Pixels>> shown(int i)
    {
        const Hsla h = hue_of(i);
        for (const auto& q : window().rendered_frame().scene.quads())
            if (q.fill.color.h == h.h && q.fill.color.s == h.s && q.fill.color.l == h.l)
                return Bounds<Pixels>{{Pixels(q.bounds.origin.x.value), Pixels(q.bounds.origin.y.value)},
                                      {Pixels(q.bounds.size.width.value), Pixels(q.bounds.size.height.value)}};
        return std::nullopt;
    }
    // Counts what the toaster holds, including a toast still playing its exit.
    std::size_t listed() { return app->read(app->read(*toaster).toasts()).toasts.size(); }
};

TEST(Toaster, SevenPushesShowTheFiveNewestStackedTopRight)
{
    ToasterFixture f;
    for (int i = 0; i < 7; ++i)
        f.push(i);
    // Lets the entry motion finish, so the origins below are those at rest.
    f.advance(200ms);
    EXPECT_FALSE(f.shown(0));
    EXPECT_FALSE(f.shown(1));
    for (int i = 2; i < 7; ++i)
        ASSERT_TRUE(f.shown(i)) << i;
    // Against the right edge, 8 px in; the oldest shown on top, 0.75 rem apart.
    EXPECT_EQ(f.shown(2)->origin, (Point<Pixels>{Pixels(800 - 8 - 200), Pixels(8)}));
    // One toast height and one gap below the first: 0.75 rem is 12 px at 16 px per rem, which
    // gives 50.
    EXPECT_EQ(f.shown(3)->origin.y, Pixels(8 + 30 + 12));
}

// A window with a title bar keeps the stack below it.
TEST(Toaster, TopInsetKeepsTheStackBelowIt)
{
    ToasterFixture f;
    f.app->update([&](App& cx) {
        f.toaster->update(cx, [](headless::Toaster<KitToast>& t, Context<headless::Toaster<KitToast>>&) {
            t.set_top_inset(48);
        });
    });
    f.push(0);
    f.advance(200ms);
    ASSERT_TRUE(f.shown(0));
    EXPECT_EQ(f.shown(0)->origin, (Point<Pixels>{Pixels(800 - 8 - 200), Pixels(48 + 8)}));
}

TEST(Toaster, TimedToastLeavesAfterItsTimeoutAndExit)
{
    ToasterFixture f;
    f.push(0, 3000ms);
    f.advance(2990ms);
    ASSERT_TRUE(f.shown(0));
    const Pixels x = f.shown(0)->origin.x;
    // Now at 3070 ms, 70 ms past the timeout: the exit is under way, so the toast is both drawn
    // and listed. At 3170 ms it is neither.
    f.advance(80ms);
    ASSERT_TRUE(f.shown(0));
    EXPECT_GT(f.shown(0)->origin.x, x) << "slides right while fading";
    EXPECT_EQ(f.listed(), 1u);
    f.advance(100ms);
    EXPECT_EQ(f.listed(), 0u);
    EXPECT_FALSE(f.shown(0));
}

TEST(Toaster, CloseClickEndsTheToastAndDoesNotReachBelow)
{
    ToasterFixture f;
    f.push(0);
    f.advance(200ms);
    auto box = f.shown(0);
    ASSERT_TRUE(box);
    // The close button is the toast's last child, at its right end.
    f.click(box->right().value - 10, box->origin.y.value + 15);
    f.advance(200ms);
    EXPECT_EQ(f.listed(), 0u);
    EXPECT_EQ(f.below_clicks, 0);
    // Shows that the div below does hear clicks, so the zero above means something.
    f.click(10, 500);
    EXPECT_EQ(f.below_clicks, 1);
}

// A click on a toast's body stays with the toast: whatever lies under it
// (a link of a message) hears nothing.
TEST(Toaster, AClickOnAToastsBodyDoesNotReachBelow)
{
    ToasterFixture f;
    f.push(0);
    f.advance(200ms);
    auto box = f.shown(0);
    ASSERT_TRUE(box);
    f.click(box->origin.x.value + 20, box->origin.y.value + 15);
    EXPECT_EQ(f.below_clicks, 0);
    EXPECT_EQ(f.listed(), 1u) << "only the close button closes it";
}

// The stack keeps clear of the rectangle it is given: above it when it lies
// low (a composer under the messages), beside it when it fills the height (a
// composer panel at the right), with only as many toasts as fit; the others
// wait and the newest show.
TEST(Toaster, TheStackKeepsClearOfItsRectangleAndShowsWhatFits)
{
    ToasterFixture f;
    f.app->update([&](App& cx) {
        f.toaster->update(cx, [](headless::Toaster<KitToast>& t, Context<headless::Toaster<KitToast>>&) {
            t.set_max_shown(3);
        });
    });
    // Shared with the toaster: bounds written through it take effect at the next draw.
    const auto clear = f.app->read(*f.toaster).keep_clear();
    for (int i = 0; i < 5; ++i)
        f.push(i);
    f.advance(200ms);
    EXPECT_FALSE(f.shown(1)) << "at most three";
    for (int i = 2; i < 5; ++i)
        ASSERT_TRUE(f.shown(i)) << i;

    struct Case {
        const char* name;
        Bounds<Pixels> rect;
        std::vector<int> shown;
        float right;
    };
    // In the low case two toasts end at 8 + 30 + 12 + 30 = 80, while a third would end at 122,
    // past the rectangle's top at 100. In the tall case the right edge moves to 8 px left of x =
    // 400.
    const Case cases[] = {
        // 600 px high: room above 100 px for two toasts.
        {"low", {{Pixels(100), Pixels(100)}, {Pixels(700), Pixels(400)}}, {3, 4}, 800 - 8},
        {"tall, right", {{Pixels(400), Pixels(0)}, {Pixels(400), Pixels(600)}}, {2, 3, 4}, 400 - 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear->bounds = c.rect;
        f.draw();
        for (int i = 0; i < 5; ++i) {
            const bool expected = std::ranges::find(c.shown, i) != c.shown.end();
            // Asserted before the dereference below, since shown() is empty for a toast that
            // waits.
            ASSERT_EQ(f.shown(i).has_value(), expected) << i;
            if (!expected)
                continue;
            const auto box = *f.shown(i);
            EXPECT_FALSE(box.intersects(c.rect)) << i;
            EXPECT_EQ(box.right(), Pixels(c.right)) << i;
        }
    }
    // The newest of the two shown is the lower.
    clear->bounds = cases[0].rect;
    f.draw();
    EXPECT_LT(f.shown(3)->origin.y, f.shown(4)->origin.y);
}

// The marker records the box it fills.
TEST(Toaster, TheMarkerRecordsTheBoxItFills)
{
    UiFixture f;
    auto clear = std::make_shared<headless::ToastKeepClear>();
    f.build = [&](Window&, App&) {
        return div()
            .size_full()
            .child(div()
                       .relative()
                       .ml(Length(Pixels(30)))
                       .mt(Length(Pixels(40)))
                       .w(Pixels(200))
                       .h(Pixels(50))
                       .child(headless::toast_keep_clear_marker(clear)))
            .into_any_element();
    };
    f.draw();
    ASSERT_TRUE(clear->bounds);
    // The origin is in window coordinates: the margins of 30 and 40 show up in it.
    EXPECT_EQ(*clear->bounds, (Bounds<Pixels>{{Pixels(30), Pixels(40)}, {Pixels(200), Pixels(50)}}));
}

TEST(Toast, EasingFollowsTheCurve)
{
    EXPECT_FLOAT_EQ(headless::toast_easing(0.5f), 0.5f);
    // The three points fit 3t² − 2t³: at 0.25 that is 0.1875 − 0.03125.
    EXPECT_FLOAT_EQ(headless::toast_easing(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(headless::toast_easing(1), 1);
}

TEST(Tooltip, TextTooltipsAreIndependentAndKeepOneLine)
{
    UiFixture f;
    auto [a, b] = f.app->update([](App& cx) {
        return std::pair(headless::Tooltip::text("Close", cx), headless::Tooltip::text("Close", cx));
    });
    // Equal text must still give two separate entities.
    EXPECT_NE(a.entity_id(), b.entity_id());
    Div box = headless::tooltip_base_style(div());
    EXPECT_EQ(box.style().text.white_space, WhiteSpace::Nowrap);
    EXPECT_EQ(box.style().margin.left, Length(rems(0.75f)));
    ASSERT_TRUE(box.style().box_shadow);
    EXPECT_EQ(box.style().box_shadow->size(), 2u);
}

} // namespace
} // namespace headless_toaster_test
