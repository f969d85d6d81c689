#pragma once

// Layout animation of one child: when its laid-out place or size, or its
// declared translation, scale or rotation changes, the child is drawn with a
// compensating transform that starts at its old appearance and eases or
// springs to the new one. Each animated quantity is a motion value; the
// nine of a child live in its `MotionTransform`.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/styled.hpp>
#include <rizu/runnable.hpp>

#include "headless/components/animation/animation_element.hpp"

namespace headless {

struct MotionAnimation {
    enum class Kind : std::uint8_t { None, Tween, Spring };
    Kind kind = Kind::None;
    // Tween: none is linear.
    std::shared_ptr<const Easing> easing;
    rizu::Duration duration{};
    std::optional<rizu::Instant> start;
    // Spring.
    float stiffness = 0;
    float damping = 0;
    float mass = 1;
    float rest_delta = 0;
    float rest_speed = 0;
    float velocity = 0;
    std::optional<rizu::Instant> last_step;

    static MotionAnimation tween(rizu::Duration duration, std::shared_ptr<const Easing> easing = nullptr);
    static MotionAnimation spring(float stiffness, float damping, float mass, float rest_delta, float rest_speed);
};

struct MotionValue {
    std::optional<std::vector<std::shared_ptr<const std::function<void(float)>>>> listeners;
    MotionAnimation animation;
    float from = 0;
    float current = 0;
    float target = 0;
    bool completed = true;

    static MotionValue at_rest(float value, MotionAnimation animation);
    // A new target restarts the clock; a value without an animation settles
    // on it at once.
    void set_target(float target);
    void step(rizu::Instant now);
};

class MotionTransform {
public:
    MotionValue bounds_x, bounds_y, bounds_width, bounds_height;
    MotionValue translate_x, translate_y, scale_width, scale_height;
    // Radians.
    MotionValue rotate;

    bool is_completed() const;
    void step_all(rizu::Instant now);
    std::string debug() const;
    // Steps every channel once a frame; draws nothing.
    rizu::AnyElement render(rizu::Window& window, rizu::Context<MotionTransform>& cx);
};

class MotionRenderer;

class Motion : public rizu::Styled<Motion>, public rizu::InteractiveElement<Motion> {
public:
    Motion() = default;
    explicit Motion(rizu::ElementId id) { interactivity_.element_id = std::move(id); }

    rizu::StyleRefinement& style() { return interactivity_.base_style; }
    rizu::Interactivity& interactivity() { return interactivity_; }
    rizu::AnyElement into_any_element() &&;

    rizu::Interactivity interactivity_;
    // Its own translation, scale and rotation are the motion's targets.
    std::optional<rizu::Div> child;
    std::optional<MotionAnimation> animation;
    // False: the child follows its laid-out place and size at once, and only
    // its declared transform animates. A control that rides along with a
    // moving parent needs this, or it trails behind it and out of its clip.
    bool animate_layout = true;
    std::optional<rizu::Entity<MotionRenderer>> renderer;
};

class MotionRenderer {
public:
    std::optional<Motion> props = Motion();
    std::optional<rizu::Entity<MotionTransform>> transform;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<MotionRenderer>& cx);
};

} // namespace headless
