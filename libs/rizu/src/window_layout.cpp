/*
 * Wraps the window's layout engine and adds the rem size in force to each layout request. The
 * engine sits in an optional that is empty while compute_layout runs, so a measure callback that
 * asks for layout panics instead of reaching a half-computed engine.
 */
#include "rizu/window_layout.hpp"

#include <xstd/panic.hpp>

#include "rizu/app.hpp"
#include "rizu/window.hpp"

namespace rizu {

WindowLayout::WindowLayout() : m_engine(std::in_place) {}

Pixels WindowLayout::rem_size() const
{
    // The innermost override wins; the base size counts when none is pushed.
    return m_rem_overrides.empty() ? m_base_rem_size : m_rem_overrides.back();
}

void WindowLayout::pop_rem_size()
{
    if (m_rem_overrides.empty())
        xstd::panic("popped a rem size that was never pushed");
    m_rem_overrides.pop_back();
}

LayoutEngine& WindowLayout::engine()
{
    if (!m_engine)
        xstd::panic("the layout engine is taken out of the window: a measure callback called back into layout");
    return *m_engine;
}

LayoutId WindowLayout::request_layout(const Style& style, std::span<const LayoutId> children, float scale_factor)
{
    // Copied into a member so that its storage is reused from one request to the next.
    m_children.assign(children.begin(), children.end());
    return engine().request_layout(style, rem_size(), scale_factor, m_children);
}

LayoutId WindowLayout::request_measured_layout(const Style& style, float scale_factor, MeasureCallback measure)
{
    return engine().request_measured_layout(style, rem_size(), scale_factor, std::move(measure));
}

void WindowLayout::compute_layout(LayoutId id, Size<AvailableSpace> available, float scale_factor, Window& window,
                                  App& app)
{
    LayoutEngine taken = std::move(engine());
    // Moving from the engine leaves the optional engaged; the reset is what makes engine() panic
    // during the computation.
    m_engine.reset();
    run_with_stack_room(min_stack_room, grown_stack_size,
                        [&] { taken.compute_layout(id, available, scale_factor, window, app); });
    m_engine.emplace(std::move(taken));
}

Bounds<Pixels> WindowLayout::layout_bounds(LayoutId id, float scale_factor, Point<Pixels> element_offset)
{
    Bounds<Pixels> b = engine().layout_bounds(id, scale_factor);
    b.origin = b.origin + element_offset;
    return b;
}

void WindowLayout::clear() { engine().clear(); }

} // namespace rizu
