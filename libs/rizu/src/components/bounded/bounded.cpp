/*
 * Runs a prepaint and a paint callback with the bounds that layout gave the element. Layout
 * produces a style that is handed on to painting, prepaint runs its callback and reports whether
 * there was one, and paint draws only after such a report. Element state carries the bounds from
 * one frame to the next, so that a change can ask for another frame.
 */
#include <rizu/components/bounded/bounded.hpp>

#include <xstd/panic.hpp>

#include <rizu/elements/callback_element.hpp>
#include <rizu/window.hpp>

namespace rizu::components::bounded {

Bounded::Bounded(std::source_location location) : m_id(ElementId(CodeLocation::from(location)))
{
    m_style.position = Position::Absolute;
    m_style.size.width = Length(DefiniteLength::fraction(1.0f));
    m_style.size.height = Length(DefiniteLength::fraction(1.0f));
}

AnyElement Bounded::into_any_element() &&
{
    return AnyElement::from(std::move(*this));
}

std::pair<LayoutId, Style> Bounded::request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
{
    Style style;
    style.refine(m_style);
    LayoutId layout_id = window.request_layout(style, {});
    return {layout_id, std::move(style)};
}

bool Bounded::prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, Style&, Window& window,
                       App& app)
{
    if (!id)
        xstd::panic("unique element id should be provided bounded");
    return window.with_element_state<BoundedElementState>(
        *id, [&](std::optional<BoundedElementState> previous, Window& w) {
            Bounds<Pixels> last = previous ? previous->bounds : Bounds<Pixels>{};
            // Float comparison per field: a NaN always counts as a change.
            bool moved = !(last.origin.x.value == bounds.origin.x.value &&
                           last.origin.y.value == bounds.origin.y.value &&
                           last.size.width.value == bounds.size.width.value &&
                           last.size.height.value == bounds.size.height.value);
            if (moved)
                w.request_animation_frame();
            // Taking the callback out of the member makes it run at most once. The local still
            // tests true after the call, and that becomes the result paint reads as `prepainted`.
            Callback prepaint = std::exchange(m_prepaint, nullptr);
            if (prepaint)
                prepaint(bounds, w, app);
            return std::pair(static_cast<bool>(prepaint), BoundedElementState{bounds});
        });
}

void Bounded::paint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, Style& style, bool& prepainted,
                    Window& window, App& app)
{
    Callback paint = std::exchange(m_paint, nullptr);
    // The paint callback has already been taken by now, so it is dropped, not kept, when no
    // prepaint callback ran.
    if (!paint || !prepainted)
        return;
    with_style_transformation(style, bounds, window, [&] {
        style.paint(bounds, window.paint_context(), [&] { paint(bounds, window, app); });
    });
}

} // namespace rizu::components::bounded
