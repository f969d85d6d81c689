#pragma once

// An element that changes its child with the progress of a timed animation.
// The start instant lives in element state under the element's id, so the
// animation plays once from the first frame that draws that id and starts
// again only under a new id (or after a frame without it). While it runs it
// asks for another frame (a stepped one at its next step); once past its end without repeat it keeps drawing
// the final step and runs the completion callback in every later frame.

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/runnable.hpp>
#include <rizu/style.hpp>
#include <rizu/window.hpp>

#include "headless/child_element.hpp"

namespace headless {

using Easing = std::function<float(float)>;

struct Animation {
    std::optional<rizu::Duration> duration;
    // None is linear.
    std::shared_ptr<const Easing> easing;
    bool repeat = false;
    // With repeat: runs forth and back instead of restarting.
    bool reverse = false;
    // The child changes only every `step` from the start (a linear stepped
    // animation): frames are asked for at those instants, not continuously.
    std::optional<rizu::Duration> step;

    static Animation of(rizu::Duration duration)
    {
        Animation a;
        a.duration = duration;
        return a;
    }
    Animation&& with_easing(Easing easing) &&
    {
        this->easing = std::make_shared<const Easing>(std::move(easing));
        return std::move(*this);
    }
    Animation&& repeating() &&
    {
        repeat = true;
        return std::move(*this);
    }
    Animation&& in_steps_of(rizu::Duration step) &&
    {
        this->step = step;
        return std::move(*this);
    }
    float ease(float progress) const { return easing ? (*easing)(progress) : progress; }
};

// The raw progress of an animation that started at `start`: at most 1
// without repeat (`done` once past 1), the fractional part with repeat.
struct AnimationProgress {
    float progress = 0;
    bool done = false;
};
AnimationProgress animation_progress(const Animation& animation, rizu::Instant start, rizu::Instant now);

struct AnimationStart {
    rizu::Instant start;
};

inline constexpr const char* animation_log_target = "rizu::components::animable_element::animable_element";

// `E` is the child's builder; the step function gets it with the eased
// progress and returns it changed.
template <typename E>
class AnimationElement : public ChildElement {
public:
    using Step = std::function<E(E, float)>;
    using Complete = std::function<void(rizu::Window&, rizu::App&)>;

    AnimationElement(std::optional<rizu::ElementId> id, E child, Animation animation)
        : m_id(std::move(id)), m_child(std::move(child)), m_animation(std::move(animation))
    {
    }
    AnimationElement&& step(Step step) &&
    {
        m_step = std::move(step);
        return std::move(*this);
    }
    // Interpolates the child's style from `from` to `to`.
    AnimationElement&& styles(rizu::StyleRefinement from, rizu::StyleRefinement to) &&
    {
        m_styles = std::pair(std::move(from), std::move(to));
        return std::move(*this);
    }
    AnimationElement&& on_complete(Complete complete) &&
    {
        m_complete = std::move(complete);
        return std::move(*this);
    }
    rizu::AnyElement into_any_element() && { return rizu::AnyElement::from(std::move(*this)); }

    std::optional<rizu::ElementId> id() const { return m_id; }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                               rizu::Window& window, rizu::App& app)
    {
        if (!id)
            xstd::panic("element id should be set for animation element");
        E child = std::move(*m_child);
        m_child.reset();
        if (m_animation.duration) {
            const rizu::Instant now = app.background_executor().now();
            const rizu::Instant start = window.with_element_state<AnimationStart>(
                *id, [&](std::optional<AnimationStart> previous, rizu::Window&) {
                    AnimationStart s = previous ? *previous : AnimationStart{now};
                    return std::pair(s.start, s);
                });
            const AnimationProgress p = animation_progress(m_animation, start, now);
            const float eased = m_animation.ease(p.progress);
            XLOG_DEBUG(animation_log_target, "{}", p.done ? "complete" : "animate");
            if (m_styles)
                child.style().refine(rizu::StyleRefinement::interpolate(m_styles->first, m_styles->second, eased));
            if (m_step)
                child = m_step(std::move(child), eased);
            if (p.done) {
                if (m_complete)
                    m_complete(window, app);
            } else if (window.current_view()) {
                if (m_animation.step && m_animation.step->count() > 0) {
                    const auto steps = (now - start) / *m_animation.step + 1;
                    window.request_animation_frame_after(start + steps * *m_animation.step - now, app);
                } else {
                    window.request_animation_frame();
                }
            }
        }
        rizu::AnyElement element = rizu::into_any_element(std::move(child));
        rizu::LayoutId layout = element.request_layout(window, app);
        return {layout, std::move(element)};
    }

private:
    std::optional<rizu::ElementId> m_id;
    std::optional<E> m_child;
    Animation m_animation;
    Step m_step;
    std::optional<std::pair<rizu::StyleRefinement, rizu::StyleRefinement>> m_styles;
    Complete m_complete;
};

} // namespace headless
