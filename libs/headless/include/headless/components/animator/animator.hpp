/*
 * Drives one child through timed scenes, one frame at a time. The builder is made anew each frame
 * and moved into a renderer that outlives it; the renderer takes the child out, lets the current
 * scene change it and returns it for drawing. The current step and the scene table stay in the
 * renderer, so progress carries over although the builder does not. While a scene runs, or after a
 * move to another step, the render asks for one more frame, and that request keeps the animation
 * going.
 */
#pragma once

// Plays a sequence of named steps on one child. Each step has a scene: a
// duration, an easing and callbacks that change the child with the eased
// progress, and one when the scene completes; a caller-supplied function
// picks the next step when a scene completes. The scenes' running state
// lives in the renderer and is taken from the first builder only.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <xlog/log.hpp>
#include <xstd/type_name.hpp>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/runnable.hpp>
#include <rizu/view.hpp>

#include "headless/component_element.hpp"
#include "headless/components/animation/animation_element.hpp"

namespace headless {

inline constexpr const char* animator_log_target = "headless::components::animator::xrenderer";
inline constexpr const char* animator_scene_log_target = "headless::components::animator::animator_scene";

template <typename Child>
struct AnimatorScene {
    // Filled by the renderer, at the scene's first render or when the step is entered through
    // `advance`.
    std::optional<rizu::Instant> start;
    std::optional<rizu::Duration> duration;
    std::shared_ptr<const Easing> easing;
    std::shared_ptr<const std::function<void(Child&, float, rizu::Window&, rizu::App&)>> on_animate;
    std::shared_ptr<const std::function<void(Child&, rizu::Window&, rizu::App&)>> on_complete;
    // Stays set while the step remains current, so later renders hold progress at 1; `advance`
    // clears it on leaving the step.
    bool completed = false;
};

template <typename Step, typename Child>
class AnimatorRenderer;

template <typename Step, typename Child = rizu::Div>
class Animator {
public:
    using Scene = AnimatorScene<Child>;
    using NextStep = std::shared_ptr<const std::function<std::optional<Step>(Step, rizu::App&)>>;

    explicit Animator(std::optional<rizu::ElementId> id = std::nullopt) : element_id(std::move(id)) {}

    // A later scene for the same step replaces the earlier one.
    Animator&& scene(Step step, Scene s) &&
    {
        if (!scenes)
            scenes.emplace();
        (*scenes)[step] = std::move(s);
        return std::move(*this);
    }
    rizu::AnyElement into_any_element() &&;

    // Without an id the renderer is kept under the integer 0, so animators of the same type under
    // one parent need distinct ids to keep separate progress.
    std::optional<rizu::ElementId> element_id;
    std::optional<Child> child;
    std::optional<std::map<Step, Scene>> scenes;
    std::optional<Step> initial_step;
    NextStep next_step;
    // Lets a finished scene move on to the next step.
    bool advance = false;
    std::optional<rizu::Entity<AnimatorRenderer<Step, Child>>> renderer;
};

template <typename Step, typename Child = rizu::Div>
class AnimatorRenderer {
public:
    // Replaced by each frame's builder, while the two fields below carry over.
    std::optional<Animator<Step, Child>> props;
    std::optional<Step> current_step;
    std::optional<std::map<Step, AnimatorScene<Child>>> scenes;

    // Moves to the step the next-step function picks after `current_step`;
    // whether it picked one.
    bool advance(rizu::App& app)
    {
        auto& p = default_option(props);
        if (!current_step || !p.next_step)
            return false;
        std::optional<Step> next = (*p.next_step)(*current_step, app);
        if (next) {
            XLOG_DEBUG(animator_log_target, "animator_step={}, new_animator_step={}", fmt::underlying(*current_step),
                       fmt::underlying(*next));
            // Present once a render has taken the scenes; until then, picking a next step ends in
            // the missing-option failure.
            auto& map = default_option(scenes);
            // The step being left is reset before the new one starts, so a step that follows
            // itself restarts with its start set to now, and a step entered again later plays from
            // its beginning.
            if (auto it = map.find(*current_step); it != map.end()) {
                it->second.completed = false;
                it->second.start.reset();
            }
            if (auto it = map.find(*next); it != map.end())
                it->second.start = app.background_executor().now();
            // Changes even when the picked step has no scene; `render` then returns the child
            // unaltered and the sequence rests there.
            current_step = next;
        }
        return next.has_value();
    }

    rizu::AnyElement render(rizu::Window& window, rizu::Context<AnimatorRenderer>& cx)
    {
        rizu::App& app = cx.app;
        auto& p = default_option(props);
        // The child can be drawn once per stored builder; a render without a new builder gives an
        // empty box.
        if (!p.child)
            return rizu::div().into_any_element();
        Child child = std::move(*p.child);
        p.child.reset();
        if (!current_step)
            current_step = p.initial_step;
        if (!scenes)
            scenes = std::move(default_option(p.scenes));
        if (!current_step)
            return rizu::into_any_element(std::move(child));
        XLOG_DEBUG(animator_log_target, "animator_step={}", fmt::underlying(*current_step));
        auto it = scenes->find(*current_step);
        if (it == scenes->end())
            return rizu::into_any_element(std::move(child));
        AnimatorScene<Child>& scene = it->second;
        const rizu::Instant now = app.background_executor().now();
        if (!scene.start)
            scene.start = now;
        float progress = 1.0f;
        // A missing or zero duration completes at once, which also keeps zero out of the division
        // below.
        if (!scene.duration || *scene.duration == rizu::Duration::zero() || scene.completed) {
            scene.completed = true;
        } else {
            // With a duration of 300 ms, 75 ms after the start gives 0.25; 360 ms gives 1.2, which
            // is cut to 1 and completes the scene.
            progress = std::chrono::duration<float>(now - *scene.start).count() /
                       std::chrono::duration<float>(*scene.duration).count();
            if (progress >= 1.0f) {
                progress = 1.0f;
                scene.completed = true;
            }
        }
        const float eased = scene.easing ? (*scene.easing)(progress) : progress;
        if (scene.on_animate)
            (*scene.on_animate)(child, eased, window, app);
        if (scene.completed && scene.on_complete)
            (*scene.on_complete)(child, window, app);
        XLOG_DEBUG(animator_log_target, "is_completed={}", scene.completed);
        // Copied because `advance` clears the flag in this same scene; reading it afterwards would
        // take the finished scene for a running one.
        const bool completed = scene.completed;
        // The flag comes from the latest builder, so a finished scene can wait until a later
        // builder sets it. The new step shows from the next frame; this one still draws the
        // finished scene.
        if (completed && p.advance) {
            if (advance(app) && window.current_view())
                window.request_animation_frame();
        }
        if (!completed && window.current_view())
            window.request_animation_frame();
        return rizu::into_any_element(std::move(child));
    }
};

template <typename Step, typename Child>
rizu::AnyElement Animator<Step, Child>::into_any_element() &&
{
    using R = AnimatorRenderer<Step, Child>;
    return rizu::AnyElement::from(ComponentElement(
        rizu::SharedString(xstd::type_name<Animator<Step, Child>>()),
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            // The handle and the id must be read before `self` is moved into the renderer on the
            // next line.
            auto renderer = resolve_renderer<R>(self.renderer, self.element_id, window, app, [] { return R(); });
            store_props(app, renderer, std::move(self));
            return renderer_view(renderer);
        }));
}

} // namespace headless
