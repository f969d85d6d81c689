#pragma once

// A box that clips its content and scrolls it on one or both axes in a
// scroll container, over a scroll handle that others may share. Its element id is the place it was
// built, so two scroll areas built at different places keep their scroll
// state apart.

#include <cstdint>
#include <optional>
#include <source_location>

#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/div.hpp>

#include "headless/components/scroll/scroll.hpp"

#include "headless/components/text_input/text_input_props.hpp"

namespace headless {

class ScrollArea {
public:
    explicit ScrollArea(std::source_location at = std::source_location::current());

    rizu::StyleRefinement& style() { return m_interactivity.base_style; }
    ScrollArea&& style_fn(rizu::StyleFn fn);
    ScrollArea&& scroll_handle(rizu::ScrollHandle handle);
    ScrollArea&& axis(ScrollAxis axis);
    // The scrolling box takes width and height 100 % instead of covering the
    // area with absolute insets 0, and shrinks into a parent whose height is
    // only capped by a maximum.
    ScrollArea&& fill(bool fill);
    ScrollArea&& scrollbar_settings(std::optional<ScrollbarSettings> vertical,
                                    std::optional<ScrollbarSettings> horizontal);
    ScrollArea&& child(rizu::AnyElement element);
    rizu::AnyElement into_any_element() &&;

private:
    rizu::Interactivity m_interactivity;
    std::optional<StyleFns> m_style_fns;
    std::optional<rizu::ScrollHandle> m_scroll_handle;
    std::optional<ScrollbarSettings> m_vertical_scrollbar;
    std::optional<ScrollbarSettings> m_horizontal_scrollbar;
    std::vector<rizu::AnyElement> m_children;
    ScrollAxis m_axis = ScrollAxis::Both;
    bool m_fill = false;
};

} // namespace headless
