/*
 * Animates a child from where and how it was last shown to its newly laid out bounds and declared
 * transform. MotionRenderer puts a probe inside the child; during prepaint the probe hands the
 * measured bounds and the declared style to a MotionTransform as targets, and asks for another
 * frame while something still moves. The transform is also drawn as an empty view whose rendering
 * steps its values. The next MotionRenderer pass reads those values and writes translate, scale
 * and rotation onto the child, so layout itself is settled at once and only the drawing lags
 * behind.
 */
#include "headless/components/motion/motion.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/components/bounded/bounded.hpp>
#include <rizu/view.hpp>

#include "headless/component_element.hpp"

namespace headless {

namespace motion_impl {

constexpr const char* renderer_target = "headless::components::motion::motion::xrenderer";
constexpr const char* transform_target = "headless::components::motion::motion_value::motion_transform";
// A value closer to its new target than this counts as already there in set_target.
constexpr float epsilon = 1.1920929e-7f;
// Springs are integrated in steps of at most this many seconds, and at most
// this span per frame.
constexpr float max_spring_step = 1.0f / 240;
// Together with the step above this bounds the work of one spring step to about 240 rounds.
constexpr float max_spring_span = 1.0f;

// A value without a listener list is fine; the listeners get the current value, not the target.
void notify_listeners(const MotionValue& v)
{
    if (v.listeners)
        for (const auto& listener : *v.listeners)
            (*listener)(v.current);
}

// The transform the child's own style asks for, copied out before the animated one is written over
// it.
struct Declared {
    rizu::Point<rizu::Pixels> translate;
    rizu::Size<float> scale;
    float rotate = 0;
};

// Hands over all nine targets. It runs on each non-empty prepaint, which is cheap and harmless
// because set_target ignores a target that has not changed.
void set_targets(MotionTransform& t, rizu::Bounds<rizu::Pixels> bounds, const Declared& d)
{
    XLOG_DEBUG(transform_target, "set_completed_bounds, motion_bounds={}, bounds={}", t.debug(), bounds);
    t.bounds_x.set_target(bounds.origin.x.value);
    t.bounds_y.set_target(bounds.origin.y.value);
    t.bounds_width.set_target(bounds.size.width.value);
    t.bounds_height.set_target(bounds.size.height.value);
    XLOG_DEBUG(transform_target, "set_completed_translate, motion_bounds={}, translate={}", t.debug(), d.translate);
    t.translate_x.set_target(d.translate.x.value);
    t.translate_y.set_target(d.translate.y.value);
    XLOG_DEBUG(transform_target, "set_completed_scale, motion_bounds={}, scale={}x{}", t.debug(), d.scale.width,
               d.scale.height);
    t.scale_width.set_target(d.scale.width);
    t.scale_height.set_target(d.scale.height);
    t.rotate.set_target(d.rotate);
}

} // namespace motion_impl


// easing may be null, in which case step uses the plain linear fraction.
MotionAnimation MotionAnimation::tween(rizu::Duration duration, std::shared_ptr<const Easing> easing)
{
    using namespace motion_impl;
    MotionAnimation a;
    a.kind = Kind::Tween;
    a.duration = duration;
    a.easing = std::move(easing);
    return a;
}

// mass divides the force in step, so it must not be zero. rest_delta and rest_speed must be above
// zero: step compares them strictly, and with either at zero the spring would never come to rest.
MotionAnimation MotionAnimation::spring(float stiffness, float damping, float mass, float rest_delta, float rest_speed)
{
    using namespace motion_impl;
    MotionAnimation a;
    a.kind = Kind::Spring;
    a.stiffness = stiffness;
    a.damping = damping;
    a.mass = mass;
    a.rest_delta = rest_delta;
    a.rest_speed = rest_speed;
    return a;
}

// Current and target start out equal and completed, so a new value shows no motion until
// set_target gives it somewhere else to go.
MotionValue MotionValue::at_rest(float value, MotionAnimation animation)
{
    using namespace motion_impl;
    MotionValue v;
    v.animation = std::move(animation);
    v.from = v.current = v.target = value;
    v.completed = true;
    return v;
}

void MotionValue::set_target(float next)
{
    using namespace motion_impl;
    // The same target comes in again with every prepaint. Without this return the clock would be
    // reset each time and a tween would never get past its beginning.
    if (next == target)
        return;
    target = next;
    if (animation.kind == MotionAnimation::Kind::None) {
        // Nothing would ever move it there.
        from = current = target;
        completed = true;
        return;
    }
    // Clearing both clocks makes the next step count from its own time rather than from the
    // previous run. The velocity is left alone, so a spring given a new target in mid-flight
    // carries its speed over instead of stopping dead.
    completed = std::abs(current - target) < epsilon;
    if (!completed) {
        animation.start.reset();
        animation.last_step.reset();
    }
}

// Moves the value on to the time now. It is also called for values that are already completed, so
// every branch has to cope with a value at rest.
void MotionValue::step(rizu::Instant now)
{
    using namespace motion_impl;
    switch (animation.kind) {
    case MotionAnimation::Kind::None: return;
    case MotionAnimation::Kind::Tween: {
        // The clock starts at the first step after a new target, not when the target was set, so
        // time spent waiting for a frame is not lost from the motion.
        if (!animation.start)
            animation.start = now;
        const rizu::Duration elapsed = now - *animation.start;
        // A zero duration has to end here, ahead of the division by it below. The comparison is
        // strict, so a step exactly at the end still runs with a fraction of 1.
        if (elapsed > animation.duration || animation.duration == rizu::Duration::zero()) {
            completed = true;
            return;
        }
        const auto ms = [](rizu::Duration d) {
            return static_cast<float>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
        };
        // The fraction of time gone by: 50 ms into a tween of 200 ms gives 0.25.
        float p = ms(elapsed) / ms(animation.duration);
        if (animation.easing)
            p = (*animation.easing)(p);
        current = current + (target - current) * p;
        notify_listeners(*this);
        return;
    }
    case MotionAnimation::Kind::Spring: {
        // The first step after a new target has no earlier time to measure from, so it counts as
        // zero seconds and serves to set last_step.
        float elapsed =
            animation.last_step ? std::chrono::duration<float>(now - *animation.last_step).count() : 0.0f;
        // Frames can come far apart (a slow machine, a busy window); one
        // long Euler step makes a stiff spring gain energy until it reaches
        // infinity. Short sub-steps keep it on its path; a gap longer than a
        // second counts as one second.
        elapsed = std::clamp(elapsed, 0.0f, max_spring_span);
        // The body runs at least once, so the rest test is made even when no time has passed. A
        // frame of 16 ms takes four rounds, three full ones and a last one of about 3.5 ms.
        do {
            // Both tests must hold. Near the target but still fast means the spring is swinging
            // through, and far away but slow means it is turning round.
            if (animation.rest_delta > std::abs(target - current) &&
                animation.rest_speed > std::abs(animation.velocity)) {
                from = current = target;
                completed = true;
                animation.velocity = 0;
                return;
            }
            const float dt = std::min(elapsed, max_spring_step);
            // Velocity is updated first and the new velocity then moves the position, which keeps
            // the oscillation steadier than using the old one. With stiffness 100, mass 1, no
            // velocity and a distance of 1, a full step gives an acceleration of 100, a velocity
            // of about 0.417 and a move of about 0.0017.
            const float acceleration =
                (-animation.damping * animation.velocity - animation.stiffness * (current - target)) / animation.mass;
            animation.velocity += acceleration * dt;
            current += animation.velocity * dt;
            elapsed -= dt;
        } while (elapsed > 0);
        notify_listeners(*this);
        // Rest is tested at the top of the loop, so a position reached in the last round is judged
        // at the next call.
        completed = false;
        animation.last_step = now;
        return;
    }
    }
}

// One unfinished value is enough to keep the whole transform running. A value added to the
// transform has to be listed here and in step_all.
bool MotionTransform::is_completed() const
{
    using namespace motion_impl;
    const bool done = bounds_x.completed && bounds_y.completed && bounds_width.completed && bounds_height.completed &&
                      translate_x.completed && translate_y.completed && scale_width.completed &&
                      scale_height.completed && rotate.completed;
    XLOG_DEBUG(transform_target, "is_completed={}", done);
    return done;
}

// All values get the same instant, so position, size and rotation advance together within a frame.
void MotionTransform::step_all(rizu::Instant now)
{
    using namespace motion_impl;
    for (MotionValue* v : {&bounds_x, &bounds_y, &bounds_width, &bounds_height, &translate_x, &translate_y,
                           &scale_width, &scale_height, &rotate})
        v->step(now);
}

std::string MotionTransform::debug() const
{
    using namespace motion_impl;
    return fmt::format("MotionTransform {{ bounds_x: {}, bounds_y: {}, bounds_width: {}, bounds_height: {}, "
                       "translate_x: {}, translate_y: {}, scale_width: {}, scale_height: {}, rotate: {} }}",
                       bounds_x.current, bounds_y.current, bounds_width.current, bounds_height.current,
                       translate_x.current, translate_y.current, scale_width.current, scale_height.current,
                       rotate.current);
}

// Rendering is what drives the animation: the values are stepped as a side effect and the element
// returned is empty.
rizu::AnyElement MotionTransform::render(rizu::Window&, rizu::Context<MotionTransform>& cx)
{
    using namespace motion_impl;
    step_all(cx.app.background_executor().now());
    return rizu::div().into_any_element();
}

rizu::AnyElement Motion::into_any_element() &&
{
    using namespace motion_impl;
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::motion::motion::motion::Motion",
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            // Has to come before store_props, which moves self away, since it reads the renderer
            // and element id from it. The renderer is an entity of its own, and it is what holds
            // the transform between renders.
            auto renderer = resolve_renderer<MotionRenderer>(self.renderer, self.interactivity_.element_id, window,
                                                             app, [] { return MotionRenderer(); });
            store_props(app, renderer, std::move(self));
            return renderer_view(renderer);
        }));
}

