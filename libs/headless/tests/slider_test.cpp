/*
 * Drives sliders with pointer events and checks the values, the thumb positions and the order of
 * notifications. The fixture keeps one renderer entity per slider outside the element tree and
 * hands it over in every build, so a value set by a press is there when the next frame is built
 * and can be read directly. A test's setup function adjusts each slider before the fixture adds
 * sizes, because these depend on the axis. On a 100 px track a pixel is 0.01 of the range, which
 * gives the expected numbers.
 */
#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/component_element.hpp"
#include "headless/components/slider/slider.hpp"

namespace headless_test {
namespace {

using headless::Axis;
using headless::SliderRenderer;

// Adapts a function that edits a style in place to the form that takes a style and returns the
// changed one. The inner function is captured by value, so temporaries can be passed in.
StyleFn style_fn(std::function<void(StyleRefinement&)> f)
{
    return [f](StyleRefinement s) {
        f(s);
        return s;
    };
}

// A slider of 100 px at the window's origin, with a 10 px black thumb. A
// horizontal track is 20 px high with a 4 px bar across its middle; a
// vertical one is 20 px wide and 100 px high.
struct SliderFixture : ComponentFixture {
    // Indexed like the sliders: the element at i is given renderers[i] in each build, and the
    // accessors below take the same index.
    std::vector<Entity<SliderRenderer>> renderers;
    std::function<void(headless::Slider&, std::size_t)> configure;
    std::size_t count = 1;

