/*
 * Shows a looping text animation by laying out all of its frames at once and painting each as one
 * step of a clock. The pattern becomes a component, which renders to a PatternElement; that
 * element builds a box and wraps each frame in a PatternFrame holding the same clock and its own
 * step number. The loop's start is kept in the window's element state, so drawing the window again
 * continues the loop. The first frame gives the box its content size, and the later ones lie on
 * top of it.
 */
#include "headless/components/async_pattern/async_pattern.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "headless/child_element.hpp"
#include "headless/component_element.hpp"

namespace headless {

namespace async_pattern_impl {

// How long one frame shows; a pattern of ten frames loops in 10 * 150 ms = 1.5 s.
constexpr std::chrono::milliseconds frame_step{150};

// One frame's text, painted as step `step` of the pattern's clock.
class PatternFrame : public ChildElement {
public:
    PatternFrame(rizu::StepClock clock, std::uint32_t step, rizu::AnyElement child)
        : m_clock(clock), m_step(step), m_child(std::move(child))
    {
    }
    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                               rizu::Window& window, rizu::App& app)
    {
        // The child moves out of the member and on as the layout result, which paint receives
        // again as its `child`. The member is empty afterwards, so layout can be requested only
        // once per PatternFrame.
        rizu::AnyElement child = std::move(*m_child);
        m_child.reset();
        rizu::LayoutId layout = child.request_layout(window, app);
        return {layout, std::move(child)};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, rizu::AnyElement& child,
               std::monostate&, rizu::Window& window, rizu::App& app)
    {
        // Each frame is painted on every draw, tagged with its step; the clock, not this code,
        // decides which one shows.
        window.paint_step(m_clock, m_step, [&] { child.paint(window, app); });
    }

private:
    rizu::StepClock m_clock;
    std::uint32_t m_step = 0;
    std::optional<rizu::AnyElement> m_child;
};

// The element state kept under the pattern's id between draws.
struct PatternStart {
    rizu::Instant start;
};

// Every frame laid over the first, in a box refined by the pattern's style.
// The loop starts at the first frame that draws the pattern's id, on a tick
// of the clock every pattern shares: all the patterns of a window step
// together, and a step switches frames in the drawn scene instead of
// drawing the window again.
class PatternElement : public ChildElement {
public:
    explicit PatternElement(AsyncPattern pattern) : m_pattern(std::move(pattern)) {}
    std::optional<rizu::ElementId> id() const { return rizu::ElementId("AsyncPattern"); }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                               rizu::Window& window, rizu::App& app)
    {
        rizu::Div box;
        box.style().refine(m_pattern.style);
        // With no frames the box keeps its style but gets no children, and no clock with zero
        // steps is made.
        const auto n = static_cast<std::uint32_t>(m_pattern.frames.size());
        if (n > 0 && id) {
            const rizu::Instant now = app.background_executor().now();
            const rizu::Instant start = window.with_element_state<PatternStart>(
                *id, [&](std::optional<PatternStart> previous, rizu::Window&) {
                    // The tick is computed only when no state exists yet. Taking it again on each
                    // draw would move the start and break the loop's rhythm.
                    PatternStart s = previous ? *previous : PatternStart{rizu::StepClock::on_tick(now, frame_step, n).start};
                    return std::pair(s.start, s);
                });
            const rizu::StepClock clock{start, frame_step, n};
            // The frames after the first are positioned absolutely at this box's top left corner,
            // so the box has to be their reference.
            box.style().position = rizu::Position::Relative;
            box.style().text.white_space = rizu::WhiteSpace::Nowrap;
            for (std::uint32_t k = 0; k < n; ++k) {
                rizu::Div frame;
                // Only frame 0 stays in the normal flow and takes up space. Were the others in the
                // flow too, the frames would sit one after another instead of on top of each
                // other.
                if (k > 0) {
                    frame.style().position = rizu::Position::Absolute;
                    frame.style().inset.top = rizu::Length(rizu::Pixels(0));
                    frame.style().inset.left = rizu::Length(rizu::Pixels(0));
                }
                frame.child(m_pattern.frames[k]);
                box.child(rizu::AnyElement::from(PatternFrame(clock, k, std::move(frame).into_any_element())));
            }
        }
        rizu::AnyElement element = std::move(box).into_any_element();
        rizu::LayoutId layout = element.request_layout(window, app);
        return {layout, std::move(element)};
    }

private:
    AsyncPattern m_pattern;
};

} // namespace async_pattern_impl

std::vector<rizu::SharedString> braille_spinner_frames()
{
    return {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
}

rizu::AnyElement AsyncPattern::into_any_element() &&
{
    // The pattern moves into the closure and out again when the component renders, so the closure
    // can serve one render only.
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::async_pattern::async_pattern::AsyncPattern",
        [self = std::move(*this)](rizu::Window&, rizu::App&) mutable {
            return rizu::AnyElement::from(async_pattern_impl::PatternElement(std::move(self)));
        }));
}

} // namespace headless
