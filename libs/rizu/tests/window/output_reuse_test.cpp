/*
 * Checks that a window can build a frame by replaying a cached view's earlier output, and that hit
 * testing picks the right hitboxes. Small views count their renders through a pointer into the
 * test, which tells a rendered view from a replayed one. Build closures read test-owned entities
 * by reference, and an update that leaves the window dirty draws it before returning, so
 * rendered_frame() can be checked straight afterwards. The hit_test() cases need no window and
 * pass their hitboxes in directly, listed from bottom to top.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include "window_fixture.hpp"

using namespace rizu_test;

namespace {

// Leaves a hitbox from prepaint, and a cursor style and a quad from paint, so a replay that loses
// one of these kinds shows up in the counts. renders must point at a live counter before the first
// render, which writes through it.
struct Cell {
    int index = 0;
    int width = 10;
    int* renders = nullptr;
    AnyElement render(Window&, Context<Cell>&)
    {
        ++*renders;
        float w = static_cast<float>(width);
        // x only feeds the colour, so that cells differ: index 3 gives 60 and the hue 60 / 400 =
        // 0.15, index 7 gives 140 and 0.35. The position comes from the layout bounds.
        float x = static_cast<float>(index * 20);
        return AnyElement::from(HookElement(
            sized(w, 10),
            [](Bounds<Pixels> bounds, Window& window, App&) {
                window.insert_hitbox(bounds, HitboxBehavior::Normal);
            },
            [x](Bounds<Pixels> bounds, Window& window, App&) {
                window.set_cursor_style(CursorStyle::PointingHand, std::nullopt);
                window.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{x / 400, 0.5f, 0.5f, 1})));
            }));
    }
};

} // namespace

// Draws eight cells, changes one, then forces all of them. The frame mixed from one fresh and
// seven replayed cells has to equal the one in which all eight rendered.
TEST(OutputReuseTest, CachedViewsRepeatTheirOutputAndMatchAForcedRefresh)
{
    int renders = 0;
    // Declared before the fixture, because the build closure refers to it and first runs while the
    // window opens, when the list is still empty.
    std::vector<Entity<Cell>> cells;
    WindowFixture f([&](Window&, App&) {
        std::vector<AnyElement> children;
        // A cached view that was not notified can be shown without calling its render(), which is
        // what the counter checks.
        for (auto& cell : cells)
            children.push_back(AnyView::from(cell).cached(fixed_size(20, 10)).into_any_element());
        Style row;
        row.display = Display::Flex;
        return AnyElement::from(StackElement(std::move(children), row));
    });
    f.app->update([&](App& app) {
        for (int i = 0; i < 8; ++i)
            cells.push_back(app.new_entity<Cell>([&] { return Cell{i, 10, &renders}; }));
        // The list is a plain variable the window does not watch, so the redraw that picks up the
        // new cells has to be asked for.
        app.window(f.handle.id)->refresh();
    });
    ASSERT_EQ(renders, 8);
    ASSERT_EQ(f.window().rendered_frame().scene.quads().size(), 8u);

    renders = 0;
    f.app->update([&](App& app) {
        app.update(cells[3], [](Cell& cell, Context<Cell>& cx) {
            cell.width = 15;
            // Without notify() the new width would be a silent field write and the cached output
            // would stay in use.
            cx.notify();
        });
    });
    EXPECT_EQ(renders, 1) << "only the notified view renders again";
    // A copy, since the forced refresh below draws another frame.
    auto reused = f.window().rendered_frame().scene.quads();
    // One cell adds its output anew and seven have theirs repeated, 1 + 7 = 8 for hitboxes and
    // cursor styles alike.
    EXPECT_EQ(f.window().rendered_frame().hitboxes.size(), 8u);
    EXPECT_EQ(f.window().rendered_frame().cursor_styles.size(), 8u);

    renders = 0;
    // refresh() bypasses the cache, so all eight render from unchanged state and must give the
    // same quads byte for byte.
    f.with_window([](Window& w, App&) { w.refresh(); });
    EXPECT_EQ(renders, 8);
    EXPECT_TRUE(same_quads(reused, f.window().rendered_frame().scene.quads()));

    // A reused view keeps dirtying the window through what it read.
    bool dirty = false;
    f.app->update([&](App& app) {
        app.notify(cells[5].entity_id());
        // Read inside the update, before it returns and the window is drawn.
        dirty = app.window(f.handle.id)->invalidator()->is_dirty();
    });
    EXPECT_TRUE(dirty);
}

namespace {

// Paints nothing but keeps what its slot holds alive while shown.
struct Holder {
    // render() copies the pointer out of the slot, so resetting the slot has no effect on output
    // already made and shows only at the next render.
    std::shared_ptr<int>* slot = nullptr;
    int* renders = nullptr;
    AnyElement render(Window&, Context<Holder>&)
    {
        ++*renders;
        return AnyElement::from(HookElement(sized(10, 10), nullptr,
                                            [r = *slot](Bounds<Pixels>, Window& window, App&) {
                                                // After the slot was reset, a new render captures
                                                // null and there is nothing to keep.
                                                if (r)
                                                    window.keep_while_shown(r);
                                            }));
    }
};

} // namespace

// What a paint keeps lives while a frame shows it: through frames that
// replay a cached view's output too, and no longer once the view is gone.
TEST(OutputReuseTest, WhatAPaintKeepsLivesWhileAFrameShowsIt)
{
    int renders = 0;
    std::vector<Entity<Holder>> holders;
    WindowFixture f([&](Window&, App&) {
        std::vector<AnyElement> children;
        for (auto& holder : holders)
            children.push_back(AnyView::from(holder).cached(fixed_size(10, 10)).into_any_element());
        Style row;
        row.display = Display::Flex;
        return AnyElement::from(StackElement(std::move(children), row));
    });
    // The test's own references live outside the views, so letting them go
    // leaves the views' output as it was.
    std::shared_ptr<int> slots[2] = {std::make_shared<int>(0), std::make_shared<int>(1)};
    // Weak pointers watch the two ints without prolonging their lives.
    std::weak_ptr<int> first = slots[0], second = slots[1];
    f.app->update([&](App& app) {
        for (auto& slot : slots)
            holders.push_back(app.new_entity<Holder>([&] { return Holder{&slot, &renders}; }));
        app.window(f.handle.id)->refresh();
    });
    ASSERT_EQ(renders, 2);
    // From here on only the views' output owns the ints.
    slots[0].reset();
    slots[1].reset();
    EXPECT_FALSE(first.expired());
    EXPECT_FALSE(second.expired());

    renders = 0;
    // In each round the update draws the notified second view, and draw() then adds a frame in
    // which neither view is dirty. One render per notify makes 2, while the first view is replayed
    // throughout.
    for (int i = 0; i < 2; ++i) {
        f.app->update([&](App& app) { app.notify(holders[1].entity_id()); });
        f.draw();
    }
    EXPECT_EQ(renders, 2) << "the second view renders again, the first view's output is replayed";
    EXPECT_FALSE(first.expired()) << "the replayed output still shows it";
    EXPECT_TRUE(second.expired()) << "the view painted again without it";

    f.app->update([&](App& app) {
        // With the list empty the next build has no children, so there is no view left whose
        // output could be replayed.
        holders.clear();
        app.window(f.handle.id)->refresh();
    });
    // Adds a frame after the update's own, so that expiry is checked once the views have been gone
    // for more than one frame.
    f.draw();
    EXPECT_TRUE(first.expired());
}

namespace {

// Two pictures in one place, of which a clock of 150 ms steps shows one.
struct Spinner {
    AnyElement render(Window&, Context<Spinner>&)
    {
        return AnyElement::from(HookElement(sized(20, 10), nullptr, [](Bounds<Pixels> bounds, Window& window, App&) {
            // The step follows from the time since Instant{} divided by 150 ms: 10 ms falls in
            // step 0, 160 ms in step 1.
            const StepClock clock{Instant{}, std::chrono::milliseconds(150), 2};
            // Both pictures go into the frame, each tied to its step, so switching later needs no
            // render. The hue is 0 for k = 0 and 0.5 for k = 1.
            for (std::uint32_t k = 0; k < 2; ++k)
                window.paint_step(clock, k, [&] {
                    window.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{0.5f * k, 0.5f, 0.5f, 1})));
                });
        }));
    }
};

// The quads the window shows (a switched-away step has no size), by colour.
std::vector<float> shown_hues(Window& window)
{
    std::vector<float> hues;
    for (const Quad& q : window.rendered_frame().scene.quads())
        if (q.bounds.size.width.value > 0)
            hues.push_back(q.fill.color.h);
    return hues;
}

} // namespace

// A replay has to carry the stepped entries along with the quads, or show_steps() would have
// nothing to switch for the spinner.
TEST(OutputReuseTest, SteppedPicturesOfAReplayedViewStillSwitch)
{
    int renders = 0;
    // Optional, because entities are made through the app, which exists only once the fixture is
    // built.
    std::optional<Entity<Spinner>> spinner;
    std::optional<Entity<Cell>> cell;
    WindowFixture f([&](Window&, App&) {
        std::vector<AnyElement> children;
        // The window's first frame comes before the views exist.
        if (spinner && cell) {
            children.push_back(AnyView::from(*spinner).cached(fixed_size(20, 10)).into_any_element());
            children.push_back(AnyView::from(*cell).cached(fixed_size(20, 10)).into_any_element());
        }
        Style row;
        row.display = Display::Flex;
        return AnyElement::from(StackElement(std::move(children), row));
    });
    f.app->update([&](App& app) {
        spinner = app.new_entity<Spinner>([] { return Spinner{}; });
        // Index 1 gives the hue 20 / 400 = 0.05, distinct from the spinner's 0 and 0.5.
        cell = app.new_entity<Cell>([&] { return Cell{1, 10, &renders}; });
        app.window(f.handle.id)->refresh();
    });
    // The spinner's view is replayed, the cell's drawn again.
    f.app->update([&](App& app) {
        app.update(*cell, [](Cell& c, Context<Cell>& cx) {
            c.width = 15;
            cx.notify();
        });
    });
    // Both entries belong to the spinner, whose view was not notified for this frame.
    ASSERT_EQ(f.window().rendered_frame().stepped.size(), 2u);
    // Counts from Instant{}, the same origin as the spinner's clock.
    const auto at = [](int ms) { return Instant{} + std::chrono::milliseconds(ms); };
    // The result is not checked, as it depends on the step the frame was drawn with. The call
    // brings the window to step 0 whatever that was.
    f.window().show_steps(at(10));
    const auto first = shown_hues(f.window());
    EXPECT_TRUE(f.window().show_steps(at(160))) << "the next step switches";
    const auto second = shown_hues(f.window());
    ASSERT_EQ(first.size(), 2u) << "one step of the spinner, and the cell";
    ASSERT_EQ(second.size(), 2u);
    // The spinner's hue goes from 0 to 0.5, while the cell's 0.05 is in both lists.
    EXPECT_NE(first, second);
    EXPECT_FALSE(f.window().show_steps(at(170))) << "nothing to switch within a step";
}

TEST(HitTestTest, BehavioursCutTheStackBelowThem)
{
    // All boxes share one place, so their order in the list and their behaviour decide the result.
    // The mask is larger than the box and cuts nothing.
    auto box = [](std::uint64_t id, HitboxBehavior behavior) {
        return Hitbox{HitboxId{id}, rect(0, 0, 10, 10), {}, ContentMask<Pixels>::covering(rect(0, 0, 100, 100)),
                      behavior};
    };
    Point<Pixels> inside{Pixels(5), Pixels(5)};
    // Keeps the order of the hit test, which is topmost first.
    auto ids = [](const HitTest& t) {
        std::vector<std::uint64_t> out;
        for (auto id : t.ids)
            out.push_back(id.value);
        return out;
    };

    // Bottom A, middle B blocking hover, top C.
    auto t = hit_test({box(1, HitboxBehavior::Normal), box(2, HitboxBehavior::BlockMouseExceptScroll),
                       box(3, HitboxBehavior::Normal)},
                      inside);
    EXPECT_EQ(ids(t), (std::vector<std::uint64_t>{3, 2, 1}));
    // The counts apply from the front of the ids: the first 2 of {3, 2, 1} are hovered, so box 1
    // is listed but not hovered, while all 3 still take scrolling.
    EXPECT_EQ(t.hover_count, 2u);
    EXPECT_EQ(t.scroll_x_count, 3u);
    EXPECT_FALSE(t.is_hovered(HitboxId{1}));
    EXPECT_TRUE(t.is_hovered(HitboxId{2}));

    t = hit_test({box(1, HitboxBehavior::Normal), box(2, HitboxBehavior::BlockMouse), box(3, HitboxBehavior::Normal)},
                 inside);
    // BlockMouse ends the list at its own box, so box 1 is missing altogether.
    EXPECT_EQ(ids(t), (std::vector<std::uint64_t>{3, 2}));

    t = hit_test({box(1, HitboxBehavior::Normal), box(2, HitboxBehavior::BlockScrollY)}, inside);
    // The box below still counts for x, giving 2, but not for y, where only the blocking box
    // itself is left.
    EXPECT_EQ(t.scroll_x_count, 2u);
    EXPECT_EQ(t.scroll_y_count, 1u);
    t = hit_test({box(1, HitboxBehavior::Normal), box(2, HitboxBehavior::BlockScroll)}, inside);
    EXPECT_EQ(t.scroll_x_count, 1u);
    EXPECT_EQ(t.scroll_y_count, 1u);

    // Left and top edges are inside, right and bottom edges outside.
    EXPECT_EQ(hit_test({box(1, HitboxBehavior::Normal)}, {Pixels(0), Pixels(0)}).ids.size(), 1u);
    EXPECT_EQ(hit_test({box(1, HitboxBehavior::Normal)}, {Pixels(10), Pixels(5)}).ids.size(), 0u);
    EXPECT_EQ(hit_test({box(1, HitboxBehavior::Normal)}, {Pixels(5), Pixels(10)}).ids.size(), 0u);

    // The content mask clips the test area.
    auto clipped = box(1, HitboxBehavior::Normal);
    clipped.content_mask = ContentMask<Pixels>::covering(rect(0, 0, 4, 4));
    // (5, 5) lies in the 10 by 10 box but beyond the mask, which ends at 4.
    EXPECT_EQ(hit_test({clipped}, inside).ids.size(), 0u);

    // A zero matrix is ignored; the translation still applies; a scale is inverted.
    auto moved = box(1, HitboxBehavior::Normal);
    moved.transform.rotation_scale = {{{0, 0}, {0, 0}}};
    moved.transform.translation = {20, 0};
    // 25 - 20 = 5 in the box's own space, which is inside.
    EXPECT_EQ(hit_test({moved}, {Pixels(25), Pixels(5)}).ids.size(), 1u);
    auto scaled = box(1, HitboxBehavior::Normal);
    scaled.transform.rotation_scale = {{{2, 0}, {0, 2}}};
    // Dividing by the scale gives 15 / 2 = 7.5, inside the box, and below 25 / 2 = 12.5, past its
    // edge at 10.
    EXPECT_EQ(hit_test({scaled}, {Pixels(15), Pixels(15)}).ids.size(), 1u);
    EXPECT_EQ(hit_test({scaled}, {Pixels(25), Pixels(5)}).ids.size(), 0u);
}

// The frame drawn while the fixture is built records the ranges, and the next one uses each range
// twice. Hitboxes and quads are copied both times. Listeners and tooltip requests are moved by the
// first use, so the second leaves empty slots in their lists.
TEST(OutputReuseTest, ReusingARangeTwiceCopiesTwiceAndMovesOnce)
{
    auto visible = std::make_shared<bool>(true);
    // Captured by reference and set after construction, so the same hooks first record and then
    // replay.
    bool reuse = false;
    IndexRange<PrepaintIndex> prepaint_range{};
    IndexRange<PaintIndex> paint_range{};
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(
            sized(10, 10),
            [&](Bounds<Pixels> bounds, Window& w, App& app) {
                if (reuse) {
                    w.reuse_prepaint(prepaint_range);
                    w.reuse_prepaint(prepaint_range);
                    return;
                }
                // The two index reads must enclose all that is to be repeated; output added before
                // start or after end is not in the range.
                prepaint_range.start = w.prepaint_index();
                w.insert_hitbox(bounds, HitboxBehavior::Normal);
                struct Tip {
                    AnyElement render(Window&, Context<Tip>&)
                    {
                        return AnyElement::from(BoxElement(sized(5, 5)));
                    }
                };
                auto tip = app.new_entity<Tip>([] { return Tip{}; });
                // The check answers true for the whole test, so it never gives a reason to hide
                // the tooltip.
                auto check = std::make_shared<std::move_only_function<bool(const Bounds<Pixels>&, Window&, App&)>>(
                    [visible](const Bounds<Pixels>&, Window&, App&) { return *visible; });
                w.set_tooltip(ShownTooltip{AnyView::from(tip), {}, check});
                prepaint_range.end = w.prepaint_index();
            },
            [&](Bounds<Pixels> bounds, Window& w, App&) {
                if (reuse) {
                    w.reuse_paint(paint_range);
                    w.reuse_paint(paint_range);
                    return;
                }
                // Paint output is marked by an index type of its own, so this phase records and
                // reuses a separate range.
                paint_range.start = w.paint_index();
                w.on_mouse_event([](const AnyMouseEvent&, DispatchPhase, Window&, App&) {});
                w.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{0, 0, 0, 1})));
                paint_range.end = w.paint_index();
            }));
    });
    reuse = true;
    // Has to exist before the draw, during which the tooltip error is logged.
    xlog::LogCapture capture;
    f.draw();
    const Frame& frame = f.window().rendered_frame();
    EXPECT_EQ(frame.hitboxes.size(), 2u);
    EXPECT_EQ(frame.scene.quads().size(), 2u);
    ASSERT_EQ(frame.mouse_listeners.size(), 2u);
    EXPECT_TRUE(frame.mouse_listeners[0].has_value());
    EXPECT_FALSE(frame.mouse_listeners[1].has_value());
    ASSERT_EQ(frame.tooltip_requests.size(), 2u);
    EXPECT_TRUE(frame.tooltip_requests[0].has_value());
    EXPECT_FALSE(frame.tooltip_requests[1].has_value());
    // The empty slot is walked first and logged; the moved request is shown.
    EXPECT_EQ(capture.records(xlog::Level::Error, "rizu::window::window::tooltip").size(), 1u);
    EXPECT_TRUE(f.window().tooltip_bounds());
}

TEST(OutputReuseTest, DeferredDrawsInsideReusedOutputRepeatTheirOwnRanges)
{
    // A view whose only output is deferred: replaying it must repeat the request as well as what
    // the request drew.
    struct Popup {
        int* renders;
        AnyElement render(Window&, Context<Popup>&)
        {
            ++*renders;
            auto overlay = AnyElement::from(QuadElement("overlay", sized(30, 30)));
            return AnyElement::from(DeferElement(std::move(overlay), {Pixels(100), Pixels(100)}, 1));
        }
    };
    int renders = 0;
    std::optional<Entity<Popup>> popup;
    std::optional<Entity<Cell>> cell;
    // A separate counter, so that renders counts the popup alone.
    int cell_renders = 0;
    WindowFixture f([&](Window&, App& app) {
        // Made during the first build, so the opening frame already shows both views and no
        // refresh is needed.
        if (!popup) {
            popup = app.new_entity<Popup>([&] { return Popup{&renders}; });
            cell = app.new_entity<Cell>([&] { return Cell{0, 10, &cell_renders}; });
        }
        std::vector<AnyElement> children;
        children.push_back(AnyView::from(*popup).cached(fixed_size(30, 30)).into_any_element());
        children.push_back(AnyView::from(*cell).cached(fixed_size(20, 10)).into_any_element());
        return AnyElement::from(StackElement(std::move(children)));
    });
    // Collects the hitboxes of the overlay and the cell in frame order, so the comparison also
    // catches a changed count or order.
    auto overlay_bounds = [&] {
        std::vector<Bounds<Pixels>> out;
        for (const auto& hitbox : f.window().rendered_frame().hitboxes)
            out.push_back(hitbox.bounds);
        return out;
    };
    auto before = overlay_bounds();
    ASSERT_EQ(f.window().rendered_frame().deferred_draws.size(), 1u);
    EXPECT_FALSE(f.window().rendered_frame().deferred_draws[0].element) << "no arena handle outlives its frame";

    f.app->update([&](App& app) { app.notify(cell->entity_id()); });
    // This is still the one render of the opening frame, as the counter is not reset.
    EXPECT_EQ(renders, 1) << "the popup's view was reused";
    const Frame& frame = f.window().rendered_frame();
    ASSERT_EQ(frame.deferred_draws.size(), 1u);
    EXPECT_FALSE(frame.deferred_draws[0].element);
    EXPECT_EQ(overlay_bounds(), before);
    // One quad is the overlay's, the other the cell's.
    EXPECT_EQ(frame.scene.quads().size(), 2u);
    // The re-created request hangs under the rebuilt node of the deferring
    // element, a child of its view's node.
    auto node = frame.dispatch_tree.view_node(popup->entity_id());
    ASSERT_TRUE(node);
    EXPECT_EQ(frame.dispatch_tree.node(frame.deferred_draws[0].parent_node).parent, node);

    // Once more, from a frame whose deferred draw was itself carried over.
    f.app->update([&](App& app) { app.notify(cell->entity_id()); });
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(overlay_bounds(), before);
}

// Close lies over the right 20 pixels of Drag, yet Drag answers at x = 90 because it was
// registered first. This differs from hit_test(), which puts the topmost box first.
TEST(HitTestTest, WindowControlsAnswerTheFirstRegisteredUnderThePointer)
{
    WindowFixture f([](Window&, App&) {
        return AnyElement::from(HookElement(sized(100, 30), [](Bounds<Pixels>, Window& w, App&) {
            w.insert_window_control_hitbox(WindowControlArea::Drag, w.insert_hitbox(rect(0, 0, 100, 30), HitboxBehavior::Normal));
            w.insert_window_control_hitbox(WindowControlArea::Close, w.insert_hitbox(rect(80, 0, 20, 30), HitboxBehavior::Normal));
        }));
    });
    auto at = [&](float x, float y) {
        f.with_window([&](Window& w, App&) { w.set_mouse_position({Pixels(x), Pixels(y)}); });
        return f.window().hit_test_window_control();
    };
    EXPECT_EQ(at(90, 10), WindowControlArea::Drag);
    EXPECT_EQ(at(10, 10), WindowControlArea::Drag);
    // y = 40 is below both areas, which end at 30.
    EXPECT_EQ(at(10, 40), std::nullopt);
}
