/*
 * Builds a full-height flex column in which an optional header sits above a scrolling body.
 * Settings gathered on the object are moved into real elements only when the returned component
 * renders, and the header stays outside the scroll area, so it does not scroll with the children.
 */
#include "headless/components/sectioned_scroll_area/sectioned_scroll_area.hpp"

#include "headless/component_element.hpp"

namespace headless {

SectionedScrollArea::SectionedScrollArea(std::source_location at) : scroll_area(at)
{
    // The id depends only on the call site, so boxes created by one line in a loop share it.
    interactivity_.element_id = rizu::ElementId::code_location(at);
}

rizu::AnyElement SectionedScrollArea::into_any_element() &&
{
    // The closure owns the whole box and moves its members out, so it can build the element only
    // once.
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::sectioned_scroll_area::sectioned_scroll_area::SectionedScrollArea",
        [self = std::move(*this)](rizu::Window&, rizu::App&) mutable {
            // Must come before the style merge below, which needs the caller's style already in
            // `outer`.
            rizu::Div outer = rizu::Div::with_interactivity(std::move(self.interactivity_));
            rizu::StyleRefinement base;
            base.position = rizu::Position::Relative;
            base.display = rizu::Display::Flex;
            base.flex_direction = rizu::FlexDirection::Column;
            base.size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            // The caller's own style wins wherever it sets a field.
            rizu::StyleRefinement::refine_under(outer.style(), base);
            if (self.header) {
                rizu::Div header;
                header.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
                header.child(std::move(*self.header));
                outer.child(std::move(header));
            }
            for (rizu::AnyElement& child : self.children)
                (void)std::move(self.scroll_area).child(std::move(child));
            // Added after the header so it lies below it, and after the loop because this move
            // gives the scroll area away.
            outer.child(std::move(self.scroll_area).into_any_element());
            return outer.into_any_element();
        }));
}

} // namespace headless
