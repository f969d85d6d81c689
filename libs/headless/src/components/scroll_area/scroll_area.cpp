#include "headless/components/scroll_area/scroll_area.hpp"

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/component_element.hpp"
#include "headless/components/scrollbar/scrollbar.hpp"

namespace headless {

namespace scroll_area_impl {

// The handle a scroll area keeps from frame to frame under its id.
struct ScrollElementState {
    std::optional<rizu::ScrollHandle> handle;
};

rizu::Div scrollbar_box(bool vertical)
{
    rizu::Div box;
    box.style().position = rizu::Position::Absolute;
    box.style().display = rizu::Display::Flex;
    box.style().inset.right = rizu::Length(rizu::Pixels(0));
    box.style().inset.bottom = rizu::Length(rizu::Pixels(0));
    if (vertical)
        box.style().inset.top = rizu::Length(rizu::Pixels(0));
    else
        box.style().inset.left = rizu::Length(rizu::Pixels(0));
    return box;
}

} // namespace scroll_area_impl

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
        [self = std::move(*this)](rizu::Window& window, rizu::App&) mutable {
            // The first handle used for this area stays with it.
            const rizu::ElementId area_id = self.m_interactivity.element_id.value_or(rizu::ElementId(std::uint64_t{0}));
            const rizu::ScrollHandle handle = window.with_element_id(area_id, [&] {
                return window.with_element_state<scroll_area_impl::ScrollElementState>(
                    window.unique_element_id(),
                    [&](std::optional<scroll_area_impl::ScrollElementState> kept, rizu::Window&) {
                        rizu::ScrollHandle chosen = kept && kept->handle ? *kept->handle
                                                    : self.m_scroll_handle ? *self.m_scroll_handle
                                                                           : rizu::ScrollHandle();
                        return std::pair(chosen, scroll_area_impl::ScrollElementState{chosen});
                    });
            });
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
            content.track_scroll(handle);
            // Within range, the content keeps wheel input on its axes from what lies behind.
            const rizu::Point<rizu::Pixels> offset = handle.offset();
            const rizu::Size<rizu::Pixels> max = handle.max_offset();
            std::optional<rizu::HitboxBehavior> blocks;
            if (vertical && -max.height.value <= offset.y.value && offset.y.value <= 0)
                blocks = rizu::HitboxBehavior::BlockScrollY;
            if (horizontal && -max.width.value <= offset.x.value && offset.x.value <= 0)
                blocks = blocks ? rizu::HitboxBehavior::BlockScroll : rizu::HitboxBehavior::BlockScrollX;
            if (blocks)
                content.hitbox_behavior(*blocks);
            for (rizu::AnyElement& c : self.m_children)
                content.child(std::move(c));
            outer.child(std::move(content));

            rizu::Div overlay;
            overlay.style().position = rizu::Position::Absolute;
            overlay.style().inset.top = rizu::Length(rizu::Pixels(0));
            overlay.style().inset.right = rizu::Length(rizu::Pixels(0));
            overlay.style().inset.bottom = rizu::Length(rizu::Pixels(0));
            overlay.style().inset.left = rizu::Length(rizu::Pixels(0));
            if (vertical)
                overlay.child(scroll_area_impl::scrollbar_box(true).child(
                    Scrollbar(rizu::ElementId("VerticalScrollbar"), ScrollbarHandle(handle))));
            if (horizontal) {
                Scrollbar bar = Scrollbar::horizontal(ScrollbarHandle(handle));
                bar.interactivity.element_id = rizu::ElementId("HorizontalScrollbar");
                overlay.child(scroll_area_impl::scrollbar_box(false).child(std::move(bar)));
            }
            outer.child(std::move(overlay));
            return outer.into_any_element();
        }));
}

} // namespace headless
