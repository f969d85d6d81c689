/*
 * Collects children, styles and scroll options through chained setters and turns them into a
 * clipped outer box with one Scroll inside. The setters just store; the work happens in the
 * closure made by into_any_element, which needs a window and an app to run. There the area's id is
 * handed to the Scroll, which keeps its handle under it, and the children go into the box that
 * scrolls.
 */
#include "headless/components/scroll_area/scroll_area.hpp"

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/component_element.hpp"

namespace headless {

// The kept scroll position depends on this id being the same from frame to frame, which a source
// location provides.
ScrollArea::ScrollArea(std::source_location at) { m_interactivity.element_id = rizu::ElementId::code_location(at); }

ScrollArea&& ScrollArea::style_fn(rizu::StyleFn fn)
{
    if (!m_style_fns)
        m_style_fns.emplace();
    // Kept in call order and folded into one refinement when the element is built.
    m_style_fns->push_back(std::move(fn));
    return std::move(*this);
}

ScrollArea&& ScrollArea::scroll_handle(rizu::ScrollHandle handle)
{
    m_scroll_handle = std::move(handle);
    return std::move(*this);
}

ScrollArea&& ScrollArea::axis(ScrollAxis axis)
{
    m_axis = axis;
    return std::move(*this);
}

ScrollArea&& ScrollArea::fill(bool fill)
{
    m_fill = fill;
    return std::move(*this);
}

ScrollArea&& ScrollArea::scrollbar_settings(std::optional<ScrollbarSettings> vertical,
                                            std::optional<ScrollbarSettings> horizontal)
{
    // Both are replaced together, so an empty argument clears an earlier value. Scroll takes the
    // insets from them; whether a bar exists depends on the axis.
    m_vertical_scrollbar = std::move(vertical);
    m_horizontal_scrollbar = std::move(horizontal);
    return std::move(*this);
}

ScrollArea&& ScrollArea::child(rizu::AnyElement element)
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}

rizu::AnyElement ScrollArea::into_any_element() &&
{
    // The closure owns the whole area and moves its members out, so it is good for a single run.
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::scroll_area::scroll_area::ScrollArea",
        [self = std::move(*this)](rizu::Window&, rizu::App&) mutable {
            // Has to be read before the interactivity is moved into the outer box.
            const rizu::ElementId area_id = self.m_interactivity.element_id.value_or(rizu::ElementId(std::uint64_t{0}));
            rizu::Div outer = rizu::Div::with_interactivity(std::move(self.m_interactivity));
            if (auto folded = rizu::fold_style_fns(self.m_style_fns))
                outer.style().refine(*folded);
            // Set after the caller's style functions, so full size and hidden overflow win over
            // whatever those functions chose.
            outer.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            outer.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            outer.style().overflow.x = rizu::Overflow::Hidden;
            outer.style().overflow.y = rizu::Overflow::Hidden;
            // See Scroll: filling, the chain shrinks into a capped parent.
            if (self.m_fill) {
                outer.style().display = rizu::Display::Flex;
                outer.style().flex_direction = rizu::FlexDirection::Column;
                outer.style().flex_shrink = 1.0f;
                outer.style().min_size.height = rizu::Length(rizu::Pixels(0));
            }

            rizu::Div content;
            content.interactivity().element_id = rizu::ElementId("ScrollContent");
            for (rizu::AnyElement& c : self.m_children)
                content.child(std::move(c));
            // The scroll state lives under the area's place, so two areas never share it.
            outer.child(rizu::AnyElement::from(
                Scroll(area_id, std::move(content), self.m_axis, self.m_fill, std::move(self.m_scroll_handle),
                       std::move(self.m_vertical_scrollbar), std::move(self.m_horizontal_scrollbar))));
            return outer.into_any_element();
        }));
}

} // namespace headless