rizu::AnyElement MotionRenderer::render(rizu::Window&, rizu::Context<MotionRenderer>& cx)
{
    using namespace motion_impl;
    Motion& p = default_option(props);
    // Swapped for a blank one, so the listeners move to the root instead of being copied.
    rizu::Div root = rizu::Div::with_interactivity(std::exchange(p.interactivity_, rizu::Interactivity{}));
    if (!p.child)
        return root.into_any_element();
    // The child is used up by this render. Clearing the option keeps a moved-from Div from being
    // drawn later.
    rizu::Div child = std::move(*p.child);
    p.child.reset();

    Declared declared;
    declared.rotate = child.style().rotation ? child.style().rotation->value : 0.0f;
    declared.translate = child.style().translate.value_or(rizu::Point<rizu::Pixels>{});
    declared.scale = child.style().scale.value_or(rizu::Size<float>{1, 1});
    XLOG_DEBUG(renderer_target, "completed_rotate={}, completed_translate={}, completed_scale={}x{}", declared.rotate,
               declared.translate, declared.scale.width, declared.scale.height);

    // Until the first prepaint has made the transform, the child is drawn unshifted and at scale
    // 1, the same values from which the transform then starts.
    rizu::Point<rizu::Pixels> translate{};
    rizu::Size<float> scale{1, 1};
    float rotate = declared.rotate;
    if (transform) {
        const MotionTransform& t = cx.app.read(*transform);
        const bool done = t.is_completed();
        XLOG_DEBUG(transform_target, "compute_translate, is_completed={}", done);
        // At rest the exact targets are used, because a tween whose time has run out completes
        // without putting current onto target.
        if (done) {
            translate = {rizu::Pixels(t.translate_x.target), rizu::Pixels(t.translate_y.target)};
            scale = {t.scale_width.target, t.scale_height.target};
            rotate = t.rotate.target;
        } else {
            // The child is already laid out at its new place, so it is shifted back by the
            // distance still to go. With the current x at 100 and the target at 40 it is drawn 60
            // to the right, and the shift shrinks to nothing as current arrives.
            translate = {rizu::Pixels(t.bounds_x.current - t.bounds_x.target + t.translate_x.current),
                         rizu::Pixels(t.bounds_y.current - t.bounds_y.target + t.translate_y.current)};
            // The same idea for size: a width moving from 50 to 200 starts at a scale of 0.25. The
            // test for zero avoids a division by it.
            const float w = t.bounds_width.target > 0 ? t.bounds_width.current / t.bounds_width.target : 1.0f;
            const float h = t.bounds_height.target > 0 ? t.bounds_height.current / t.bounds_height.target : 1.0f;
            scale = {w * t.scale_width.current, h * t.scale_height.current};
            rotate = t.rotate.current;
        }
    }
    XLOG_DEBUG(renderer_target, "translate={}, scale={}x{}, rotate={}", translate, scale.width, scale.height, rotate);
    child.style().translate = translate;
    child.style().scale = scale;
    child.style().rotation = rizu::Radians(rotate);

    rizu::Bounded probe;
    const MotionAnimation animation = p.animation.value_or(MotionAnimation{});
    // Without animate_layout the four bounds values get a default-made animation, while translate,
    // scale and rotate keep the one that was asked for.
    const MotionAnimation layout_animation = p.animate_layout ? animation : MotionAnimation{};
    // Runs after this render has returned, so it captures the entity and copies of the declared
    // values, not references to locals.
    probe.on_prepaint([renderer = cx.entity(), declared, animation, layout_animation](
                          rizu::Bounds<rizu::Pixels> bounds, rizu::Window& window, rizu::App& app) {
        XLOG_DEBUG(renderer_target, "bounds={}", bounds);
        // An empty measurement neither creates the transform nor changes its targets, so a child
        // that is collapsed for a moment keeps its last known place.
        if (bounds.size.width.value == 0 || bounds.size.height.value == 0)
            return;
        const rizu::Entity<MotionTransform> t = app.update(renderer, [&](MotionRenderer& r,
                                                                         rizu::Context<MotionRenderer>&) {
            // Made once, at the first real measurement. The bounds start at rest where the child
            // is, so it does not fly in from the window's corner, whereas translate and scale
            // start neutral and then move to what the child declares.
            if (!r.transform) {
                r.transform = app.new_entity<MotionTransform>([&] {
                    MotionTransform made;
                    made.bounds_x = MotionValue::at_rest(bounds.origin.x.value, layout_animation);
                    made.bounds_y = MotionValue::at_rest(bounds.origin.y.value, layout_animation);
                    made.bounds_width = MotionValue::at_rest(bounds.size.width.value, layout_animation);
                    made.bounds_height = MotionValue::at_rest(bounds.size.height.value, layout_animation);
                    made.translate_x = MotionValue::at_rest(0, animation);
                    made.translate_y = MotionValue::at_rest(0, animation);
                    made.scale_width = MotionValue::at_rest(1, animation);
                    made.scale_height = MotionValue::at_rest(1, animation);
                    made.rotate = MotionValue::at_rest(0, animation);
                    return made;
                });
            }
            return *r.transform;
        });
        const bool done = app.update(t, [&](MotionTransform& m, rizu::Context<MotionTransform>&) {
            set_targets(m, bounds, declared);
            return m.is_completed();
        });
        // Frames are asked for only while something moves, so an idle element causes no redrawing.
        if (!done && window.current_view())
            window.request_animation_frame();
    });
    child.child(std::move(probe).into_any_element());
    root.child(std::move(child));
    // On the first render there is no transform yet to draw. Later its view steps the values after
    // they were read above, so a step shows in the render that follows.
    if (transform)
        root.child(rizu::AnyView::from(*transform).into_any_element());
    return root.into_any_element();
}

} // namespace headless
