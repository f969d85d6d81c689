#include "headless/components/scroll_area/scroll_area.hpp"

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/component_element.hpp"

namespace headless {

ScrollArea::ScrollArea(std::source_location at) { m_interactivity.element_id = rizu::ElementId::code_location(at); }

ScrollArea&& ScrollArea::style_fn(rizu::StyleFn fn)
{
    if (!m_style_fns)
        m_style_fns.emplace();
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

ScrollArea&& ScrollArea::child(rizu::AnyElement element)
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}

rizu::AnyElement ScrollArea::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::scroll_area::scroll_area::ScrollArea",
        [self = std::move(*this)](rizu::Window&, rizu::App&) mutable {
            rizu::Div outer = rizu::Div::with_interactivity(std::move(self.m_interactivity));
            if (auto folded = rizu::fold_style_fns(self.m_style_fns))
                outer.style().refine(*folded);
            outer.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            outer.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            outer.style().overflow.x = rizu::Overflow::Hidden;
            outer.style().overflow.y = rizu::Overflow::Hidden;

            rizu::Div content;
            content.interactivity().element_id = rizu::ElementId("ScrollContent");
            if (self.m_fill) {
                content.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
                content.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            } else {
                content.style().position = rizu::Position::Absolute;
                content.style().inset.top = rizu::Length(rizu::Pixels(0));
                content.style().inset.right = rizu::Length(rizu::Pixels(0));
                content.style().inset.bottom = rizu::Length(rizu::Pixels(0));
                content.style().inset.left = rizu::Length(rizu::Pixels(0));
            }
            const bool vertical = self.m_axis != ScrollAxis::Horizontal;
            const bool horizontal = self.m_axis != ScrollAxis::Vertical;
            content.style().overflow.x = horizontal ? rizu::Overflow::Scroll : rizu::Overflow::Hidden;
            content.style().overflow.y = vertical ? rizu::Overflow::Scroll : rizu::Overflow::Hidden;
            if (self.m_scroll_handle)
                content.track_scroll(*self.m_scroll_handle);
            for (rizu::AnyElement& c : self.m_children)
                content.child(std::move(c));
            outer.child(std::move(content));
            return outer.into_any_element();
        }));
}

} // namespace headless
