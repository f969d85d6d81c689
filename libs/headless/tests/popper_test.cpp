/*
 * Drives popups, dialogs, drawers, selects and menus through a simulated window and checks what
 * was painted, how many overlays are up and which handle has focus. A fixture draws a trigger
 * wrapped in a root; a press or key makes the root call a content builder, and the test then sends
 * input, draws or advances the clock. Painted boxes are found again by their fill colour, so each
 * element a test looks up needs a colour of its own. Input acts on what was last drawn, so a draw
 * comes before the first press and usually before the result is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/interactivity/interactive_element.hpp>

#include "headless/actions.hpp"
#include "headless/components/dialog/dialog_content.hpp"
#include "headless/components/drawer/drawer_content.hpp"
#include "headless/components/menu/menu_content.hpp"
#include "headless/components/select/select_content.hpp"
#include "headless/components/popper/anchored_overlay.hpp"
#include "headless/components/popper/popper_backdrop.hpp"
#include "headless/components/popper/popper_root.hpp"
#include "headless/components/text_input/text_input.hpp"
#include "ui_fixture.hpp"

namespace headless_popper_test {
namespace {

using namespace headless_ui_test;
using headless::Corner;

// The hues tell the boxes apart in the painted scene. All three have full saturation, which also
// keeps them apart from the rows of the long lists, painted at 0.8.
const Hsla trigger_color{0.6f, 1, 0.5f, 1};
const Hsla content_color{0.2f, 1, 0.5f, 1};
const Hsla other_color{0.9f, 1, 0.5f, 1};

// A box of fixed size whose one fill makes it findable by quad_of and alpha_of.
Div colored(float w, float h, Hsla color)
{
    // The style is written in place on a named Div, so callers can go on changing the returned box
    // before they move it into a parent.
    Div d;
    d.style().size.width = Length(Pixels(w));
    d.style().size.height = Length(Pixels(h));
    d.style().background = Background(color);
    return d;
}

// The painted quad of one colour, or none.
std::optional<Bounds<Pixels>> quad_of(UiFixture& f, Hsla color)
{
    // Hue, saturation and lightness are compared but alpha is not, so a box that is fading out is
    // still found. The first match in the scene's order wins, so two boxes of one colour would
    // hide each other.
    for (const auto& q : f.window().rendered_frame().scene.quads())
        if (q.fill.color.h == color.h && q.fill.color.s == color.s && q.fill.color.l == color.l)
            return Bounds<Pixels>{{Pixels(q.bounds.origin.x.value), Pixels(q.bounds.origin.y.value)},
                                  {Pixels(q.bounds.size.width.value), Pixels(q.bounds.size.height.value)}};
    return std::nullopt;
}

// The fill alpha of the first quad with this colour, matched as quad_of matches it; none when no
// such quad was painted, so a caller that dereferences the result must know the box is still
// there.
std::optional<float> alpha_of(UiFixture& f, Hsla color)
{
    for (const auto& q : f.window().rendered_frame().scene.quads())
        if (q.fill.color.h == color.h && q.fill.color.s == color.s && q.fill.color.l == color.l)
            return q.fill.color.a;
    return std::nullopt;
}

// A 50 × 30 popup placed by the shared anchor; a dismiss closes it at once.
struct Popup {
    // Shared with the root, which reaches the renderer, the anchor and the focus handle through
    // popper_state.
    headless::SharedPopperContentState state;
    // Held by the popup itself, so the handler for the dismiss event lasts as long as the popup
    // does.
    Subscription subscription;
    headless::SharedPopperContentState popper_state() const { return state; }
    AnyElement render(Window& window, Context<Popup>& cx)
    {
        // Closing takes two steps. The dismiss handler set in create marks the renderer as
        // dismissing; the next render sees the mark, reports the dismissal as completed and draws
        // an empty div. A content with an exit animation would put off that report until the
        // animation ended.
        auto renderer = state->renderer();
        if (headless::is_dismissing(renderer, cx.app)) {
            headless::emit_dismiss_completed_event(renderer, cx.app);
            return div().into_any_element();
        }
        Div box = colored(50, 30, content_color);
        // The box lies over the backdrop, and blocking the mouse keeps a press on the box from
        // counting as a press on the backdrop, which would close the popup.
        box.interactivity().hitbox_behavior = HitboxBehavior::BlockMouse;
        // The call changes box in place and its result is dropped; box itself is moved into the
        // anchor just below. The handle tracked here is the one the tests expect to be focused
        // after opening.
        std::move(box).track_focus(state->focus_handle);
        return headless::render_popper_anchor(*state->anchor, headless::PopperBackdrop(renderer).into_any_element(),
                                              std::move(box).into_any_element(), window);
    }
    static Entity<Popup> create(App& app)
    {
        // The renderer has to exist before the subscription can name it, so the state is created
        // first and the subscription is filled in afterwards.
        return app.new_entity<Popup>([&](Context<Popup>& cx) {
            Popup p{headless::PopperContentState::create(app), {}};
            // The handler only marks the renderer as dismissing. The completed event comes from
            // render, so a popup that is never drawn again would never finish closing.
            p.subscription = cx.template subscribe<headless::DismissEvent>(
                p.state->renderer(),
                [](Popup&, const Entity<headless::PopperContentRenderer>& r, const headless::DismissEvent&,
                   Context<Popup>& cx) { headless::set_dismissing(r, cx.app); });
            return p;
        });
    }
};

// A trigger of 100 × 40 at (200, 200) that opens content of type T, beside a
// focusable box at (0, 500) that can hold focus before opening.
template <typename T>
struct RootFixture : UiFixture {
    // Makes the content when the root opens. Returning none means there is nothing to show, and no
    // overlay appears.
    std::function<std::optional<Entity<T>>(App&)> make;
    headless::PopperAnchor settings;
    // Initialised from app, which the base class has already set up by the time members are built.
    // It is the handle of the box at (0, 500).
    FocusHandle before = FocusHandle(app->focus_table());
    // Filled in by the content builder on each opening, so it is empty until the first one and
    // keeps the latest content after that.
    std::optional<Entity<T>> opened;

    // The defaults give an 800 × 600 window and a default anchor. The build function captures
    // this, so a fixture has to stay where it was constructed and must not be copied or moved.
    explicit RootFixture(std::function<std::optional<Entity<T>>(App&)> m, headless::PopperAnchor anchor = {},
                         float width = 800, float height = 600)
        : UiFixture(width, height), make(std::move(m)), settings(anchor)
    {
        // Runs again for each frame, so the elements and the builder are made anew while the focus
        // handle, the settings and the opened content live on in the fixture.
        build = [this](Window&, App&) {
            // The root gets its builder through a shared pointer. The builder also stores what it
            // made in opened, which is how the tests reach the content's state from outside.
            auto content = std::make_shared<typename headless::PopperRoot<T>::ContentBuilder>(
                [this](Window&, App& a) {
                    opened = make(a);
                    return opened;
                });
            Div other = colored(60, 20, other_color);
            // Changes other in place; the box is moved into its parent further down. Being a tab
            // stop as well, it is what Tab would land on if focus could leave an open popup.
            std::move(other).tab_index(0).track_focus(before);
            return div()
                .size_full()
                .child(div().absolute().left(Pixels(200)).top(Pixels(200)).child(
                    headless::PopperRoot<T>(ElementId("root"), colored(100, 40, trigger_color).into_any_element(),
                                            content)
                        .anchor(settings)
                        .into_any_element()))
                .child(div().absolute().left(Pixels(0)).top(Pixels(500)).child(std::move(other).into_any_element()))
                .into_any_element();
        };
        // The pointer starts away from the trigger, and the first draw gives the window a frame
        // for later presses to hit.
        move(700, 20);
        draw();
    }
    // Gives focus to the box beside the trigger, so that a test can check it is handed back on
    // closing. To have an effect on that, it must come before the opening press.
    void focus_before()
    {
        app->update([&](App& cx) { cx.window(handle.id)->focus(before.id(), cx); });
        draw();
    }
    // Needs a content to have been opened, as it dereferences opened without a check.
    FocusId content_focus() { return app->read(*opened).popper_state()->focus_handle.id(); }
};

TEST(PopperRoot, PressOpensOneOverlayAndFocusMovesIntoIt)
{
    RootFixture<Popup> f(Popup::create);
    f.focus_before();
    // Only the press is sent here, without a release, to show that the overlay opens on mouse
    // down. The release that follows must neither close it nor open another, and focus has moved
    // inside by the next draw.
    f.down(250, 220);
    EXPECT_EQ(f.overlay_count(), 1u);
    f.up(250, 220);
    f.draw();
    EXPECT_EQ(f.focused(), f.content_focus());

    // A dismiss closes it within the frames it asks for itself (nothing
    // else redraws); focus goes back to the box focused before.
    f.app->update([&](App& cx) {
        // The event goes straight to the renderer, as the content's own code would send it, with
        // no mouse or key involved.
        headless::emit_dismiss_event(cx.read(*f.opened).popper_state()->renderer(), cx);
    });
    // No explicit draw is made here, so the close has to ask for its own frames. The bound of
    // three keeps a close that never comes from looping forever; the check after the loop then
    // fails instead.
    for (int frame = 0; frame < 3 && f.overlay_count() != 0; ++frame) {
        f.test_window->simulate_request_frame();
        f.dispatcher.run_until_parked();
    }
    EXPECT_EQ(f.overlay_count(), 0u);
    EXPECT_EQ(f.focused(), f.before.id());
}

// With focus_before left out there is no earlier holder to return to, so the focus must end as
// none and not stay on the handle of the closed content.
TEST(PopperRoot, ClosingWithNothingFocusedBeforeClearsFocus)
{
    RootFixture<Popup> f(Popup::create);
    f.click(250, 220);
    EXPECT_EQ(f.focused(), f.content_focus());
    f.click(700, 400); // the backdrop
    f.draw();
    EXPECT_EQ(f.overlay_count(), 0u);
    EXPECT_EQ(f.focused(), std::nullopt);
}

// The backdrop takes the press: pressing the trigger again through it closes
// the content instead of also opening a second one.
TEST(PopperRoot, ThePressThatClosesThroughTheBackdropReachesNothingBeneath)
{
    RootFixture<Popup> f(Popup::create);
    f.click(250, 220);
    // An assertion that stops the test: if the first click opened nothing, the second would open
    // the content and the final count would mislead.
    ASSERT_EQ(f.overlay_count(), 1u);
    // The same point as before, but the backdrop now lies over the trigger. Were the press to
    // reach both, the old content would close and a new one open, leaving the count at 1.
    f.click(250, 220);
    f.draw();
    EXPECT_EQ(f.overlay_count(), 0u);
}

TEST(PopperContentStateDeathTest, AskingForAMissingRendererStops)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = App::create(platform);
    auto state = headless::PopperContentState::create(*app);
    (void)state->renderer();
    // The first call succeeded because create sets a renderer. Emptying the option by hand brings
    // about the state in which the next call must stop the process.
    state->renderer_entity.reset();
    // The statement runs in a child process, so this test goes on after it dies; the text is
    // matched against what the child wrote to its error output.
    EXPECT_DEATH((void)state->renderer(), "Defaultable option value must be present");
}

// The builder runs but returns an empty option, which the root has to take as a refusal and not as
// an error.
TEST(PopperRoot, NoContentOpensNothing)
{
    RootFixture<Popup> f([](App&) { return std::optional<Entity<Popup>>(); });
    f.click(250, 220);
    EXPECT_EQ(f.overlay_count(), 0u);
}

TEST(PopperRoot, ComponentAnchorOpensFiveBelowTheTriggerCornerAndSnapsInside)
{
    headless::PopperAnchor a;
    a.popper_anchor_type = headless::PopperAnchorType::Component;
    a.component_corner = Corner::BottomLeft;
    RootFixture<Popup> f(Popup::create, a);
    f.click(250, 220);
    // The trigger spans 200 to 240 vertically. Its bottom-left corner is (200, 240), and the gap
    // of 5 puts the content's top-left at (200, 245).
    auto box = quad_of(f, content_color);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->origin, (Point<Pixels>{Pixels(200), Pixels(245)}));

    // Near the right edge the content is pushed back inside with 8 px to spare.
    RootFixture<Popup> narrow(Popup::create, a, 230, 600);
    // The window is 230 wide, so the trigger shows only from 200 to 230 and the press has to land
    // at 210 instead of 250. Content 50 wide would run from 200 to 250; it is pushed left to end
    // at 222, which is 230 less the margin of 8.
    narrow.click(210, 220);
    box = quad_of(narrow, content_color);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->right(), Pixels(230 - 8));
}

// A trigger inside a card whose text must stay readable: the content opens
// above the card's corner rather than the trigger's, and below the card when
// there is no room above it.
TEST(PopperRoot, AnAttachBoxKeepsTheContentOffTheBoxAroundTheTrigger)
{
    struct Case {
        float box_top;
        float want_y;
    };
    // The popup is 30 high and the gap is 5. With the card's top at 150 it goes above, at 150 - 5
    // - 30 = 115. With the top at 20 that would be -15, outside the window, so it goes below the
    // card, at 20 + 230 + 5 = 255.
    for (const Case c : {Case{150, 150 - 5 - 30}, Case{20, 20 + 230 + 5}}) {
        SCOPED_TRACE(c.box_top);
        headless::PopperAnchor a;
        a.popper_anchor_type = headless::PopperAnchorType::Component;
        // The card starts at x 150 and the trigger at 200, so the expected x of 150 in both cases
        // shows that the content is lined up with the card and not with the trigger.
        a.attach_box = std::make_shared<Bounds<Pixels>>(
            Bounds<Pixels>{{Pixels(150), Pixels(c.box_top)}, {Pixels(300), Pixels(230)}});
        RootFixture<Popup> f(Popup::create, a);
        f.click(250, 220);
        const auto box = quad_of(f, content_color);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->origin, (Point<Pixels>{Pixels(150), Pixels(c.want_y)}));
    }
}

TEST(PopperRoot, PositionAnchorOpensOnlyOnARightPressAtThePointer)
{
    headless::PopperAnchor a;
    a.popper_anchor_type = headless::PopperAnchorType::Position;
    RootFixture<Popup> f(Popup::create, a);
    // A left press, which opens the other anchor types, has to do nothing here.
    f.click(250, 220);
    EXPECT_EQ(f.overlay_count(), 0u);
    f.click(250, 220, MouseButton::right());
    EXPECT_EQ(f.overlay_count(), 1u);
    auto box = quad_of(f, content_color);
    ASSERT_TRUE(box);
    // The content's corner is at the pointer, (250, 220), moved down by the same gap of 5 that a
    // component anchor uses.
    EXPECT_EQ(box->origin, (Point<Pixels>{Pixels(250), Pixels(225)}));
}

// A context menu by keys: the menu key, or shift-f10, on a focused trigger
// opens what a right press opens, at the trigger's middle.
TEST(PopperRoot, TheMenuKeyOnAFocusedTriggerOpensWhatARightPressOpens)
{
    struct Case {
        const char* key;
        bool opens;
    };
    // The last two cases show that modifiers must match exactly: f10 without shift and menu with
    // ctrl are different keys and open nothing.
    const Case cases[] = {{"menu", true}, {"shift-f10", true}, {"f10", false}, {"ctrl-menu", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        headless::PopperAnchor a;
        a.popper_anchor_type = headless::PopperAnchorType::Position;
        // This test builds its own window because the trigger itself has to be focusable; the
        // trigger of RootFixture tracks no handle.
        UiFixture f(800, 600);
        FocusHandle trigger_focus(f.app->focus_table());
        std::optional<Entity<Popup>> opened;
        f.build = [&](Window&, App&) {
            auto content = std::make_shared<headless::PopperRoot<Popup>::ContentBuilder>([&](Window&, App& app) {
                opened = Popup::create(app);
                return opened;
            });
            Div trigger = colored(100, 40, trigger_color);
            std::move(trigger).tab_index(0).track_focus(trigger_focus);
            return div()
                .size_full()
                .child(div().absolute().left(Pixels(200)).top(Pixels(200)).child(
                    headless::PopperRoot<Popup>(ElementId("root"), std::move(trigger).into_any_element(), content)
                        .anchor(a)
                        .into_any_element()))
                .into_any_element();
        };
        f.draw();
        // Focus is set after the first draw, once the frame holds an element that tracks the
        // handle, and drawn again so the key press finds the trigger focused.
        f.app->update([&](App& cx) { cx.window(f.handle.id)->focus(trigger_focus.id(), cx); });
        f.draw();
        f.key(c.key);
        f.draw();
        ASSERT_EQ(f.overlay_count(), c.opens ? 1u : 0u);
        // The cases that must stay closed are finished here, as there is no box to find and opened
        // is still empty.
        if (!c.opens)
            continue;
        const auto box = quad_of(f, content_color);
        ASSERT_TRUE(box);
        // The trigger spans (200, 200) to (300, 240), so its middle is (250, 220); the gap of 5
        // below gives 225, just as for a right press there.
        EXPECT_EQ(box->origin, (Point<Pixels>{Pixels(250), Pixels(225)})) << "at the trigger's middle";
        EXPECT_EQ(f.focused(), f.app->read(*opened).state->focus_handle.id());
    }
}

TEST(AnchoredOverlay, CornerFlipSnapAndRounding)
{
    using headless::AnchoredFit;
    const Size<Pixels> viewport{Pixels(800), Pixels(600)};
    const Point<Pixels> origin{};
    // The box and the origin both start at (0, 0), so the displacement that comes back is itself
    // the box's final top-left corner and can be compared with a position.
    auto shift = [&](Bounds<Pixels> box, Corner corner, AnchoredFit fit, std::optional<Point<Pixels>> at,
                     std::optional<Point<Pixels>> offset = std::nullopt) {
        return headless::anchored_displacement(box, origin, corner, fit, at, offset,
                                               headless::AnchoredPositionSpace::WindowCoordinates, viewport, 0);
    };
    const Bounds<Pixels> small{{}, {Pixels(40), Pixels(30)}};
    const Bounds<Pixels> wide{{}, {Pixels(200), Pixels(30)}};
    const Edges<Pixels> eight{Pixels(8), Pixels(8), Pixels(8), Pixels(8)};
    // Worked cases: a 40 × 30 box with its bottom-right at (100, 100) starts at (60, 70). A 200
    // wide box at x 750 would end at 950, so it flips to start at 550. One 790 wide fits neither
    // way, ending at 1490 or starting at -90, and is snapped to 10. With margins of 8, a 40 wide
    // box at 780 moves to 752. The offset is added before rounding: 10 + 0.5 gives 11 and 10 - 0.5
    // gives 10.
    const struct {
        const char* what;
        Point<Pixels> got;
        Point<Pixels> want;
    } cases[] = {
        {"bottom-right corner", shift(small, Corner::BottomRight, AnchoredFit::snap(), Point<Pixels>{Pixels(100), Pixels(100)}),
         {Pixels(60), Pixels(70)}},
        {"flips to top-right when it fits", shift(wide, Corner::TopLeft, AnchoredFit::flip_corner(), Point<Pixels>{Pixels(750), Pixels(10)}),
         {Pixels(550), Pixels(10)}},
        {"no corner fits: snapped", shift(Bounds<Pixels>{{}, {Pixels(790), Pixels(30)}}, Corner::TopLeft, AnchoredFit::flip_corner(),
                                          Point<Pixels>{Pixels(700), Pixels(10)}),
         {Pixels(10), Pixels(10)}},
        {"20 px beyond the right edge ends 8 inside", shift(small, Corner::TopLeft, AnchoredFit::snap_with_margin(eight),
                                                            Point<Pixels>{Pixels(780), Pixels(10)}),
         {Pixels(800 - 40 - 8), Pixels(10)}},
        {"wider than the viewport starts 8 from the left", shift(Bounds<Pixels>{{}, {Pixels(900), Pixels(30)}}, Corner::TopLeft,
                                                                 AnchoredFit::snap_with_margin(eight), Point<Pixels>{Pixels(50), Pixels(10)}),
         {Pixels(8), Pixels(10)}},
        {"halves round away from zero", shift(small, Corner::TopLeft, AnchoredFit::snap(), Point<Pixels>{Pixels(100.5f), Pixels(99.5f)}),
         {Pixels(101), Pixels(100)}},
        {"offset is added", shift(small, Corner::TopLeft, AnchoredFit::snap(), Point<Pixels>{Pixels(10), Pixels(10)},
                                  Point<Pixels>{Pixels(0.5f), Pixels(-0.5f)}),
         {Pixels(11), Pixels(10)}},
    };
    // The results were worked out while the table was filled; the loop just compares them, so one
    // wrong case does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// A list anchored above its trigger (top at 250, bottom at 280) with the place
// below it as the other side.
TEST(AnchoredOverlay, TakesTheOtherSideOnlyWhenItsOwnHasNoRoom)
{
    using headless::AnchoredFit;
    const Edges<Pixels> eight{Pixels(8), Pixels(8), Pixels(8), Pixels(8)};
    // The preferred place hangs the list's bottom-left corner 5 above the trigger. The trigger is
    // 30 high, so the other place, 35 below its top, leaves the same gap of 5 underneath.
    auto place = [&](float height, float trigger_top) {
        const headless::AnchoredPlace below{{Pixels(100), Pixels(trigger_top + 35)}, Corner::TopLeft};
        return headless::anchored_displacement(Bounds<Pixels>{{}, {Pixels(120), Pixels(height)}}, Point<Pixels>{},
                                               Corner::BottomLeft, AnchoredFit::snap_with_margin(eight),
                                               Point<Pixels>{Pixels(100), Pixels(trigger_top - 5)}, std::nullopt,
                                               headless::AnchoredPositionSpace::WindowCoordinates,
                                               Size<Pixels>{Pixels(800), Pixels(600)}, 0, below);
    };
    // With the trigger at 250, a height of 100 fits above: 245 - 100 = 145. At 50 it would start
    // at -55, so it goes below, at 85. A height of 400 fits neither side; below has more room (285
    // to 592, against 8 to 245), so it is snapped to 592 - 400 = 192. For 590 at 300, above has
    // more room, and since the list is taller than the window less its margins, the top margin of
    // 8 wins.
    const struct {
        const char* what;
        Point<Pixels> got;
        Point<Pixels> want;
    } cases[] = {
        {"room above: above", place(100, 250), {Pixels(100), Pixels(145)}},
        {"no room above: below", place(100, 50), {Pixels(100), Pixels(85)}},
        {"room on neither side: the roomier one, kept inside", place(400, 250), {Pixels(100), Pixels(192)}},
        {"no room below either: stays above, kept inside", place(590, 300), {Pixels(100), Pixels(8)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(AnchoredOverlay, PlacesItsChildInTheWindow)
{
    UiFixture f;
    f.build = [](Window&, App&) {
        // The parent's padding of 20 is there to show that the position is measured from the
        // window: the box still lands at 100 - 40 = 60 and 100 - 30 = 70, with nothing added.
        return div()
            .size_full()
            .p(Pixels(20))
            .child(headless::AnchoredOverlay()
                       .position({Pixels(100), Pixels(100)})
                       .corner(Corner::BottomRight)
                       .child(colored(40, 30, content_color).into_any_element())
                       .into_any_element())
            .into_any_element();
    };
    f.draw();
    auto box = quad_of(f, content_color);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->origin, (Point<Pixels>{Pixels(60), Pixels(70)}));
}

// Dialogs and drawers are opened by the same root with their content.
Entity<headless::DialogContent> make_dialog(App& app, float width)
{
    auto options = std::make_shared<headless::DialogOptions>();
    options->center_width = DefiniteLength(Pixels(width));
    // The least space kept on each side of the dialog; a width that would cut into it is reduced.
    options->center_px = Pixels(16);
    options->style = std::vector<StyleFn>{[](StyleRefinement s) {
        s.size.height = Length(Pixels(100));
        s.background = Background(content_color);
        return s;
    }};
    auto state = headless::PopperContentState::create(app);
    state->anchor->popper_anchor_type = headless::PopperAnchorType::Center;
    return headless::DialogContent::create(options, state, app);
}

// The root's settings for a dialog, matching the anchor type that make_dialog puts into the
// content's own state.
headless::PopperAnchor center()
{
    headless::PopperAnchor a;
    a.popper_anchor_type = headless::PopperAnchorType::Center;
    return a;
}

TEST(DialogContent, CentredWidthIsTheWantedWidthWithinTheMargins)
{
    RootFixture<headless::DialogContent> f([](App& a) { return make_dialog(a, 600); }, center(), 500, 600);
    f.click(250, 220);
    // Dialog content is animated, so the clock is moved on until it has come to rest before it is
    // measured.
    f.advance(200ms);
    auto box = quad_of(f, content_color);
    ASSERT_TRUE(box);
    // The window is 500 wide and the margins take 16 on each side, which leaves 468 of the 600
    // asked for and puts the left edge at 16.
    EXPECT_EQ(box->size.width, Pixels(468));
    EXPECT_EQ(box->origin.x, Pixels(16));
}

TEST(DialogContent, BackdropClickSlidesAndFadesOutThenTheRootRemovesIt)
{
    RootFixture<headless::DialogContent> f([](App& a) { return make_dialog(a, 300); }, center());
    f.focus_before();
    f.click(250, 220);
    f.advance(200ms);
    EXPECT_EQ(f.focused(), f.content_focus());
    auto open = quad_of(f, content_color);
    ASSERT_TRUE(open);
    // At rest the box is centred: (600 - 100) / 2 = 250. This is the base line for the slide
    // checked below.
    EXPECT_EQ(open->origin.y, Pixels(250));
    EXPECT_EQ(alpha_of(f, content_color), 1.0f);

    f.click(20, 20); // the backdrop
    // Stops part of the way through the exit: the box has to be more than 10 px lower and well
    // faded, yet the overlay must still be there, because the root removes it only once the
    // content reports that it has finished.
    f.advance(80ms);
    auto leaving = quad_of(f, content_color);
    ASSERT_TRUE(leaving);
    EXPECT_GT(leaving->origin.y, Pixels(250 + 10));
    EXPECT_LT(*alpha_of(f, content_color), 0.6f);
    EXPECT_EQ(f.overlay_count(), 1u);

    // 180 ms after the click the exit must be over, the overlay and its quad gone, and focus
    // handed back.
    f.advance(100ms);
    EXPECT_EQ(f.overlay_count(), 0u);
    EXPECT_FALSE(quad_of(f, content_color));
    EXPECT_EQ(f.focused(), f.before.id());
}

TEST(DialogContent, CancelTwiceRunsOneExit)
{
    RootFixture<headless::DialogContent> f([](App& a) { return make_dialog(a, 300); }, center());
    f.click(250, 220);
    f.advance(200ms);
    // The first cancel starts the exit. It is dispatched as an action, without a key press, so no
    // key binding is needed.
    f.app->update([&](App& cx) { cx.window(f.handle.id)->dispatch_action(headless::dialog_content::Cancel{}, cx); });
    f.advance(50ms);
    f.app->update([&](App& cx) { cx.window(f.handle.id)->dispatch_action(headless::dialog_content::Cancel{}, cx); });
    // This ends 160 ms after the first cancel but only 110 ms after the second, so a second cancel
    // that began the exit afresh could still be running here.
    f.advance(110ms);
    EXPECT_EQ(f.overlay_count(), 0u);
}

// Without a placement the option keeps its own default, which the slide test expects to be the
// right edge.
Entity<headless::DrawerContent> make_drawer(App& app, std::optional<headless::DrawerPlacement> placement)
{
    auto options = std::make_shared<headless::DrawerOptions>();
    if (placement)
        options->drawer_placement = *placement;
    // Read back from the options after the optional override, so the size style is worked out for
    // the same edge the drawer will use, default included.
    const headless::DrawerPlacement p = options->drawer_placement;
    options->style = std::vector<StyleFn>{[p](StyleRefinement s) {
        s = headless::drawer_size_style(s, 0, p);
        s.background = Background(content_color);
        return s;
    }};
    auto state = headless::PopperContentState::create(app);
    state->anchor->popper_anchor_type = headless::PopperAnchorType::Drawer;
    return headless::DrawerContent::create(options, state, app);
}

TEST(DrawerContent, SlidesInFromItsEdge)
{
    headless::PopperAnchor a;
    a.popper_anchor_type = headless::PopperAnchorType::Drawer;
    // Each drawer is 320 thick, fills the other direction and starts 32 px beyond its resting
    // place, towards its edge. On the left, x goes from -32 to 0; at the bottom, y goes from 312
    // to 280; on the right, x goes from 512 to 480.
    const struct {
        std::optional<headless::DrawerPlacement> placement;
        Bounds<Pixels> start;
        Bounds<Pixels> end;
    } cases[] = {
        {headless::DrawerPlacement::Left, {{Pixels(-32), Pixels(0)}, {Pixels(320), Pixels(600)}},
         {{Pixels(0), Pixels(0)}, {Pixels(320), Pixels(600)}}},
        {headless::DrawerPlacement::Bottom, {{Pixels(0), Pixels(600 - 320 + 32)}, {Pixels(800), Pixels(320)}},
         {{Pixels(0), Pixels(600 - 320)}, {Pixels(800), Pixels(320)}}},
        {std::nullopt, {{Pixels(800 - 320 + 32), Pixels(0)}, {Pixels(320), Pixels(600)}},
         {{Pixels(800 - 320), Pixels(0)}, {Pixels(320), Pixels(600)}}},
    };
    for (const auto& c : cases) {
        RootFixture<headless::DrawerContent> f([&](App& app) { return make_drawer(app, c.placement); }, a);
        // No time passes between the click and the first check, so the quad is still at the start
        // of its slide.
        f.click(250, 220);
        EXPECT_EQ(quad_of(f, content_color), c.start) << int(c.placement.value_or(headless::DrawerPlacement::Right));
        f.advance(200ms);
        EXPECT_EQ(quad_of(f, content_color), c.end);
    }
}

// A body of a single-line field and a button, both tab stops; the primary
// press and the button's clicks are counted.
struct KeyboardBody {
    // The counters and handles are behind shared pointers, so the callbacks given to elements
    // count into the same numbers that the test reads.
    std::shared_ptr<int> primary = std::make_shared<int>(0);
    std::shared_ptr<int> button_clicks = std::make_shared<int>(0);
    std::shared_ptr<FocusHandle> field;
    std::shared_ptr<FocusHandle> button;

    explicit KeyboardBody(App& app)
        : field(std::make_shared<FocusHandle>(app.focus_table())),
          button(std::make_shared<FocusHandle>(app.focus_table()))
    {
    }
    // Captures the counter and not this, so the callback stays valid whatever happens to the body.
    headless::PrimaryPress press() const
    {
        return std::make_shared<std::function<void(Window&, App&)>>([p = primary](Window&, App&) { ++*p; });
    }
    // Called again for each frame. The elements are new each time, but they track the same two
    // handles, so focus stays on the field or the button from one frame to the next.
    AnyElement build() const
    {
        headless::TextField input(ElementId("field"));
        (void)std::move(input).focus_handle(*field).tab_index(0);
        Div press = colored(80, 20, other_color);
        std::move(press).tab_index(0).track_focus(*button);
        auto counted = std::move(press).id(ElementId("button")).on_click(
            [c = button_clicks](const ClickEvent&, Window&, App&) { ++*c; });
        return div()
            .child(div().w(Pixels(200)).h(Pixels(24)).child(std::move(input).into_any_element()))
            .child(std::move(counted).into_any_element())
            .into_any_element();
    }
};

// One keyboard round for any content with this body: tabbing, Enter in both places, then Escape.
// The steps depend on each other, as each starts from the focus the one before left behind.
template <typename T>
void keyboard_round(std::function<Entity<T>(App&, const KeyboardBody&)> make, headless::PopperAnchorType type)
{
    // Declared before the fixture so that it is destroyed after it: the contents' callbacks refer
    // to the body by reference. It is empty until the content opens, so it may be read only after
    // the click.
    std::shared_ptr<KeyboardBody> body;
    headless::PopperAnchor a;
    a.popper_anchor_type = type;
    RootFixture<T> f(
        [&](App& app) {
            body = std::make_shared<KeyboardBody>(app);
            return std::optional(make(app, *body));
        },
        a);
    // The tab keys reach the focus actions through bindings, which this test's app is given here.
    f.app->bind_keys({KeyBinding::make("tab", focus_tab::Tab{}), KeyBinding::make("shift-tab", focus_tab::ShiftTab{})});
    f.focus_before();
    f.click(250, 220);
    f.advance(200ms);
    // Focus begins on the content's own handle and not on the field, so the first Tab below has to
    // step from the content to the field.
    ASSERT_EQ(f.focused(), f.content_focus());
    // Tab from the button wraps round to the field, and shift-tab from the field wraps back to the
    // button, so the focusable box outside is never reached. The last step ends on the field, as
    // the Enter check that follows needs.
    const struct {
        const char* key;
        FocusId want;
    } steps[] = {{"tab", body->field->id()},
                 {"tab", body->button->id()},
                 {"tab", body->field->id()},
                 {"shift-tab", body->button->id()},
                 {"shift-tab", body->field->id()}};
    for (const auto& step : steps) {
        f.key(step.key);
        EXPECT_EQ(f.focused(), step.want) << step.key << ": never the stop behind the popup";
    }
    f.key("enter");
    EXPECT_EQ(*body->primary, 1) << "enter in the field";
    // Moves from the field to the button. Enter there has to count as a click on the button and
    // leave the primary's count at 1.
    f.key("tab");
    f.key("enter");
    EXPECT_EQ(*body->button_clicks, 1) << "enter on the button presses it";
    EXPECT_EQ(*body->primary, 1) << "and not the primary";
    f.key("escape");
    // Gives the exit animation time to end, since the overlay is removed after it and not at the
    // key press.
    f.advance(200ms);
    EXPECT_EQ(f.overlay_count(), 0u);
    EXPECT_EQ(f.focused(), f.before.id()) << "focus goes back to what had it";
}

TEST(DialogAndDrawer, TabStaysInsideEscapeClosesAndEnterInAFieldPressesThePrimary)
{
    {
        SCOPED_TRACE("dialog");
        keyboard_round<headless::DialogContent>(
            [](App& app, const KeyboardBody& body) {
                Entity<headless::DialogContent> d = make_dialog(app, 300);
                // The content hands out its shared options, so the primary press and the body can
                // be set after creation. That happens inside the builder, before the content is
                // first drawn.
                const auto& options = app.read(d).options();
                options->primary = body.press();
                options->children = std::make_shared<std::function<AnyElement(Window&, App&)>>(
                    [&body](Window&, App&) { return body.build(); });
                return d;
            },
            headless::PopperAnchorType::Center);
    }
    {
        SCOPED_TRACE("drawer");
        keyboard_round<headless::DrawerContent>(
            [](App& app, const KeyboardBody& body) {
                Entity<headless::DrawerContent> d = make_drawer(app, std::nullopt);
                // The same as for the dialog, except that a drawer's body callback also receives
                // the drawer's options, which this body has no use for.
                const auto& options = app.read(d).options();
                options->primary = body.press();
                options->body =
                    std::make_shared<std::function<AnyElement(const headless::DrawerOptions&, Window&, App&)>>(
                        [&body](const headless::DrawerOptions&, Window&, App&) { return body.build(); });
                return d;
            },
            headless::PopperAnchorType::Drawer);
    }
}

// A dialog whose button opens a popup and closes the dialog, as a menu row
// that opens a drawer does: focus stays in the popup, and goes back to what
// had it before the dialog when the popup closes.
TEST(PopperRoot, FocusGoesBackThroughAContentThatOpenedAnother)
{
    std::optional<Entity<Popup>> inner;
    auto make = [&](App& app) {
        Entity<headless::DialogContent> dialog = make_dialog(app, 300);
        // Keeps a handle to the dialog's renderer, so that the inner builder can dismiss the
        // dialog without holding the dialog itself.
        const auto dismiss = app.read(dialog).popper_state()->renderer();
        app.read(dialog).options()->children = std::make_shared<std::function<AnyElement(Window&, App&)>>(
            [&inner, dismiss](Window&, App&) {
                auto open = std::make_shared<headless::PopperRoot<Popup>::ContentBuilder>(
                    [&inner, dismiss](Window&, App& a) {
                        // The dialog is told to close before the popup exists, so its exit and the
                        // popup's opening overlap. Its late removal must not pull focus out of the
                        // popup.
                        headless::emit_dismiss_event(dismiss, a);
                        inner = Popup::create(a);
                        return inner;
                    });
                return headless::PopperRoot<Popup>(ElementId("inner"), colored(100, 40, trigger_color).into_any_element(),
                                                   open)
                    .into_any_element();
            });
        return std::optional(dialog);
    };
    RootFixture<headless::DialogContent> f(make, center());
    f.focus_before();
    f.click(250, 220);
    f.advance(200ms);
    ASSERT_EQ(f.focused(), f.content_focus());
    // The dialog is 300 × 100 centred in 800 × 600, so it starts at (250, 250); this is the middle
    // of the 100 × 40 button in that corner.
    f.click(300, 270); // the dialog's button, at its top-left
    // Long enough for the dialog's exit to finish, so the single overlay counted below is the
    // popup.
    f.advance(200ms);
    ASSERT_TRUE(inner);
    EXPECT_EQ(f.overlay_count(), 1u) << "the dialog closed";
    EXPECT_EQ(f.focused(), f.app->read(*inner).state->focus_handle.id()) << "focus stays in the popup it opened";
    f.click(700, 550); // the popup's backdrop
    f.draw();
    EXPECT_EQ(f.overlay_count(), 0u);
    // The popup was opened from inside the dialog, but that place no longer exists, so the chain
    // leads back past it to the box focused at the start.
    EXPECT_EQ(f.focused(), f.before.id()) << "and goes back to what had it before the dialog";
}

// A content that deletes what opened it, as a message's delete dialog does:
// focus goes to the next tab stop, or to the one before when it was the
// last, not to nowhere.
TEST(PopperRoot, FocusGoesToANeighbourWhenTheContentDeletedItsTrigger)
{
    // Removes the middle trigger in one round and the last one in the other, the two cases in
    // which the neighbour is found on different sides.
    for (const std::size_t gone : {std::size_t(1), std::size_t(2)}) {
        SCOPED_TRACE(gone);
        UiFixture f;
        // Read at each draw, so clearing an entry takes that trigger out of the next frame.
        std::vector<bool> shown{true, true, true};
        std::vector<FocusHandle> triggers;
        for (int i = 0; i < 3; ++i)
            triggers.emplace_back(f.app->focus_table());
        std::optional<Entity<Popup>> opened;
        f.build = [&](Window&, App&) {
            Div column = div().flex().flex_col();
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (!shown[i])
                    continue;
                auto open = std::make_shared<headless::PopperRoot<Popup>::ContentBuilder>([&](Window&, App& a) {
                    opened = Popup::create(a);
                    return opened;
                });
                Div trigger = colored(100, 40, trigger_color);
                std::move(trigger).tab_index(0).track_focus(triggers[i]);
                // The id is made from the row's own index and not its place among the rows shown,
                // so the remaining roots keep their ids when one goes.
                std::move(column).child(headless::PopperRoot<Popup>(ElementId("row", i),
                                                                    std::move(trigger).into_any_element(), open)
                                            .into_any_element());
            }
            return std::move(column).into_any_element();
        };
        f.draw();
        f.app->update([&](App& cx) { cx.window(f.handle.id)->focus(triggers[gone].id(), cx); });
        f.draw();
        // Opened by key, so the trigger that is about to vanish is also the one that had focus
        // before the content.
        f.key("enter");
        f.advance(50ms);
        ASSERT_TRUE(opened);
        ASSERT_EQ(f.overlay_count(), 1u);
        // Taken away before the dismiss, so that when the content has closed there is no trigger
        // left to give focus back to.
        shown[gone] = false;
        f.app->update([&](App& cx) { headless::emit_dismiss_event(cx.read(*opened).popper_state()->renderer(), cx); });
        // Several frames are drawn because closing, and finding that the old holder is gone, may
        // each need one of their own.
        for (int i = 0; i < 4; ++i) {
            f.draw();
            f.test_window->simulate_request_frame();
        }
        EXPECT_EQ(f.overlay_count(), 0u);
        // With 1 gone the next stop is 2; with 2 gone there is nothing after it, so the one
        // before, 1, is taken.
        const std::size_t neighbour = gone == 2 ? 1 : 2;
        EXPECT_EQ(f.focused(), triggers[neighbour].id()) << "the stop after it, or before the last";
    }
}

TEST(DrawerLayout, SizesBySizeAndPlacement)
{
    // For a drawer at the top the size step sets the height, with a cap of 80 percent of what it
    // is measured against.
    StyleRefinement s = headless::drawer_size_style({}, 4, headless::DrawerPlacement::Top);
    EXPECT_EQ(s.size.height, Length(rems(48.75f)));
    EXPECT_EQ(s.max_size.height, Length(DefiniteLength::fraction(0.8f)));
    // All the steps of the scale differ, so each padding checked below points to exactly one of
    // them: 24 is the fifth entry and 32 the sixth.
    const headless::SpaceScale space{4, 8, 12, 16, 24, 32, 40, 48, 64};
    EXPECT_EQ(headless::drawer_top_section_base({}, 2, space).padding.top, DefiniteLength(Pixels(24)));
    StyleRefinement entry = headless::drawer_form_entry_base({}, 4, space);
    EXPECT_EQ(entry.padding.left, DefiniteLength(Pixels(32)));
    EXPECT_EQ(entry.padding.bottom, DefiniteLength(Pixels(24)));
}

// A select of rows 200 × 20 below the trigger: items "0", a separator,
// disabled "2", "3", disabled "4"; clicks are counted per row.
struct SelectSetup {
    // Shared by all copies of the setup, so the copy a test keeps sees the clicks counted by
    // callbacks made from another copy. The separator has an entry too, which stays at 0.
    std::shared_ptr<std::vector<int>> clicks = std::make_shared<std::vector<int>>(5, 0);
    std::vector<bool> disabled{false, false, true, false, true};
    std::vector<bool> separator{false, true, false, false, false};
    std::optional<std::size_t> selected;

    // Makes the content from a setup it does not change, so it can serve as the root's builder
    // directly and run for more than one opening.
    Entity<headless::SelectContent> operator()(App& app) const
    {
        auto content = headless::SelectContent::create(app);
        auto state = app.read(content).state();
        state->selected_ix = selected;
        app.read(content).popper_state()->anchor->popper_anchor_type = headless::PopperAnchorType::Component;
        for (int i = 0; i < 5; ++i) {
            // A separator takes a place in the items like any row, so an index such as focused_ix
            // is the same as i here: item "3" is at index 3.
            if (separator[i]) {
                state->items.push_back(headless::SelectRow::separator());
                continue;
            }
            headless::SelectItem item(ElementId(SharedString("row"), std::uint64_t(i)));
            item.disabled = disabled[i];
            item.style = std::vector<StyleFn>{[](StyleRefinement s) {
                s.size.width = Length(Pixels(200));
                s.size.height = Length(Pixels(20));
                return s;
            }};
            // Captures a copy of the shared pointer and the row's number, so the count goes on
            // working after the setup that made it is gone.
            item.on_click = std::make_shared<std::function<void(Window&, App&)>>(
                [clicks = clicks, i](Window&, App&) { ++(*clicks)[i]; });
            state->items.push_back(headless::SelectRow::of(std::move(item)));
        }
        // Separators get the height of a row, so row i starts 20 * i below the top of the list
        // whatever kinds of row come before it.
        state->separator_styles = std::vector<StyleFn>{[](StyleRefinement s) {
            s.size.height = Length(Pixels(20));
            return s;
        }};
        return content;
    }
};

// The root's settings for a list that hangs from the trigger's bottom-left corner; with the
// trigger at (200, 200) its top is at y 245.
headless::PopperAnchor below()
{
    headless::PopperAnchor a;
    a.popper_anchor_type = headless::PopperAnchorType::Component;
    a.component_corner = Corner::BottomLeft;
    return a;
}

struct SelectFixture : RootFixture<headless::SelectContent> {
    SelectSetup setup;
    // The factory and the member each hold their own copy of the setup, but both point to the same
    // click counts. Changing setup afterwards, apart from those counts, has no effect on the list
    // that opens.
    explicit SelectFixture(SelectSetup s = {})
        : RootFixture<headless::SelectContent>([s](App& app) { return s(app); }, below()), setup(s)
    {
    }
    // The highlighted row, or none. Needs the list to have been opened; the state can still be
    // read after it closes because opened keeps the content.
    std::optional<std::size_t> focused_ix() { return app->read(*opened).state()->focused_ix; }
    // Rows start 5 px below the trigger's bottom edge (240).
    float row_y(int i) { return 245 + 20 * i + 10; }
};

// Whether `key` on a focused trigger opens its content.
template <typename T>
bool focused_trigger_opens_on(const char* key, std::function<Entity<T>(App&)> make)
{
    UiFixture f(800, 600);
    FocusHandle trigger_focus(f.app->focus_table());
    f.build = [&](Window&, App&) {
        auto content = std::make_shared<typename headless::PopperRoot<T>::ContentBuilder>(
            [&](Window&, App& app) { return std::optional(make(app)); });
        Div trigger = colored(100, 40, trigger_color);
        std::move(trigger).tab_index(0).track_focus(trigger_focus);
        return div()
            .size_full()
            .child(headless::PopperRoot<T>(ElementId("root"), std::move(trigger).into_any_element(), content)
                       .anchor(below())
                       .into_any_element())
            .into_any_element();
    };
    f.draw();
    // The trigger has to hold focus and be drawn with it before the key is sent, as the root opens
    // by key from a focused trigger.
    f.app->update([&](App& cx) { cx.window(f.handle.id)->focus(trigger_focus.id(), cx); });
    f.draw();
    f.key(key);
    f.draw();
    return f.overlay_count() == 1;
}

// Down and Up open a select from its focused trigger, as Enter and Space
// do; other popups open on those two only.
TEST(SelectContent, DownOrUpOnItsFocusedTriggerOpensIt)
{
    // The select column picks which content the trigger opens. Plain Down opens a select but not a
    // popup, Space opens a popup as well, and shift with Down opens nothing.
    const struct {
        const char* key;
        bool select;
        bool opens;
    } cases[] = {
        {"down", true, true},  {"up", true, true},      {"enter", true, true}, {"shift-down", true, false},
        {"down", false, false}, {"space", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.select ? " select" : " popup"));
        const bool opened = c.select ? focused_trigger_opens_on<headless::SelectContent>(c.key, SelectSetup{})
                                     : focused_trigger_opens_on<Popup>(c.key, Popup::create);
        EXPECT_EQ(opened, c.opens);
    }
}

TEST(SelectContent, EscapeClosesTheNextFrameAndFocusGoesBack)
{
    SelectFixture f;
    f.focus_before();
    f.click(250, 220);
    EXPECT_EQ(f.overlay_count(), 1u);
    EXPECT_EQ(f.focused(), f.content_focus());
    f.key("escape");
    // One draw is enough: a select has no exit animation to wait for, unlike a dialog or drawer.
    f.draw();
    EXPECT_EQ(f.overlay_count(), 0u);
    EXPECT_EQ(f.focused(), f.before.id());

    // Without an earlier holder, closing clears the focus, as it does for a plain popup.
    SelectFixture unfocused;
    unfocused.click(250, 220);
    unfocused.key("escape");
    unfocused.draw();
    EXPECT_EQ(unfocused.overlay_count(), 0u);
    EXPECT_EQ(unfocused.focused(), std::nullopt);
}

// A window whose root takes focus whenever the focused element goes away,
// as the program's does: the list draws nothing in the frame it closes, so
// the root has focus for a moment; a choice or escape still gives it back
// to the trigger.
TEST(SelectContent, FocusGoesBackAfterAChoiceOrEscapeWhenTheWindowTookItMeanwhile)
{
    for (const char* key : {"escape", "enter"}) {
        SCOPED_TRACE(key);
        SelectFixture f;
        FocusHandle window_focus(f.app->focus_table());
        // The fixture's own build function is copied into the capture before it is replaced, so
        // the new one can wrap it in a root that tracks window_focus and does not call itself.
        f.build = [&, content = f.build](Window& w, App& a) {
            return div().size_full().track_focus(window_focus).child(content(w, a)).into_any_element();
        };
        f.draw();
        f.app->update([&](App& cx) {
            cx.window(f.handle.id)
                ->on_focus_lost([id = window_focus.id()](Window& w, App& a) {
                    // Takes focus as soon as the focused element is gone, so by the time the list
                    // gives focus back the window already has a holder that is not the list. The
                    // list must still hand it to the box focused before.
                    w.focus(id, a);
                    return true;
                })
                .detach();
        });
        f.focus_before();
        f.click(250, 220);
        ASSERT_EQ(f.focused(), f.content_focus());
        // Highlights row 0, so Enter has a row to choose and Escape has a highlight to throw away
        // without a click.
        f.key("down");
        f.key(key);
        f.draw();
        EXPECT_EQ(f.overlay_count(), 0u);
        EXPECT_EQ(f.focused(), f.before.id());
        EXPECT_EQ((*f.setup.clicks)[0], std::string_view(key) == "enter" ? 1 : 0);
    }
}

TEST(SelectContent, KeysSkipDisabledRowsAndSeparatorsWithoutWrapping)
{
    SelectFixture f;
    // Counted before opening, so the difference afterwards is what the list adds: one stop for the
    // content itself and none for its rows.
    const std::size_t closed_stops = f.window().rendered_frame().tab_stops.order().size();
    f.click(250, 220);
    EXPECT_EQ(f.window().rendered_frame().tab_stops.order().size(), closed_stops + 1) << "no row is a tab stop";
    // From nothing, Down goes to row 0, then past the separator 1 and the disabled 2 to row 3. Row
    // 4 is disabled, so another Down stays at 3; Up returns to 0 and stays there.
    const struct {
        const char* key;
        std::optional<std::size_t> want;
    } steps[] = {{"down", 0}, {"down", 3}, {"down", 3}, {"up", 0}, {"up", 0}};
    for (const auto& step : steps) {
        f.key(step.key);
        EXPECT_EQ(f.focused_ix(), step.want) << step.key;
    }

    SelectSetup nothing;
    // Row 1 is the separator and the others are disabled, so there is no row to highlight. The
    // keys must leave the highlight empty and not search without end.
    nothing.disabled = {true, false, true, true, true};
    SelectFixture none(nothing);
    none.click(250, 220);
    none.key("down");
    EXPECT_EQ(none.focused_ix(), std::nullopt);
    none.key("up");
    EXPECT_EQ(none.focused_ix(), std::nullopt);
}

// Opened with a chosen row, the list highlights it: Down goes to the row
// after it and Enter chooses that one, not the top row again.
TEST(SelectContent, AListOpensOnItsChosenRowSoKeysGoOnFromIt)
{
    // Chosen row 0 is highlighted and Down leads to 3; from 3 there is nothing further, so Down
    // stays. Row 2 is disabled, so choosing it highlights nothing and Down starts at 0, as with no
    // choice at all.
    const struct {
        std::optional<std::size_t> chosen;
        std::optional<std::size_t> opened_on;
        std::size_t after_down;
    } cases[] = {{0, 0, 3}, {3, 3, 3}, {2, std::nullopt, 0}, {std::nullopt, std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen ? static_cast<int>(*c.chosen) : -1);
        SelectSetup setup;
        setup.selected = c.chosen;
        SelectFixture f(setup);
        f.focus_before();
        f.click(250, 220);
        EXPECT_EQ(f.focused_ix(), c.opened_on);
        f.key("down");
        EXPECT_EQ(f.focused_ix(), c.after_down);
        f.key("enter");
        f.draw();
        EXPECT_EQ(f.overlay_count(), 0u);
        // The click count is read through the test's own setup, which shares its counts with the
        // copy inside the fixture.
        EXPECT_EQ((*setup.clicks)[c.after_down], 1);
        EXPECT_EQ(f.focused(), f.before.id());
    }
}

TEST(SelectContent, PointerHighlightsEnabledRowsOnlyAndKeysGoOnFromThere)
{
    SelectFixture f;
    f.click(250, 220);
    f.key("down");
    // Passing over a disabled row must leave the highlight where the keys put it, on row 0. This
    // differs from a menu, where the pointer does highlight such a row.
    f.move(250, f.row_y(2)); // disabled
    f.draw();
    EXPECT_EQ(f.focused_ix(), 0u);
    f.move(250, f.row_y(3));
    f.draw();
    EXPECT_EQ(f.focused_ix(), 3u);
    // Starts from row 3, where the pointer left the highlight, and skips 2 and 1 to reach 0.
    f.key("up");
    EXPECT_EQ(f.focused_ix(), 0u);
}

TEST(SelectContent, RowClickRunsItsCallbackOnceAndCloses)
{
    SelectFixture f;
    f.click(250, 220);
    f.click(250, f.row_y(3));
    f.draw();
    // Exactly 1: the press and the release of one click must not each run the callback.
    EXPECT_EQ((*f.setup.clicks)[3], 1);
    EXPECT_EQ(f.overlay_count(), 0u);

    // A disabled row takes no click; the list stays open.
    SelectFixture g;
    g.click(250, 220);
    g.click(250, g.row_y(2));
    g.draw();
    EXPECT_EQ((*g.setup.clicks)[2], 0);
    EXPECT_EQ(g.overlay_count(), 1u);
}

// 60 rows of 20 px (or `count`), each its own colour, under a trigger near
// the top: the box holds at most 450 of the 1200 px.
struct LongList {
    std::optional<std::size_t> selected;
    std::shared_ptr<std::function<AnyElement(const std::shared_ptr<headless::SelectContentState>&, Window&, App&)>>
        header;
    std::size_t count = 60;
    // The rows built, noted as each folds its style.
    std::shared_ptr<std::set<std::size_t>> built = std::make_shared<std::set<std::size_t>>();
    // Gives each index its own colour: the hue repeats after 100 rows while the lightness rises by
    // 0.01 per hundred. Row 1500 has hue 0 and lightness 0.55, row 1999 hue 0.99 and lightness
    // 0.59. The saturation of 0.8 keeps rows apart from the fully saturated test colours.
    static Hsla row_color(std::size_t i) { return Hsla{float(i % 100) / 100.0f, 0.8f, 0.4f + float(i / 100) * 0.01f, 1}; }

    std::optional<Entity<headless::SelectContent>> operator()(App& app) const
    {
        auto content = headless::SelectContent::create(app);
        auto state = app.read(content).state();
        state->selected_ix = selected;
        state->header = header;
        for (std::size_t i = 0; i < count; ++i) {
            headless::SelectItem item(ElementId(SharedString("row"), std::uint64_t(i)));
            // The style callback runs when a row is actually built, which makes it the place to
            // note which rows were.
            item.style = std::vector<StyleFn>{[i, built = built](StyleRefinement s) {
                built->insert(i);
                s.size.width = Length(Pixels(200));
                s.size.height = Length(Pixels(20));
                s.background = Background(row_color(i));
                return s;
            }};
            state->items.push_back(headless::SelectRow::of(std::move(item)));
        }
        return content;
    }
};

struct LongListFixture : RootFixture<headless::SelectContent> {
    std::size_t count;
    // The list is itself the factory for the content, and its copies share the set of built rows.
    // The count is kept here because whole_rows needs it to turn colours back into indices.
    explicit LongListFixture(LongList list)
        : RootFixture<headless::SelectContent>(list, [] {
              headless::PopperAnchor a = below();
              return a;
          }()),
          count(list.count)
    {
    }
    // The rows drawn whole inside their clip, by index.
    std::vector<std::size_t> whole_rows()
    {
        std::vector<std::size_t> out;
        for (const auto& q : window().rendered_frame().scene.quads()) {
            const float top = q.bounds.origin.y.value, bottom = top + q.bounds.size.height.value;
            const auto& m = q.content_mask.bounds;
            const float clip_top = m.origin.y.value, clip_bottom = clip_top + m.size.height.value;
            // Leaves out whatever is not 20 high and any row that crosses the top or bottom of its
            // clip, so a row showing in part does not count.
            if (q.bounds.size.height.value != 20 || top < clip_top || bottom > clip_bottom)
                continue;
            // Finds the index by comparing with the colour of each row in turn. The match is exact
            // because both sides come from the same calculation.
            for (std::size_t i = 0; i < count; ++i)
                if (q.fill.color == LongList::row_color(i))
                    out.push_back(i);
        }
        // Sorted by index so that callers can take the front and back as the first and last row in
        // view, whatever the paint order.
        std::ranges::sort(out);
        return out;
    }
};

TEST(SelectContent, AListTallerThanItsBoxScrollsByWheelAndKeys)
{
    LongListFixture f(LongList{});
    f.click(250, 220);
    f.draw();
    auto rows = f.whole_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 0u);
    // Three quarters of 600 is 450, and 450 / 20 is 22 in whole numbers, so at most 22 rows can
    // show whole.
    EXPECT_LE(rows.size(), 450u / 20u) << "the box is at most three quarters of the window high";
    EXPECT_GE(rows.size(), 10u);
    EXPECT_LT(rows.back(), 59u);

    // The wheel reaches the last row.
    for (int i = 0; i < 10; ++i)
        f.wheel(250, 300, -200);
    // Ten steps of 200 ask for 2000 px while all the rows are just 1200 high, so the list also has
    // to stop at its end. The same amount back has to stop at the top.
    f.draw();
    rows = f.whole_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), 59u);
    for (int i = 0; i < 10; ++i)
        f.wheel(250, 300, 200);
    f.draw();
    EXPECT_EQ(f.whole_rows().front(), 0u);

    // The keyboard's highlight stays in view, going down and coming back up.
    f.move(700, 20);
    // Starts the keys from no highlight: the first Down goes to row 0, so forty of them end on row
    // 39, and 39 times Up leads back to 0.
    f.app->read(*f.opened).state()->focused_ix.reset();
    for (int i = 0; i < 40; ++i)
        f.key("down");
    f.draw();
    EXPECT_EQ(f.app->read(*f.opened).state()->focused_ix, 39u);
    rows = f.whole_rows();
    EXPECT_TRUE(std::ranges::find(rows, 39u) != rows.end()) << "row 39 is in view";
    for (int i = 0; i < 39; ++i)
        f.key("up");
    f.draw();
    rows = f.whole_rows();
    EXPECT_TRUE(std::ranges::find(rows, 0u) != rows.end()) << "row 0 is in view again";
}

// Two thousand rows: frames build the rows in view and a few more (a move
// the rows of both places), wherever the wheel or the keyboard takes the
// list, and what shows is whole rows from the top of the box to its bottom.
TEST(SelectContent, AListOfManyRowsBuildsOnlyTheRowsInView)
{
    LongList list{.selected = 1500, .count = 2000};
    LongListFixture f(list);
    // Empties the shared set, runs the action and returns how many different rows were built
    // meanwhile, over all the frames the action caused. The set must be the one the fixture's list
    // writes to, which copying the list keeps true.
    const auto built_by = [&](const std::function<void()>& act) {
        list.built->clear();
        act();
        return list.built->size();
    };
    // Checks the frame as a whole and returns whether the given row shows whole. The rows in view
    // must have no gaps and fill the box, and the list must measure 2000 * 20 = 40000 px, so that
    // scrolling covers rows that were not built.
    const auto shows = [&](std::size_t row) {
        const auto rows = f.whole_rows();
        if (rows.empty()) {
            ADD_FAILURE() << "no whole row shows";
            return false;
        }
        EXPECT_EQ(rows.back() - rows.front() + 1, rows.size()) << "no row missing between " << rows.front()
                                                               << " and " << rows.back();
        EXPECT_GE(rows.size(), 20u) << "rows fill the box";
        const auto& list = f.app->read(*f.opened).state()->scroll_handle.child_bounds();
        EXPECT_TRUE(!list.empty() && list[0].size.height.value == 20.0f * 2000) << "the list keeps the height of all its rows";
        // Each row where it would lie with all rows built.
        const Bounds<Pixels> view = f.app->read(*f.opened).state()->scroll_handle.bounds();
        // Negative once the list is scrolled down. A row belongs at the top of the view plus this
        // offset plus 20 times its index; half a pixel is allowed for rounding.
        const float offset = f.app->read(*f.opened).state()->scroll_handle.offset().y.value;
        for (const auto& q : f.window().rendered_frame().scene.quads())
            if (q.fill.color == LongList::row_color(rows.front()))
                EXPECT_NEAR(q.bounds.origin.y.value, view.origin.y.value + offset + 20.0f * float(rows.front()), 0.5f);
        return std::ranges::find(rows, row) != rows.end();
    };
    // 22 whole rows fit the box, and 4 more are allowed for the edges: 26. An action that moves
    // the list may build the rows of the old and the new place, so twice that, 52, is allowed
    // there.
    constexpr std::size_t most = 450 / 20 + 4;
    f.click(250, 220);
    f.draw();
    EXPECT_TRUE(shows(1500)) << "it opens at its chosen row";
    EXPECT_LE(built_by([&] { f.draw(); }), most);

    const struct {
        std::size_t from;
        const char* key;
        // Setting the highlight by hand before each key makes the list jump: near its place, then
        // from row 1520 up to row 2, then down to the last row. None of these jumps may build the
        // rows in between.
        std::size_t to;
    } moves[] = {{1500, "down", 1501}, {1520, "down", 1521}, {1521, "up", 1520}, {3, "up", 2}, {1998, "down", 1999}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.to);
        f.app->read(*f.opened).state()->focused_ix = m.from;
        EXPECT_LE(built_by([&] {
                      f.key(m.key);
                      f.draw();
                  }),
                  2 * most);
        EXPECT_EQ(f.app->read(*f.opened).state()->focused_ix, m.to);
        EXPECT_TRUE(shows(m.to)) << "the highlighted row is in view";
    }

    // The wheel: a long way up, a little down, then past the end.
    for (float step : {800.0f, -35.0f, -90000.0f}) {
        SCOPED_TRACE(step);
        EXPECT_LE(built_by([&] {
                      f.wheel(250, 300, step);
                      f.draw();
                  }),
                  2 * most);
        (void)shows(0);
    }
    EXPECT_TRUE(shows(1999)) << "the wheel reaches the last row";
}

TEST(SelectContent, ALongListOpensAtItsChosenRowUnderAHeaderThatStays)
{
    const Hsla header_color{0.95f, 1, 0.5f, 1};
    // Row 50 starts 1000 px down, far beyond a box of at most 450, so it can be in view only if
    // the list opens already scrolled.
    LongList list{.selected = 50};
    list.header = std::make_shared<
        std::function<AnyElement(const std::shared_ptr<headless::SelectContentState>&, Window&, App&)>>(
        [header_color](const std::shared_ptr<headless::SelectContentState>&, Window&, App&) {
            return colored(200, 30, header_color).into_any_element();
        });
    LongListFixture f(list);
    f.click(250, 220);
    f.draw();
    const auto rows = f.whole_rows();
    EXPECT_TRUE(std::ranges::find(rows, 50u) != rows.end()) << "the chosen row is in view";
    const auto header = quad_of(f, header_color);
    ASSERT_TRUE(header);
    f.wheel(250, 400, -100);
    f.draw();
    const auto after = quad_of(f, header_color);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->origin.y, header->origin.y) << "the header stays while the rows scroll";
    for (const auto& q : f.window().rendered_frame().scene.quads())
        if (q.bounds.size.height.value == 20 && q.fill.color.s == 0.8f) {
            // The header is 30 high, so a clip that starts no higher than its bottom edge keeps
            // scrolled rows from being painted over it.
            EXPECT_GE(q.content_mask.bounds.origin.y.value, after->origin.y.value + 30) << "rows clip below the header";
        }
}

TEST(SelectContent, EnterAndSpaceChooseTheHighlightedRowAsAClickDoes)
{
    // With a header that holds the keyboard, Space has to be left for typing while Enter still
    // chooses. Shift with Enter chooses nothing in a plain list.
    const struct {
        const char* key;
        bool header;
        bool picks;
    } cases[] = {
        {"enter", false, true},
        {"space", false, true},
        {"enter", true, true},
        {"space", true, false}, // the header's search field types it
        {"shift-enter", false, false},
    };
    for (const auto& c : cases) {
        SelectSetup setup;
        const bool header = c.header;
        RootFixture<headless::SelectContent> f(
            [setup, header](App& app) {
                Entity<headless::SelectContent> content = setup(app);
                if (header) {
                    // The header tracks the content's own handle, so it is what has focus when the
                    // list opens, as a search field in that place would be.
                    const FocusHandle focus = app.read(content).popper_state()->focus_handle;
                    app.read(content).state()->header = std::make_shared<std::function<AnyElement(
                        const std::shared_ptr<headless::SelectContentState>&, Window&, App&)>>(
                        [focus](const std::shared_ptr<headless::SelectContentState>&, Window&, App&) {
                            Div field = colored(200, 30, other_color);
                            std::move(field).track_focus(focus);
                            return field.into_any_element();
                        });
                }
                return std::optional(content);
            },
            below());
        f.click(250, 220);
        // Pressed before there is any highlight, to show that the key alone neither chooses a row
        // nor closes the list.
        f.key(c.key);
        EXPECT_EQ(f.overlay_count(), 1u) << c.key << ": nothing highlighted, nothing chosen";
        // Twice Down goes to row 0 and then, past the separator and the disabled row, to row 3,
        // whose count is checked below.
        f.key("down");
        f.key("down");
        f.key(c.key);
        f.draw();
        EXPECT_EQ((*setup.clicks)[3], c.picks ? 1 : 0) << c.key << " header " << c.header;
        EXPECT_EQ(f.overlay_count(), c.picks ? 0u : 1u) << c.key << " header " << c.header;
    }
}

// Rows 0 and 2 enabled, row 1 disabled, 20 px each, below a header that
// tracks the menu's focus handle as a search field does.
TEST(MenuContent, ADisabledRowTakesThePointersHighlightAndAHeaderKeepsTheKeyboard)
{
    auto clicks = std::make_shared<std::vector<int>>(3, 0);
    auto make = [clicks](App& app) {
        auto content = headless::MenuContent::create(app);
        auto state = app.read(content).state();
        // Taken before the header is made, so that the header can track the same handle the menu
        // focuses on opening.
        const FocusHandle focus = app.read(content).popper_state()->focus_handle;
        state->header = std::make_shared<
            std::function<AnyElement(const std::shared_ptr<headless::MenuContentState>&, Window&, App&)>>(
            [focus](const std::shared_ptr<headless::MenuContentState>&, Window&, App&) {
                Div field = colored(200, 30, other_color);
                std::move(field).track_focus(focus);
                return field.into_any_element();
            });
        for (int i = 0; i < 3; ++i) {
            headless::MenuItem item(ElementId(SharedString("item"), std::uint64_t(i)));
            item.disabled = i == 1;
            item.style = std::vector<StyleFn>{[](StyleRefinement s) {
                s.size.width = Length(Pixels(200));
                s.size.height = Length(Pixels(20));
                return s;
            }};
            item.on_click =
                std::make_shared<std::function<void(Window&, App&)>>([clicks, i](Window&, App&) { ++(*clicks)[i]; });
            state->items.push_back(headless::MenuRow::of(std::move(item)));
        }
        return std::optional(content);
    };
    RootFixture<headless::MenuContent> f(make, below());
    f.click(250, 220);
    // Read once, to check after each key and pointer move that the focus has not left the header.
    const FocusId field = f.content_focus();
    ASSERT_EQ(f.focused(), field);
    auto focused_ix = [&] { return f.app->read(*f.opened).state()->focused_ix; };
    // The rows start under the header: 245 for the top of the menu and 30 for the header, so the
    // middle of row 1 is at 305.
    auto row_y = [](int i) { return 245.0f + 30 + 20 * i + 10; };
    f.move(250, row_y(1));
    f.draw();
    EXPECT_EQ(focused_ix(), 1u) << "the pointer highlights a disabled row";
    f.key("down");
    EXPECT_EQ(focused_ix(), 2u) << "and the keys go on from there";
    EXPECT_EQ(f.focused(), field) << "the keys leave the keyboard in the header";
    f.move(250, row_y(0));
    f.draw();
    EXPECT_EQ(focused_ix(), 0u);
    EXPECT_EQ(f.focused(), field) << "so does the pointer";
    f.click(250, row_y(1));
    f.draw();
    EXPECT_EQ(*clicks, (std::vector<int>{0, 0, 0})) << "a disabled row takes no click";
    EXPECT_EQ(f.overlay_count(), 1u);
    // Down ends on row 2 whether the highlight was on row 0 or on the disabled row 1, since the
    // keys skip a disabled row. Enter then picks row 2, although the header has the focus.
    f.key("down");
    f.key("enter");
    f.draw();
    EXPECT_EQ(*clicks, (std::vector<int>{0, 0, 1})) << "enter in the header picks the highlighted row";
    EXPECT_EQ(f.overlay_count(), 0u);
}

TEST(MenuContent, KeysAndPickLikeASelect)
{
    auto clicks = std::make_shared<int>(0);
    auto make = [clicks](App& app) {
        auto content = headless::MenuContent::create(app);
        auto state = app.read(content).state();
        for (int i = 0; i < 3; ++i) {
            headless::MenuItem item(ElementId(SharedString("item"), std::uint64_t(i)));
            item.disabled = i == 1;
            item.style = std::vector<StyleFn>{[](StyleRefinement s) {
                s.size.width = Length(Pixels(200));
                s.size.height = Length(Pixels(20));
                return s;
            }};
            item.on_click =
                std::make_shared<std::function<void(Window&, App&)>>([clicks](Window&, App&) { ++*clicks; });
            state->items.push_back(headless::MenuRow::of(std::move(item)));
        }
        return std::optional(content);
    };
    RootFixture<headless::MenuContent> f(make, below());
    // Taken before the menu opens. Unlike a select, a menu makes each item a tab stop, the
    // disabled one included, which gives 3 besides the content's own.
    const std::size_t closed_stops = f.window().rendered_frame().tab_stops.order().size();
    f.click(250, 220);
    EXPECT_EQ(f.focused(), f.content_focus());
    // The content's own handle and every item.
    EXPECT_EQ(f.window().rendered_frame().tab_stops.order().size(), closed_stops + 1 + 3);
    auto focused_ix = [&] { return f.app->read(*f.opened).state()->focused_ix; };
    // The first Down highlights row 0 and the second skips the disabled row 1. A third has nowhere
    // to go and must not wrap to the top.
    f.key("down");
    f.key("down");
    EXPECT_EQ(focused_ix(), 2u);
    f.key("down");
    EXPECT_EQ(focused_ix(), 2u);
    // The middle of row 2, which covers 285 to 305 as there is no header here. One counter serves
    // all three items, so the 1 below also shows that no other item was run.
    f.click(250, 245 + 20 * 2 + 10);
    f.draw();
    EXPECT_EQ(*clicks, 1);
    EXPECT_EQ(f.overlay_count(), 0u);
}

} // namespace
} // namespace headless_popper_test