    explicit SliderFixture(std::function<void(headless::Slider&, std::size_t)> setup = {}, std::size_t sliders = 1)
        : configure(std::move(setup)), count(sliders)
    {
        for (std::size_t i = 0; i < count; ++i)
            renderers.push_back(
                app->update([](App& cx) { return cx.new_entity<SliderRenderer>([] { return SliderRenderer(); }); }));
        // The closure captures this, so the fixture must stay at its address while it can be
        // drawn.
        build = [this](Window&, App&) {
            Div root;
            root.style().display = Display::Flex;
            root.style().flex_direction = FlexDirection::Column;
            for (std::size_t i = 0; i < count; ++i) {
                headless::Slider slider(ElementId("slider", i));
                if (configure)
                    configure(slider, i);
                // Read after configure has run, since the setup may change the axis; read earlier,
                // a vertical slider would get horizontal sizes.
                const bool horizontal = slider.axis == Axis::Horizontal;
                headless::push_style_fn(slider.container_style, style_fn([horizontal](StyleRefinement& s) {
                                            s.size.width = Length(Pixels(horizontal ? 100 : 20));
                                            s.size.height = Length(Pixels(horizontal ? 20 : 100));
                                        }));
                headless::push_style_fn(slider.bar_style, style_fn([horizontal](StyleRefinement& s) {
                                            s.position = Position::Relative;
                                            // The bar fills the slider along its axis and is 4 px
                                            // thick across it.
                                            s.size.width = horizontal ? Length(DefiniteLength::fraction(1)) : Length(Pixels(4));
                                            s.size.height = horizontal ? Length(Pixels(4)) : Length(DefiniteLength::fraction(1));
                                        }));
                // Among the styles set here only the thumb's has a background, which is what lets
                // thumb_origin() take the first quad.
                headless::push_style_fn(slider.thumb_style, style_fn([](StyleRefinement& s) {
                                            s.size.width = Length(Pixels(10));
                                            s.size.height = Length(Pixels(10));
                                            s.background = Background(Hsla{0, 0, 0, 1});
                                        }));
                Div row;
                row.style().display = Display::Flex;
                row.style().size.width = Length(Pixels(horizontal ? 100 : 20));
                row.child(std::move(slider).renderer(renderers[i]));
                root.child(std::move(row));
            }
            return root.into_any_element();
        };
        draw();
        draw();
    }
    float value(std::size_t i = 0) { return app->read(renderers[i]).current_value(); }
    Bounds<Pixels> track(std::size_t i = 0) { return app->read(renderers[i]).track_bounds; }
    // Draws after the click, so that thumb_origin() sees the thumb at its new place and not the
    // one from the frame before.
    void press_at(float x, float y)
    {
        click(x, y);
        draw();
    }
    // The first painted quad is the thumb of slider 0.
    Point<float> thumb_origin() { return {quads()[0].bounds.origin.x.value, quads()[0].bounds.origin.y.value}; }
};

// Values snap to the nearest 0.1: 26 px is 0.26 and becomes 0.3, 24 px becomes 0.2 and 66 px
// becomes 0.7. Presses half a pixel from either end reach exactly 0 and 1. After the press at 26
// the thumb spans x 30 - 8 = 22 to 32, so the press at 24 falls within that span and is still
// expected to set the value.
TEST(Slider, TrackPressesQuantiseToTheStepAndClampToTheRange)
{
    SliderFixture f;
    EXPECT_FLOAT_EQ(f.value(), 0.5f);
    EXPECT_NEAR(f.thumb_origin().x, 50 - 8, 0.01) << "the default value puts the thumb at 50 %";
    struct Case {
        float x;
        float expected;
    };
    for (const Case& c : {Case{26, 0.3f}, Case{24, 0.2f}, Case{0.5f, 0.0f}, Case{99.5f, 1.0f}, Case{66, 0.7f}}) {
        f.press_at(c.x, 10);
        EXPECT_FLOAT_EQ(f.value(), c.expected) << c.x;
    }
    f.press_at(66, 10);
    EXPECT_NEAR(f.thumb_origin().x, 70 - 8, 0.01);
    // A point 50 px before the track clamps to zero. The sign bit is checked because -0.0 compares
    // equal to 0, so a plain comparison would not notice a negative zero.
    EXPECT_FALSE(std::signbit(f.app->read(f.renderers[0]).value_at({Pixels(-50), Pixels(0)})));
}

// The marker is emitted from inside the first callback, yet both events are seen only after both
// callbacks, so emitted events wait in a queue. The value event coming out ahead of the marker
// shows it was queued before the first callback ran.
TEST(Slider, ValueEventIsQueuedBeforeTheChangeCallbacksRunInOrder)
{
    struct Marker {};
    std::vector<std::string> order;
    // Filled in after the fixture exists, because the entity needs its app. The callback
    // dereferences it only on a press, which comes later.
    std::optional<Entity<int>> other;
    SliderFixture f([&](headless::Slider& s, std::size_t) {
        (void)std::move(s)
                .on_change([&](float v, App& app) {
                    order.push_back(fmt::format("first {}", v));
                    app.emit(other->entity_id(), Marker{});
                })
                .on_change([&](float v, App&) { order.push_back(fmt::format("second {}", v)); });
    });
    other = f.app->update([](App& cx) { return cx.new_entity<int>([] { return 0; }); });
    auto on_value = f.app->subscribe<headless::SliderValueEvent>(
        f.renderers[0], [&](const Entity<SliderRenderer>&, const headless::SliderValueEvent& e, App&) {
            order.push_back(fmt::format("event {}", e.value));
        });
    auto on_marker = f.app->subscribe<Marker>(*other, [&](const Entity<int>&, const Marker&, App&) {
        order.push_back("marker");
    });
    f.press_at(26, 10);
    EXPECT_EQ(order, (std::vector<std::string>{"first 0.3", "second 0.3", "event 0.3", "marker"}));
}

TEST(Slider, ReversedAndVerticalMappingsPutTheThumbUnderThePointer)
{
    // The thumb sits at the value with a -8 px margin on its leading edge:
    // for a 10 px thumb and a press 10 px from the start its near edge is
    // 8 px before or its far edge 8 px past the press.
    struct Case {
        Axis axis;
        bool reversed;
        float expected;
        float thumb_start;
    };
    // Reversed, the thumb's far edge lies at 10 + 8 = 18, so a 10 px thumb starts at 18 - 10 = 8.
    // Not reversed, it starts at 10 - 8 = 2. Pressing at 10 px gives 0.1, or 1 - 0.1 = 0.9 when
    // reversed.
    for (const Case& c : {Case{Axis::Horizontal, true, 0.9f, 8}, Case{Axis::Vertical, false, 0.1f, 2},
                          Case{Axis::Vertical, true, 0.9f, 8}}) {
        SliderFixture f([&](headless::Slider& s, std::size_t) {
            s.axis = c.axis;
            s.reversed = c.reversed;
        });
        f.press_at(10, 10);
        EXPECT_FLOAT_EQ(f.value(), c.expected);
        const Point<float> thumb = f.thumb_origin();
        EXPECT_NEAR(c.axis == Axis::Vertical ? thumb.y : thumb.x, c.thumb_start, 0.01f)
            << static_cast<int>(c.axis) << c.reversed;
    }
}

TEST(Slider, DisabledIgnoresTrackPressesButItsThumbStillDrags)
{
    SliderFixture f([](headless::Slider& s, std::size_t) { s.disabled = true; });
    f.press_at(10, 10);
    EXPECT_FLOAT_EQ(f.value(), 0.5f);
    // With the value still 0.5 the thumb spans x 42 to 52, so a press at 47 takes hold of it.
    // Releasing at 80 px gives 0.8.
    f.move(47, 10);
    f.press(47, 10);
    f.draw();
    f.move(60, 10, MouseButton::left());
    f.draw();
    f.move(80, 12, MouseButton::left());
    f.release(80, 12);
    f.draw();
    EXPECT_FLOAT_EQ(f.value(), 0.8f);
}

TEST(Slider, ADragOfAnotherSlidersThumbIsIgnored)
{
    // Both sliders start at 0.5 and share the same x range, so if slider 1 accepted the drag it
    // would also go to 0.9. Slider 0 must keep following although the pointer has left its 20 px
    // high row.
    SliderFixture f({}, 2);
    // Slider 1 lies 20 px below slider 0; drag slider 0's thumb over it.
    f.move(47, 10);
    f.press(47, 10);
    f.draw();
    f.move(50, 25, MouseButton::left());
    f.draw();
    f.move(90, 30, MouseButton::left());
    f.draw();
    f.release(90, 30);
    f.draw();
    EXPECT_FLOAT_EQ(f.value(0), 0.9f);
    EXPECT_FLOAT_EQ(f.value(1), 0.5f);
}

} // namespace
} // namespace headless_test
