/*
 * Checks when a cached view is rendered again and when its last output is replayed. Small views
 * count their renders through pointers into the test; a root callback places them in a window, and
 * the tests redraw, notify an entity or change an inherited value, then compare the counts and the
 * rendered frame. The window draws while its fixture is constructed, so views placed by the root
 * callback have already rendered by a test's first step. Helper elements wrap a view to change the
 * style it inherits or where it sits.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include <rizu/div.hpp>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

struct Tile {
    // Points at a counter outside the entity, so the test reads it without going through the app.
    int* renders;
    AnyElement render(Window&, Context<Tile>&)
    {
        ++*renders;
        return AnyElement::from(QuadElement("tile", sized(20, 10)));
    }
};

// Draws its child with a text colour pushed, as a styled container does.
struct TextColor : PlainElement {
    AnyElement child;
    // Shared with the test, which changes the colour between frames without notifying any entity.
    std::shared_ptr<float> hue;

    // The pop must follow `f`, so the result is held in a local first. That is why `f` has to
    // return a value, even where the caller has none to give.
    template <typename F>
    auto with_color(Window& window, F&& f)
    {
        TextStyleRefinement text;
        text.color = Hsla{*hue, 0.5f, 0.5f, 1};
        window.paint_context().push_text_style(std::move(text));
        auto result = f();
        window.paint_context().pop_text_style();
        return result;
    }
    // The colour is pushed around the child in all three phases, so layout, prepaint and paint see
    // the same inherited style.
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& w, App& cx)
    {
        LayoutId child_id = with_color(w, [&] { return child.request_layout(w, cx); });
        return {w.request_layout(Style{}, std::span(&child_id, 1)), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& w, App& cx)
    {
        return with_color(w, [&] {
            (void)child.prepaint(w, cx);
            return std::monostate{};
        });
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& w,
               App& cx)
    {
        with_color(w, [&] {
            child.paint(w, cx);
            // A dummy value, since `with_color` stores what the callable returns.
            return 0;
        });
    }
};

// Lays its child out as a root and prepaints it at a fixed origin.
struct PlaceAt : PlainElement {
    AnyElement child;
    Point<Pixels> origin;
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& w, App&)
    {
        // A 50 by 50 leaf: the child's layout is not requested here, because `prepaint` lays it
        // out as a root of its own.
        return {w.request_layout(sized(50, 50), {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& w, App& cx)
    {
        (void)child.prepaint_as_root(origin, {AvailableSpace::definite(Pixels(50)), AvailableSpace::definite(Pixels(50))},
                                     w, cx);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& w,
               App& cx)
    {
        child.paint(w, cx);
    }
};

// Counts the element states that cached views left in a frame. The match is on the full type name,
// so this string has to follow that name exactly.
std::size_t view_states(const Frame& frame)
{
    std::size_t count = 0;
    for (const auto& [key, box] : frame.element_states)
        count += key.type.name == "rizu::components::any_view::element_state::ElementState";
    return count;
}

// Owns a window whose root is one `Tile` view passed through `place`. The root callback holds
// `this`, so the fixture must stay where it was constructed. `window` is declared last and
// therefore destroyed first, while the members its callback reads still exist.
struct ViewFixture {
    int renders = 0;
    std::optional<Entity<Tile>> tile;
    std::function<AnyElement(AnyView)> place;
    // Read at each root render, so a test can switch caching off after the first frame was drawn
    // with it on.
    bool cached = true;
    std::unique_ptr<WindowFixture> window;

    explicit ViewFixture(std::function<AnyElement(AnyView)> placement) : place(std::move(placement))
    {
        window = std::make_unique<WindowFixture>([this](Window&, App& app) {
            // The entity needs an `App`, so it is made on the first draw and then kept: a new
            // entity in each frame would leave nothing to replay.
            if (!tile)
                tile = app.new_entity<Tile>([this] { return Tile{&renders}; });
            AnyView view = AnyView::from(*tile);
            return place(cached ? view.cached(fixed_size(20, 10)) : view);
        });
    }
    // Redraws without notifying anything.
    void redraw()
    {
        window->with_window([](Window& w, App& cx) { w.draw(cx); });
    }
    const Frame& frame() { return window->window().rendered_frame(); }
};

AnyElement as_is(AnyView view)
{
    return view.into_any_element();
}

TEST(ViewTest, AnUncachedViewRendersEveryFrameAndKeepsNoState)
{
    ViewFixture f(as_is);
    f.cached = false;
    // The first frame was drawn with caching on; this one is the first without it, so the count is
    // taken after it.
    f.window->with_window([](Window& w, App&) { w.refresh(); });
    int before = f.renders;
    f.redraw();
    EXPECT_EQ(f.renders, before + 1);
    EXPECT_EQ(view_states(f.frame()), 0u);
    EXPECT_EQ(f.frame().scene.quads().size(), 1u);
}

// Follows one count through three causes: a plain redraw leaves it at 1, a notification of the
// view's entity takes it to 2, and a window refresh takes it to 3 although nothing changed.
TEST(ViewTest, AnUnchangedCachedViewIsReplayedNotRendered)
{
    ViewFixture f(as_is);
    ASSERT_EQ(f.renders, 1);
    auto first = f.frame().scene.quads();
    f.redraw();
    EXPECT_EQ(f.renders, 1);
    // Unlike the uncached view, this one carries one state from frame to frame, also when it is
    // replayed.
    EXPECT_EQ(view_states(f.frame()), 1u);
    EXPECT_EQ(f.frame().hitboxes.size(), 1u) << "prepaint output replayed";
    EXPECT_TRUE(same_quads(first, f.frame().scene.quads()));

    f.window->app->update([&](App& app) { app.notify(f.tile->entity_id()); });
    EXPECT_EQ(f.renders, 2) << "notified";
    f.window->with_window([](Window& w, App&) { w.refresh(); });
    EXPECT_EQ(f.renders, 3) << "refreshed";
}

TEST(ViewTest, AChangedInheritedTextColourRendersTheViewAgain)
{
    auto hue = std::make_shared<float>(0.1f);
    ViewFixture f([hue](AnyView view) { return AnyElement::from(TextColor{{}, view.into_any_element(), hue}); });
    // The hue is still 0.1, so this frame shows that the wrapper alone does not force a render.
    // Only the hue set after it can explain the second one.
    f.redraw();
    EXPECT_EQ(f.renders, 1);
    *hue = 0.7f;
    f.redraw();
    EXPECT_EQ(f.renders, 2);
}

// NaN is unequal even to itself, so bounds that hold it cannot match those of the frame before.
// The first frame and two redraws therefore give three renders.
TEST(ViewTest, AViewAtNaNBoundsNeverReusesItsOutput)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    ViewFixture f([nan](AnyView view) {
        return AnyElement::from(PlaceAt{{}, view.into_any_element(), {Pixels(nan), Pixels(0)}});
    });
    f.redraw();
    f.redraw();
    EXPECT_EQ(f.renders, 3);
}

// Both views are cached, one inside the other, and a notification is tried at each level. The
// counts go from 1 to 2 to 3 for both, whichever of the two was notified.
TEST(ViewTest, CachedViewsInsideAFreshRenderRenderAfreshToo)
{
    struct Outer {
        Entity<Tile> inner;
        int* renders;
        AnyElement render(Window&, Context<Outer>&)
        {
            ++*renders;
            return AnyView::from(inner).cached(fixed_size(20, 10)).into_any_element();
        }
    };
    int inner_renders = 0, outer_renders = 0;
    std::optional<Entity<Outer>> outer;
    WindowFixture f([&](Window&, App& app) {
        if (!outer) {
            auto inner = app.new_entity<Tile>([&] { return Tile{&inner_renders}; });
            outer = app.new_entity<Outer>([&] { return Outer{inner, &outer_renders}; });
        }
        return AnyView::from(*outer).cached(fixed_size(40, 20)).into_any_element();
    });
    f.app->update([&](App& app) { app.notify(outer->entity_id()); });
    EXPECT_EQ(outer_renders, 2);
    EXPECT_EQ(inner_renders, 2) << "the outer view's render refreshes what it holds";
    // The outer view's output contains the inner one's, so replaying the outer view would show the
    // inner one as it was.
    f.app->update([&](App& app) { app.notify(outer->read(app).inner.entity_id()); });
    EXPECT_EQ(inner_renders, 3);
    EXPECT_EQ(outer_renders, 3) << "a notified view dirties the views around it";
}

// A value views read without being a view.
struct Label {
    // Some tests also use this number as a width in pixels.
    float hue = 0.1f;
};

// Puts the value that was read into the quad's colour, so a test can tell from the scene which
// value a frame was drawn with. The empty prepaint hook adds no hitbox.
AnyElement hue_quad(float hue, float width = 20)
{
    return AnyElement::from(HookElement(
        sized(width, 10), [](Bounds<Pixels>, Window&, App&) {},
        [hue](Bounds<Pixels> bounds, Window& w, App&) {
            w.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{hue, 0.5f, 0.5f, 1})));
        }));
}

// With `notify` false the value changes but nobody is told, so any new render has to come from
// comparing what the view read.
void set_hue(App& app, const Entity<Label>& label, float hue, bool notify)
{
    app.update(label, [&](Label& l, Context<Label>& cx) {
        l.hue = hue;
        if (notify)
            cx.notify();
    });
}

struct Reader {
    Entity<Label> label;
    int* renders;
    AnyElement render(Window&, Context<Reader>& cx)
    {
        ++*renders;
        // Reading through `cx.app` during the render is what ties the view to the label; nothing
        // here subscribes to it.
        return hue_quad(label.read(cx.app).hue);
    }
};

// Two labels separate the reasons for a frame: `other` is read by the root alone and brings a
// frame about, while `label` is read by the view. The view's count may rise only when `label` has
// changed since its last render.
TEST(ViewTest, ACachedViewRendersAgainOnlyWhenAnEntityItReadChanged)
{
    int renders = 0;
    std::optional<Entity<Label>> label, other;
    std::optional<Entity<Reader>> reader;
    WindowFixture f([&](Window&, App& app) {
        if (!reader) {
            label = app.new_entity<Label>([] { return Label{}; });
            other = app.new_entity<Label>([] { return Label{}; });
            reader = app.new_entity<Reader>([&] { return Reader{*label, &renders}; });
        }
        // The root reads `other`, so the window is drawn when it changes.
        (void)other->read(app);
        return AnyView::from(*reader).cached(fixed_size(20, 10)).into_any_element();
    });
    auto hue = [&] { return f.window().rendered_frame().scene.quads().at(0).fill.color.h; };
    ASSERT_EQ(renders, 1);

    f.app->update([&](App& app) { set_hue(app, *other, 0.9f, true); });
    EXPECT_EQ(renders, 1) << "the view read nothing that changed";
    EXPECT_FLOAT_EQ(hue(), 0.1f);

    f.app->update([&](App& app) { set_hue(app, *label, 0.3f, true); });
    EXPECT_EQ(renders, 2) << "an entity the view read notified";
    EXPECT_FLOAT_EQ(hue(), 0.3f);

    // Changed without a notification, drawn for another reason: not stale.
    f.app->update([&](App& app) {
        // The silent change comes first and the notification of `other` then causes the frame,
        // which has to notice that `label` moved from 0.3 to 0.6.
        set_hue(app, *label, 0.6f, false);
        app.notify(other->entity_id());
    });
    EXPECT_EQ(renders, 3);
    EXPECT_FLOAT_EQ(hue(), 0.6f);

    // The render before took in 0.6, so the silent change counts once and this frame replays.
    f.app->update([&](App& app) { app.notify(other->entity_id()); });
    EXPECT_EQ(renders, 3);
    EXPECT_FLOAT_EQ(hue(), 0.6f);
}

// A height in pixels that views read.
struct Height {
    float value = 10;
};

struct Tall {
    Entity<Height> height;
    int* renders;
    AnyElement render(Window&, Context<Tall>& cx)
    {
        ++*renders;
        return AnyElement::from(QuadElement("tall", sized(20, height.read(cx.app).value)));
    }
};

// The view's style fixes a width of 20 but no height, so the height has to come from its output.
// The element placed under it in the column shows what height the layout used: its y is 10, 30, 4
// and then 25 as the value changes.
TEST(ViewTest, AViewCachedAtItsDrawnHeightIsLaidOutAtTheHeightItsOutputMeasured)
{
    int renders = 0;
    std::optional<Entity<Height>> height;
    std::optional<Entity<Label>> other;
    std::optional<Entity<Tall>> tall;
    WindowFixture f([&](Window&, App& app) {
        if (!tall) {
            height = app.new_entity<Height>([] { return Height{}; });
            other = app.new_entity<Label>([] { return Label{}; });
            tall = app.new_entity<Tall>([&] { return Tall{*height, &renders}; });
        }
        (void)other->read(app);
        StyleRefinement width;
        width.size.width = Length(Pixels(20));
        return div()
            .flex()
            .flex_col()
            .child(AnyView::from(*tall).cached_at_drawn_height(std::move(width)).into_any_element())
            .child(div().debug_selector("below").w(Length(Pixels(20))).h(Length(Pixels(5))).bg(Hsla{0, 1, 0.5f, 1}))
            .into_any_element();
    });
    // The column starts at y 0, so the top of the lower element equals the height given to the
    // view.
    auto below = [&] { return f.window().rendered_frame().debug_bounds.at("below").origin.y.value; };
    auto set_height = [&](float value) {
        f.app->update([&](App& app) {
            app.update(*height, [&](Height& h, Context<Height>& cx) {
                h.value = value;
                cx.notify();
            });
        });
    };
    EXPECT_EQ(below(), 10) << "the next frame takes the first output's height";
    // Kept as a baseline instead of a fixed number: settling on a height may take more than one
    // render, and only the replay afterwards has to add none.
    const int first = renders;

    f.app->update([&](App& app) { app.notify(other->entity_id()); });
    EXPECT_EQ(renders, first) << "clean: replayed at its height";
    EXPECT_EQ(below(), 10);

    set_height(30);
    EXPECT_EQ(below(), 30) << "a taller output lays the view out again";
    const int grown = renders;
    f.app->update([&](App& app) { app.notify(other->entity_id()); });
    EXPECT_EQ(renders, grown) << "and then replays it";

    // Shrinking is checked as well as growing, since a height that only ever rose would pass the
    // step before.
    set_height(4);
    EXPECT_EQ(below(), 4);

    // Built at a frame request, the frame that shows a new height is laid
    // out at it: no frame shows the old one.
    f.surface->paced = true;
    f.app->update([&](App& app) {
        app.update(*height, [&](Height& h, Context<Height>& cx) {
            h.value = 25;
            cx.notify();
        });
    });
    // Taken after the change and before the request, so the next check shows that the request
    // presents exactly one frame. An extra frame at the old height of 4 would fail it.
    const std::size_t shown = f.surface->presented.size();
    f.surface->request();
    ASSERT_EQ(f.surface->presented.size(), shown + 1);
    EXPECT_EQ(below(), 25);
    // Looks at what reached the surface, not only at the window's own record of the frame.
    const auto& quads = f.surface->presented.back();
    ASSERT_EQ(quads.size(), 2u) << "the tall quad and the one below it";
    EXPECT_FLOAT_EQ(quads[1].bounds.origin.y.value, 25);
}

// The outer view must be rendered again for what it reads itself and for what the inner view
// reads, while a label that neither reads must leave both counts at 1.
TEST(ViewTest, WhatNestedCachedViewsReadRendersTheViewsAroundThemAgain)
{
    // The outer view reads its width before its inner view renders, and the
    // inner view reads the hue: a change of either shows.
    struct Outer {
        Entity<Label> width;
        Entity<Reader> inner;
        int* renders;
        AnyElement render(Window&, Context<Outer>& cx)
        {
            ++*renders;
            std::vector<AnyElement> children;
            // This read has to stay ahead of the inner view: it checks that the outer view's own
            // reads are still known after a nested view has recorded its own.
            children.push_back(hue_quad(0.8f, width.read(cx.app).hue));
            children.push_back(AnyView::from(inner).cached(fixed_size(20, 10)).into_any_element());
            Style row;
            row.display = Display::Flex;
            return AnyElement::from(StackElement(std::move(children), row));
        }
    };
    int inner_renders = 0, outer_renders = 0;
    std::optional<Entity<Label>> hue, width, other;
    std::optional<Entity<Outer>> outer;
    WindowFixture f([&](Window&, App& app) {
        if (!outer) {
            hue = app.new_entity<Label>([] { return Label{}; });
            // Here `hue` holds a width of 10 pixels.
            width = app.new_entity<Label>([] { return Label{10}; });
            other = app.new_entity<Label>([] { return Label{}; });
            auto inner = app.new_entity<Reader>([&] { return Reader{*hue, &inner_renders}; });
            outer = app.new_entity<Outer>([&] { return Outer{*width, inner, &outer_renders}; });
        }
        (void)other->read(app);
        return AnyView::from(*outer).cached(fixed_size(40, 10)).into_any_element();
    });
    auto quads = [&] { return f.window().rendered_frame().scene.quads(); };
    ASSERT_EQ(quads().size(), 2u);

    f.app->update([&](App& app) { set_hue(app, *other, 0.5f, true); });
    EXPECT_EQ(outer_renders, 1);
    EXPECT_EQ(inner_renders, 1);

    f.app->update([&](App& app) { set_hue(app, *hue, 0.4f, true); });
    EXPECT_EQ(inner_renders, 2);
    ASSERT_EQ(quads().size(), 2u);
    EXPECT_FLOAT_EQ(quads()[1].fill.color.h, 0.4f);

    f.app->update([&](App& app) { set_hue(app, *width, 15, true); });
    // One render for the first frame, one for the inner view's hue and one for the width make 3.
    EXPECT_EQ(outer_renders, 3) << "read before the inner view rendered";
    ASSERT_EQ(quads().size(), 2u);
    EXPECT_FLOAT_EQ(quads()[0].bounds.size.width.value, 15.0f);
    // The inner view's quad must still show the hue set earlier, 0.4, and not the first one, 0.1.
    EXPECT_FLOAT_EQ(quads()[1].fill.color.h, 0.4f);
}

// A cell with a hitbox, a mouse listener and a text input handler; a press
// on it runs `on_press` inside the listener.
struct Pressable {
    int* renders;
    // A pointer to the test's function, looked up when the press arrives. The test can thus swap
    // the action without the cell being rendered again.
    std::function<void(Window&, App&)>* on_press;
    // Both cells register a listener, but only the one with this set acts, so one press runs the
    // action once.
    bool listens;
    AnyElement render(Window&, Context<Pressable>&)
    {
        ++*renders;
        return AnyElement::from(HookElement(
            sized(20, 10), [](Bounds<Pixels> bounds, Window& w, App&) { w.insert_hitbox(bounds, HitboxBehavior::Normal); },
            [press = on_press, listens = listens](Bounds<Pixels> bounds, Window& w, App&) {
                // Captures copies and not `this`, since the listener is kept in the frame after
                // `render` has returned. Testing for the bubble phase keeps the action from
                // running in capture too, and testing `*press` allows for an empty function.
                w.on_mouse_event([press, listens](const AnyMouseEvent& event, DispatchPhase phase, Window& w, App& a) {
                    if (listens && phase == DispatchPhase::Bubble && event.as<MouseDownEvent>() && *press)
                        (*press)(w, a);
                });
                w.handle_input(std::make_unique<PlatformInputHandler>());
                w.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{0.2f, 0.5f, 0.5f, 1})));
            }));
    }
};

// Lends the frame's input handler out and takes it back, as a platform window does.
class LendingSurface final : public WindowSurface {
public:
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)>) override {}
    void draw(const Scene&) override {}
    // Moving out leaves `handler` null, so a test can tell from the pointer whether the surface
    // holds one.
    std::unique_ptr<PlatformInputHandler> take_input_handler() override { return std::move(handler); }
    void set_input_handler(std::unique_ptr<PlatformInputHandler> h) override { handler = std::move(h); }
    std::unique_ptr<PlatformInputHandler> handler;
};

// A cached view can be replayed only if its last frame still has the listeners and input handler
// it registered. This test draws at moments when one of them is taken out, and checks through the
// two counts which cells had to render again.
TEST(ViewTest, ADrawFromInsideAListenerOrTheInputHandlerReplaysNothingItHolds)
{
    int first = 0, second = 0;
    std::function<void(Window&, App&)> on_press;
    std::optional<Entity<Pressable>> a, b;
    WindowFixture f([&](Window&, App& app) {
        if (!a) {
            a = app.new_entity<Pressable>([&] { return Pressable{&first, &on_press, true}; });
            b = app.new_entity<Pressable>([&] { return Pressable{&second, &on_press, false}; });
        }
        std::vector<AnyElement> children;
        children.push_back(AnyView::from(*a).cached(fixed_size(20, 10)).into_any_element());
        children.push_back(AnyView::from(*b).cached(fixed_size(20, 10)).into_any_element());
        Style row;
        row.display = Display::Flex;
        return AnyElement::from(StackElement(std::move(children), row));
    });
    auto owned = std::make_unique<LendingSurface>();
    // The window takes ownership of the surface, so this pointer is good only while the window
    // keeps it.
    LendingSurface* surface = owned.get();
    f.with_window([&](Window& w, App& cx) {
        w.set_surface(std::move(owned), cx);
        w.refresh();
    });
    f.draw();
    // The draw has handed the frame's handler to the surface, which the last step relies on.
    ASSERT_TRUE(surface->handler);
    // Cleared after the new surface's first frame, so only renders from here on are counted.
    first = second = 0;
    f.draw();
    EXPECT_EQ(first + second, 0) << "both replayed";

    // A press whose listener draws: every listener is out of the frame then.
    int presses = 0;
    on_press = [&](Window& w, App& cx) {
        ++presses;
        // Draws a new frame while the listeners of the old one are still being run.
        w.draw(cx);
    };
    auto press = [&] {
        MouseDownEvent down{MouseButton::left(), {Pixels(5), Pixels(5)}, {}, 1};
        (void)f.platform->window(f.handle)->simulate_input(down);
    };
    press();
    ASSERT_EQ(presses, 1);
    // Nothing was notified, yet both cells render: each had a listener in the old frame, even the
    // cell that ignores the press.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // One listener per cell: none was lost to the nested draw and none was doubled.
    EXPECT_EQ(f.window().rendered_frame().mouse_listeners.size(), 2u);
    on_press = nullptr;
    // An ordinary draw outside any listener, made with no action set, before the press is tried
    // again.
    f.draw();
    on_press = [&](Window&, App&) { ++presses; };
    press();
    EXPECT_EQ(presses, 2) << "the listeners drawn from inside a listener answer";

    // A draw while the platform holds the input handler (the last cell's):
    // that cell renders again, the other is replayed.
    first = second = 0;
    // Moves the handler out of the surface, so the window cannot get it back for the next draw.
    auto held = std::move(surface->handler);
    ASSERT_TRUE(held);
    f.draw();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(surface->handler) << "the new frame's handler is lent";
}

TEST(ViewTest, DebugFormNamesEntityRenderAndCachedStyle)
{
    WindowFixture f([](Window&, App&) { return AnyElement::from(QuadElement("q", sized(1, 1))); });
    int renders = 0;
    Entity<Tile> tile = f.app->new_entity<Tile>([&] { return Tile{&renders}; });
    AnyView view = AnyView::from(tile);
    std::string plain = debug_form(view);
    // The id is read from the entity, so the expected text does not depend on how ids are handed
    // out.
    std::string id = std::to_string(tile.entity_id().as_u64());
    // The render address differs between runs, so the text is checked up to `0x` and from the
    // cached style on.
    EXPECT_TRUE(plain.starts_with("AnyView { entity: AnyEntity { entity_id: " + id + " }, render: 0x")) << plain;
    EXPECT_TRUE(plain.ends_with(", cached_style: None }")) << plain;
    StyleRefinement style;
    // A set field gives the style a form of its own, so an empty style would not match.
    style.aspect_ratio = 2.0f;
    std::string cached = debug_form(view.cached(style));
    EXPECT_NE(cached.find(", cached_style: Some(" + debug_form(style) + ") }"), std::string::npos) << cached;
}

} // namespace
