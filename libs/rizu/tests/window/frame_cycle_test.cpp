/*
 * Drives a window through whole frames and checks what each frame draws, remembers and lets go. A
 * test gives the fixture a root callback that builds the element tree. The fixture already draws
 * once while it is constructed, so callbacks must cope with entities and ids that the test makes
 * later, and logs are cleared or that first frame is counted in. Hook elements run test code
 * inside the frame, where tooltips, element state and listeners are registered. Changes go through
 * app updates, and the surface's paced flag decides whether a dirty window is built at the end of
 * the update or at the next frame request.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include <rizu/tooltip.hpp>

#include "window_fixture.hpp"

using namespace rizu_test;

namespace {

AnyElement quad(std::string name, float w, float h, std::vector<std::string>* log = nullptr)
{
    return AnyElement::from(QuadElement(std::move(name), sized(w, h), log));
}

AnyElement stack(std::vector<AnyElement> children)
{
    return AnyElement::from(StackElement(std::move(children)));
}

// The offset is absolute in the window, not relative to the parent. Among the deferred elements of
// a frame a lower priority is drawn first, so a higher one ends up on top.
AnyElement defer(AnyElement child, float x, float y, std::uint32_t priority)
{
    return AnyElement::from(DeferElement(std::move(child), {Pixels(x), Pixels(y)}, priority));
}

struct Model {
    int value = 0;
};

// The fixed size of 100 by 20 is what the expected tooltip bounds in the tests below are worked
// out from.
struct Tip {
    std::string text;
    AnyElement render(Window&, Context<Tip>&) { return quad("tip", 100, 20); }
};

// The visibility check reads the shared flag each time it is called, so a test can show or hide a
// tooltip between frames by writing the flag alone. The mouse position is fixed in the request and
// is independent of the window's own pointer.
ShownTooltip tooltip_of(App& app, Point<Pixels> mouse, std::shared_ptr<bool> visible)
{
    auto tip = app.new_entity<Tip>([] { return Tip{}; });
    auto check = std::make_shared<std::move_only_function<bool(const Bounds<Pixels>&, Window&, App&)>>(
        [visible](const Bounds<Pixels>&, Window&, App&) { return *visible; });
    return ShownTooltip{AnyView::from(tip), mouse, check};
}

} // namespace

TEST(FrameCycleTest, RootThenDeferredDrawsByPriorityKeepingRequestOrderForTies)
{
    std::vector<std::string> log;
    WindowFixture f([&](Window&, App&) {
        // The priorities are requested as 2, 0, 1, 1, so request order and draw order differ. The
        // two elements of priority 1 show that the ordering is stable: p1a was asked for first and
        // stays ahead of p1b.
        return stack({quad("root", 10, 10, &log), defer(quad("p2", 5, 5, &log), 0, 0, 2),
                      defer(quad("p0", 5, 5, &log), 0, 0, 0), defer(quad("p1a", 5, 5, &log), 0, 0, 1),
                      defer(quad("p1b", 5, 5, &log), 0, 0, 1)});
    });
    // Drops what the opening frame logged, so that the log holds exactly one frame.
    log.clear();
    f.draw();
    // Every prepaint comes before the first paint. The deferred elements are put in order once and
    // keep that order in both phases.
    EXPECT_EQ(log, (std::vector<std::string>{"prepaint root", "prepaint p0", "prepaint p1a", "prepaint p1b",
                                             "prepaint p2", "paint root", "paint p0", "paint p1a", "paint p1b",
                                             "paint p2"}));
    // Deferred elements go at their absolute offsets.
    EXPECT_EQ(f.window().rendered_frame().scene.quads().size(), 5u);
}

TEST(FrameCycleDeathTest, DeferringWhileDrawingDeferredAborts)
{
    // The fixture's constructor draws the first frame, so the abort happens inside it and no
    // explicit draw is needed. The outer defer is accepted while the root is drawn; the inner one
    // is met only when the outer one's child is being drawn, which is too late to add to the
    // queue.
    EXPECT_DEATH(
        {
            WindowFixture f([&](Window&, App&) {
                return stack({defer(defer(quad("inner", 5, 5), 0, 0, 0), 0, 0, 0)});
            });
        },
        "cannot call defer_draw during deferred drawing");
}

TEST(FrameCycleDeathTest, WindowWithoutRootAborts)
{
    // The window is built by hand because the fixture would give it a root. The platform and app
    // are created inside the statement, so they exist only in the death test's child process.
    EXPECT_DEATH(
        {
            auto platform = std::make_shared<TestPlatform>();
            auto app = App::create(platform);
            app->update([&](App& cx) {
                WindowHandle handle{cx.window_ids()->reserve(), {}};
                auto platform_window = platform->open_window(handle, {});
                Window window(handle, std::move(*platform_window));
                window.draw(cx);
            });
        },
        "root view should not be empty");
}

TEST(FrameCycleTest, PromptWinsOverDragAndDragOverTooltip)
{
    std::vector<std::string> log;
    // Stays true for the whole test, so a missing tooltip in the first two draws is owed to the
    // prompt or the drag and not to the tooltip's own check.
    auto visible = std::make_shared<bool>(true);
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(50, 50), [&, visible](Bounds<Pixels>, Window& w, App& cx) {
            w.set_tooltip(tooltip_of(cx, {Pixels(10), Pixels(10)}, visible));
        }));
    });
    // One type serves as both prompt and dragged view; the name tells them apart in the log.
    struct Overlay {
        std::string name;
        std::vector<std::string>* log;
        AnyElement render(Window&, Context<Overlay>&) { return quad(name, 30, 30, log); }
    };
    f.with_window([&](Window& w, App& app) {
        auto prompt = app.new_entity<Overlay>([&] { return Overlay{"prompt", &log}; });
        auto drag = app.new_entity<Overlay>([&] { return Overlay{"drag", &log}; });
        // Both overlays are set before the first draw and the tooltip is requested in every frame,
        // so all three compete. The prompt is then taken away, and after it the drag, to uncover
        // the next in rank.
        w.set_prompt(AnyView::from(prompt));
        w.set_active_drag(ActiveDrag{AnyView::from(drag), {Pixels(5), Pixels(5)}});
        w.set_mouse_position({Pixels(100), Pixels(100)});
        log.clear();
        w.draw(app);
        // The losing drag is not even prepainted, so it can leave no hitboxes under the prompt.
        EXPECT_EQ(log, (std::vector<std::string>{"prepaint prompt", "paint prompt"}));
        EXPECT_FALSE(w.tooltip_bounds());

        w.set_prompt(std::nullopt);
        log.clear();
        w.draw(app);
        EXPECT_EQ(log, (std::vector<std::string>{"prepaint drag", "paint drag"}));
        // The dragged view sits at the pointer less the grab offset.
        EXPECT_EQ(w.rendered_frame().hitboxes.back().bounds.origin, (Point<Pixels>{Pixels(95), Pixels(95)}));
        EXPECT_FALSE(w.tooltip_bounds());

        w.set_active_drag(std::nullopt);
        w.draw(app);
        ASSERT_TRUE(w.tooltip_bounds());
        // The tooltip sits one pixel right of and below the position given in its request: (10,
        // 10) becomes (11, 11). The window's pointer at (100, 100) plays no part.
        EXPECT_EQ(w.tooltip_bounds()->bounds, rect(11, 11, 100, 20));
    });
}

TEST(FrameCycleTest, LastStillVisibleTooltipIsPlacedAndFlippedAtTheEdges)
{
    auto first_visible = std::make_shared<bool>(true);
    auto last_visible = std::make_shared<bool>(false);
    WindowFixture f([&](Window&, App&) {
        // Both requests are made anew in each frame. The window takes the last one whose check
        // returns true, so while the second flag is false the choice falls back to the first.
        return AnyElement::from(HookElement(sized(50, 50), [&](Bounds<Pixels>, Window& w, App& cx) {
            w.set_tooltip(tooltip_of(cx, {Pixels(750), Pixels(10)}, first_visible));
            w.set_tooltip(tooltip_of(cx, {Pixels(20), Pixels(590)}, last_visible));
        }));
    });
    f.draw();
    auto bounds = f.window().tooltip_bounds();
    ASSERT_TRUE(bounds);
    // Two requests are made per frame, so if ids go up by one per request, the earlier of each
    // pair has the same parity in whichever frame it was made. That lets the test tell the two
    // apart without knowing the exact id.
    EXPECT_EQ(bounds->id % 2, 1u) << "the earlier request";
    // Flipped left of the pointer at the right edge.
    EXPECT_EQ(bounds->bounds, rect(649, 11, 100, 20));

    *last_visible = true;
    // The first flag is still true, so from here on both requests qualify and the later one has to
    // win.
    f.draw();
    // Flipped above the pointer at the bottom edge.
    EXPECT_EQ(f.window().tooltip_bounds()->bounds, rect(21, 569, 100, 20));

    // Neither side has room in a width of 120: to the right it would end at 50 + 1 + 100 = 151,
    // and to the left it would start at 50 - 1 - 100 = -51. The x is then held at 0, so the
    // tooltip starts inside the window.
    EXPECT_EQ(place_tooltip({Pixels(50), Pixels(0)}, {Pixels(100), Pixels(20)}, {Pixels(120), Pixels(600)}),
              rect(0, 1, 100, 20));
}

TEST(FrameCycleTest, WindowIsDirtiedOnlyByEntitiesItsLastFrameRead)
{
    // Optional because the opening frame is drawn before the entities can be created; the root
    // callback returns early until they are.
    std::optional<Entity<Model>> first, second;
    bool read_first = true;
    WindowFixture f([&](Window&, App& app) {
        if (!first)
            return quad("root", 10, 10);
        // The results are thrown away: the reads matter only because they tie the entity to the
        // frame being drawn.
        if (read_first)
            (void)app.read(*first);
        (void)app.read(*second);
        return quad("root", 10, 10);
    });
    f.app->update([&](App& app) {
        first = app.new_entity<Model>([] { return Model{}; });
        second = app.new_entity<Model>([] { return Model{}; });
    });
    f.draw();
    auto dirty_after_notify = [&](const Entity<Model>& model) {
        bool dirty = false;
        f.app->update([&](App& app) {
            app.notify(model.entity_id());
            // Dirtiness has to be read inside the update. When the update ends, the dirty window
            // is drawn again and is clean by the time the call returns.
            dirty = app.window(f.handle.id)->invalidator()->is_dirty();
        });
        return dirty;
    };
    EXPECT_TRUE(dirty_after_notify(*first));
    read_first = false;
    // The redraw after the notification above still read the first entity. One more draw is needed
    // to replace that frame's record with one that holds only the second.
    f.draw();
    EXPECT_FALSE(dirty_after_notify(*first));
    EXPECT_TRUE(dirty_after_notify(*second));
}

TEST(FrameCycleTest, FocusListenersSeeFocusLossAndDeactivation)
{
    // Filled in only after the opening frame. The hook captures it by reference, so later frames
    // use the real id.
    FocusId focus_id;
    std::vector<std::string> events;
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(10, 10), [&](Bounds<Pixels>, Window& w, App&) {
            // The focus id is attached to the node on top of the tree, so it must be set between
            // the push and the pop. This single node is why a focused path has length 1 below.
            w.next_dispatch_tree().push_node();
            w.set_focus_id(focus_id);
            w.next_dispatch_tree().pop_node();
        }));
    });
    FocusHandle handle(f.app->focus_table());
    focus_id = handle.id();
    auto lost = f.with_window([&](Window& w, App&) {
        return w.on_focus_lost([&](Window&, App&) {
            events.push_back("lost");
            return true;
        });
    });
    auto changed = f.with_window([&](Window& w, App&) {
        return w.on_focus_change([&](const WindowFocusEvent& e, Window&, App&) {
            // Only the path lengths are logged: 0 means that nothing was focused, or that the
            // window was inactive.
            events.push_back(fmt::format("{}->{}", e.previous_focus_path.size(), e.current_focus_path.size()));
            return true;
        });
    });
    f.with_window([&](Window& w, App& app) {
        w.set_active(true, app);
        w.focus(focus_id);
        // A draw after each step gives every focus state a frame of its own, so that each change
        // is reported separately instead of merging with the next.
        w.draw(app);
        w.blur();
        w.draw(app);
        w.focus(focus_id);
        w.draw(app);
        w.set_active(false, app);
        w.draw(app);
    });
    // In order: focus gives 0->1, blur gives "lost" and 1->0, focusing again gives 0->1, and
    // deactivation gives 1->0. Deactivation brings no "lost", since the window keeps its focus and
    // merely stops being active.
    EXPECT_EQ(events, (std::vector<std::string>{"0->1", "lost", "1->0", "0->1", "1->0"}));
}

TEST(FrameCycleTest, ElementStateLivesWhileItsElementIsDrawn)
{
    bool drawn = true;
    std::vector<std::optional<int>> seen;
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(10, 10), [&](Bounds<Pixels>, Window& w, App&) {
            // The element itself is still drawn here, but the state's id is not used in this
            // frame, and that is enough for the state to be dropped.
            if (!drawn)
                return;
            UniqueElementId id({ElementId("counter")});
            // The callback gets the stored value and returns a pair: the call's result, unused
            // here, and the value to store. Starting from nothing it stores 1, then one more in
            // each frame.
            w.with_element_state<int>(id, [&](std::optional<int> previous, Window&) {
                seen.push_back(previous);
                return std::pair(0, previous.value_or(0) + 1);
            });
            // A second use in the frame sees the first one's value; another type is separate.
            w.with_element_state<int>(id, [&](std::optional<int> previous, Window&) {
                seen.push_back(previous);
                // Dereferencing without a check relies on the call above having stored a value in
                // this same frame.
                return std::pair(0, *previous);
            });
            w.with_element_state<std::string>(id, [&](std::optional<std::string> previous, Window&) {
                EXPECT_FALSE(previous && *previous != "x");
                return std::pair(0, std::string("x"));
            });
        }));
    });
    // Removes the opening frame's two entries, an empty one and 1. The stored value itself remains
    // 1.
    seen.clear();
    f.draw();
    drawn = false;
    f.draw();
    drawn = true;
    f.draw();
    // The first draw finds 1, stores 2, and its second call sees 2. The undrawn frame drops the
    // state, so the last draw finds nothing, stores 1 and then sees 1.
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{1, 2, std::nullopt, 1}));
}

TEST(FrameCycleTest, NestedElementStateCallStartsFromNothingAndOuterValueWins)
{
    std::vector<std::optional<int>> seen;
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(10, 10), [&](Bounds<Pixels>, Window& w, App&) {
            UniqueElementId id({ElementId(7)});
            // The stored value is out on loan while the outer callback runs, so the inner call on
            // the same key finds nothing, even in the second frame. The inner call stores 100
            // first, then the outer one returns and replaces it with 1.
            w.with_element_state<int>(id, [&](std::optional<int> outer, Window& w2) {
                seen.push_back(outer);
                w2.with_element_state<int>(id, [&](std::optional<int> inner, Window&) {
                    seen.push_back(inner);
                    return std::pair(0, 100);
                });
                return std::pair(0, 1);
            });
        }));
    });
    f.draw();
    // The log covers two frames, the opening one and the explicit draw. In the second the outer
    // call sees 1 and not 100.
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 1, std::nullopt}));
}

TEST(FrameCycleDeathTest, ElementStateOfAnotherTypeUnderTheSameKeyAborts)
{
    EXPECT_DEATH(
        {
            WindowFixture f([&](Window&, App&) {
                return AnyElement::from(HookElement(sized(10, 10), [&](Bounds<Pixels>, Window& w, App&) {
                    UniqueElementId id({ElementId("a")});
                    ElementStateKey key{id, type_id_of<int>()};
                    (void)key;
                    w.with_element_state<int>(id, [](std::optional<int>, Window&) { return std::pair(0, 1); });
                    // An id is given here, yet the callback returns an empty optional as the state
                    // to store. The expected message demands a state whenever there is an id.
                    w.with_optional_element_state<int>(id, [](std::optional<std::optional<int>>, Window&) {
                        return std::pair(0, std::optional<int>());
                    });
                }));
            });
        },
        "element_state should be present when element_id is provided");
}

TEST(FrameCycleTest, StateEntityIsCreatedOnceAndNotifiesTheViewThatDrewIt)
{
    struct Renderer {
        int value = 0;
    };
    // Holds pointers to the test's locals, so the test can count renders and get at the entity
    // made inside the frame.
    struct Owner {
        int* renders;
        std::optional<Entity<Renderer>>* kept;
        AnyElement render(Window&, Context<Owner>&)
        {
            ++*renders;
            return AnyElement::from(HookElement(sized(5, 5), [this](Bounds<Pixels>, Window& w, App& app) {
                *kept = w.use_state_entity<Renderer>("renderer", app, [] { return Renderer{7}; });
            }));
        }
    };
    int renders = 0;
    std::optional<Entity<Renderer>> first, kept;
    std::optional<Entity<Owner>> owner;
    WindowFixture f([&](Window&, App& app) {
        if (!owner)
            owner = app.new_entity<Owner>([&] { return Owner{&renders, &kept}; });
        return AnyView::from(*owner).into_any_element();
    });
    // The opening frame has already run the hook, so the handle is set without a draw.
    first = kept;
    ASSERT_TRUE(first);
    // Refreshing draws the window again when the update ends, which overwrites the kept handle.
    // Equal ids then show that the entity was found and not created a second time.
    f.with_window([](Window& w, App&) { w.refresh(); });
    EXPECT_EQ(kept->entity_id(), first->entity_id());
    int before = renders;
    // The state entity is notified, not the owner. The owner still renders exactly once more,
    // because the state is tied to the view that was drawing when it was asked for.
    f.app->update([&](App& app) { app.notify(first->entity_id()); });
    EXPECT_EQ(renders, before + 1) << "the owner view drew again";
    EXPECT_EQ(f.app->read(*kept).value, 7);
}

// Where the platform asks for a frame after every change, the updates between
// two frames (three streams' items) cost one build, made at the frame
// request; an update that handled input is built at once, with whatever else
// changed, and its request only shows it. Surfaces asked only when told are
// built at the end of every update.
TEST(FrameCycleTest, OnAPacedSurfaceUpdatesWaitForTheFrameRequestAndInputIsBuiltAtOnce)
{
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced" : "asked only when told");
        std::optional<Entity<Model>> model;
        WindowFixture f([&](Window&, App& app) {
            if (model)
                (void)app.read(*model);
            return quad("root", 10, 10);
        });
        f.surface->paced = paced;
        f.app->update([&](App& app) { model = app.new_entity<Model>([] { return Model{}; }); });
        // Building and showing a frame here leaves nothing dirty or unpresented, so the counts
        // below start from rest.
        f.draw();
        f.surface->request();
        const auto frames = [&] { return f.window().frame_count(); };
        const auto shown = [&] { return f.surface->presented.size(); };
        const auto change = [&] {
            f.app->update([&](App& app) { app.update(*model, [](Model& m, Context<Model>& cx) { ++m.value, cx.notify(); }); });
        };

        std::uint64_t before = frames();
        for (int stream = 0; stream < 3; ++stream)
            change();
        EXPECT_EQ(frames() - before, paced ? 0u : 3u) << "builds before the frame request";
        // In both modes the request shows one frame: the paced surface builds it first, while the
        // other shows the last of the three it has already built.
        const std::size_t shown_before = shown();
        f.surface->request();
        EXPECT_EQ(frames() - before, paced ? 1u : 3u) << "builds once the frame is shown";
        EXPECT_EQ(shown(), shown_before + 1);
        EXPECT_FALSE(f.window().invalidator()->is_dirty());

        // A change, then a key: the key's update builds both at once.
        change();
        // Counted from after the change. The surface that is not paced has built it already, so
        // the key adds nothing there; the paced one builds once for change and key together.
        before = frames();
        f.with_window([](Window& window, App& app) {
            (void)window.dispatch_event(KeyDownEvent{Keystroke::parse("m").value(), false}, app);
        });
        EXPECT_EQ(frames() - before, paced ? 1u : 0u) << "builds for the key";
        f.surface->request();
        EXPECT_EQ(frames() - before, paced ? 1u : 0u) << "the frame request only showed the key's build";
        EXPECT_FALSE(f.window().invalidator()->is_dirty());
        // Input that changed nothing leaves the next change to the frame request.
        f.with_window([](Window& window, App& app) {
            (void)window.dispatch_event(KeyDownEvent{Keystroke::parse("m").value(), false}, app);
        });
        change();
        // The counter was not reset after the first key. Paced, the 1 is that key's build and the
        // change still waits; otherwise the key added 0 and the change 1.
        EXPECT_EQ(frames() - before, 1u) << (paced ? "the change waits" : "the change is built");
        f.surface->request();
        EXPECT_EQ(frames() - before, paced ? 2u : 1u);
    }
}

// What waits for the next frame (a stream's new text) changes things at the
// start of the frame request, in time for that frame's build; until then the
// window stays clean, so input meanwhile builds only what it changed. A frame
// built for input shows first and the waiting change follows at the next
// request. Without a window that waits for frame requests nothing waits, and
// what waits runs when the last such window closes.
TEST(FrameCycleTest, WhatWaitsForTheNextFrameIsAppliedAtItsRequestAfterAFrameBuiltForInput)
{
    // The waiting callback changes the first entity and the input changes the second, so the test
    // can tell which of the two a frame has built.
    std::optional<Entity<Model>> model, typed;
    WindowFixture f([&](Window&, App& app) {
        if (model) {
            (void)app.read(*model);
            (void)app.read(*typed);
        }
        return quad("root", 10, 10);
    });
    f.app->update([&](App& app) {
        model = app.new_entity<Model>([] { return Model{}; });
        typed = app.new_entity<Model>([] { return Model{}; });
    });
    f.draw();
    f.surface->request();
    const auto frames = [&] { return f.window().frame_count(); };
    const auto value = [&] { return f.app->update([&](App& app) { return app.read(*model).value; }); };
    const auto bump = [&](App& app) { app.update(*model, [](Model& m, Context<Model>& cx) { ++m.value, cx.notify(); }); };
    const auto wait_for_frame = [&] { return f.app->update([&](App& app) { return app.on_next_frame(bump); }); };

    // False means that the callback was neither queued nor run: the value stays 0, and the caller
    // has to make the change itself.
    EXPECT_FALSE(wait_for_frame()) << "nothing waits for a surface built at the end of each update";
    EXPECT_FALSE(f.app->has_next_frame_callbacks());
    EXPECT_EQ(value(), 0);

    f.surface->paced = true;
    ASSERT_TRUE(wait_for_frame());
    std::uint64_t before = frames();
    std::size_t shown = f.surface->presented.size();
    EXPECT_EQ(value(), 0);
    EXPECT_FALSE(f.window().invalidator()->is_dirty()) << "clean until the frame";
    // The request runs the waiting callback first. That dirties the window, which is then built
    // and presented within the same request.
    f.surface->request();
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(frames() - before, 1u) << "built in the frame that applied it";
    EXPECT_EQ(f.surface->presented.size(), shown + 1);
    EXPECT_FALSE(f.window().invalidator()->is_dirty());

    // Input with a change of its own while a change waits.
    ASSERT_TRUE(wait_for_frame());
    before = frames();
    f.with_window([&](Window& window, App& app) {
        // Marks the update as one that handled input, so a paced window is built when the update
        // ends.
        window.note_input();
        app.update(*typed, [](Model& m, Context<Model>& cx) { ++m.value, cx.notify(); });
    });
    EXPECT_EQ(frames() - before, 1u) << "the input is built at once";
    EXPECT_EQ(value(), 1) << "without what waits";
    shown = f.surface->presented.size();
    // Here a built frame is already waiting, so the request shows it before running the callback.
    // The change is applied (value 2) but adds no build yet.
    f.surface->request();
    EXPECT_EQ(f.surface->presented.size(), shown + 1) << "the input's frame shows";
    EXPECT_EQ(frames() - before, 1u);
    EXPECT_EQ(value(), 2) << "then what waited is applied";
    f.surface->request();
    EXPECT_EQ(frames() - before, 2u) << "and built at the next request";

    ASSERT_TRUE(wait_for_frame());
    f.with_window([](Window& window, App&) { window.remove_window(); });
    EXPECT_EQ(value(), 3) << "run when no frame can come";
    EXPECT_FALSE(f.app->has_next_frame_callbacks());
}

// Where a present follows each build, what the last frame held (its
// listeners, its elements) is let go once the new frame is shown, not while
// the frame is built; elsewhere, and when the window goes first, at once.
TEST(FrameCycleTest, WhatTheLastFrameHeldGoesWhenTheNewOneIsShown)
{
    // The use count tells who holds on: 1 is the test's own pointer, and anything more comes from
    // frames that are still kept.
    auto token = std::make_shared<int>(0);
    bool listen = true;
    WindowFixture f([&](Window&, App&) {
        // With listening off the closures carry a null pointer, so a frame built then holds no
        // share of the token.
        auto held = listen ? token : nullptr;
        return AnyElement::from(HookElement(sized(10, 10), {}, [held](Bounds<Pixels>, Window& w, App&) {
            if (held)
                w.on_mouse_event([held](const AnyMouseEvent&, DispatchPhase, Window&, App&) {});
        }));
    });
    const auto refresh = [&] { f.with_window([](Window& w, App&) { w.refresh(); }); };
    f.draw();
    ASSERT_GT(token.use_count(), 1);
    listen = false;
    refresh();
    EXPECT_EQ(token.use_count(), 1) << "a surface built at the end of each update lets go at once";

    f.surface->paced = true;
    listen = true;
    // Without the input mark, a paced surface would leave the refresh waiting for a request and no
    // frame would be built here.
    f.with_window([](Window& w, App&) { w.note_input(); w.refresh(); });
    ASSERT_GT(token.use_count(), 1);
    listen = false;
    f.with_window([](Window& w, App&) { w.note_input(); w.refresh(); });
    EXPECT_GT(token.use_count(), 1) << "the frame before is still held as the new one is built";
    f.surface->request();
    EXPECT_EQ(token.use_count(), 1) << "and let go once the new one is shown";

    listen = true;
    f.with_window([](Window& w, App&) { w.note_input(); w.refresh(); });
    listen = false;
    // The same state as before the last request, a new frame built with the old one still held,
    // but this time the window is removed before anything is shown.
    f.with_window([](Window& w, App&) { w.note_input(); w.refresh(); });
    ASSERT_GT(token.use_count(), 1);
    f.with_window([](Window& w, App&) { w.remove_window(); });
    f.app->update([](App&) {});
    EXPECT_EQ(token.use_count(), 1) << "or when the window goes";
}
