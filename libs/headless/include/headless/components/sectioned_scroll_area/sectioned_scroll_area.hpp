#pragma once

// A column whose optional header stays in place while the rest of its
// content scrolls in a scroll area (drawers, select and menu lists).

#include <optional>
#include <source_location>
#include <vector>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/styled.hpp>

#include "headless/components/scroll_area/scroll_area.hpp"

namespace headless {

class SectionedScrollArea : public rizu::Styled<SectionedScrollArea>,
                            public rizu::InteractiveElement<SectionedScrollArea> {
public:
    // The caller's place is the id of both the column and its scroll area.
    explicit SectionedScrollArea(std::source_location at = std::source_location::current());

    rizu::StyleRefinement& style() { return interactivity_.base_style; }
    rizu::Interactivity& interactivity() { return interactivity_; }
    SectionedScrollArea&& child(rizu::AnyElement element) &&
    {
        children.push_back(std::move(element));
        return std::move(*this);
    }
    rizu::AnyElement into_any_element() &&;

    rizu::Interactivity interactivity_;
    std::optional<rizu::AnyElement> header;
    std::vector<rizu::AnyElement> children;
    ScrollArea scroll_area;
};

} // namespace headless
