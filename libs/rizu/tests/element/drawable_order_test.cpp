/*
 * Checks that an element aborts with a fixed message when its phases are called out of order. A
 * root element passes a fresh child to a misuse callback while it is itself being prepainted, so
 * the broken calls run inside a real frame.
 */
#include <gtest/gtest.h>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

// A root whose element calls the phases of a child in a broken order.
void draw_with(std::function<void(AnyElement&, Window&, App&)> misuse)
{
    // Building the fixture already draws a frame, so a misuse normally aborts here, before the
    // explicit draw below is reached.
    WindowFixture f([misuse](Window&, App&) {
        return AnyElement::from(HookElement(sized(10, 10), [misuse](Bounds<Pixels>, Window& w, App& cx) {
            auto child = AnyElement::from(QuadElement("child", sized(5, 5)));
            misuse(child, w, cx);
        }));
    });
    f.with_window([](Window& w, App& cx) { w.draw(cx); });
}

TEST(DrawableOrderDeathTest, PhasesOutOfOrderAbortWithTheirMessages)
{
    struct Case {
        std::function<void(AnyElement&, Window&, App&)> misuse;
        const char* message;
    };
    const Case cases[] = {
        {[](AnyElement& e, Window& w, App& cx) { e.paint(w, cx); }, "must call prepaint before paint"},
        {[](AnyElement& e, Window& w, App& cx) { e.prepaint(w, cx); }, "must call request_layout before prepaint"},
        {[](AnyElement& e, Window& w, App& cx) {
             e.request_layout(w, cx);
             e.request_layout(w, cx);
         },
         "must call request_layout only once"},
        {[](AnyElement& e, Window& w, App& cx) {
             e.request_layout(w, cx);
             (void)e.prepaint(w, cx);
             e.measure({AvailableSpace::max_content(), AvailableSpace::max_content()}, w, cx);
         },
         "cannot measure after painting"},
        {[](AnyElement& e, Window& w, App& cx) {
             e.request_layout(w, cx);
             (void)e.prepaint(w, cx);
             e.paint(w, cx);
             // The first paint uses up the prepaint, so a second one fails with the same message
             // as painting without any prepaint.
             e.paint(w, cx);
         },
         "must call prepaint before paint"},
    };
    // EXPECT_DEATH runs the statement in a child process and searches its stderr for the message.
    for (const auto& c : cases)
        EXPECT_DEATH(draw_with(c.misuse), c.message);
}

} // namespace
