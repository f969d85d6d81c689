#pragma once

// The full-window layer behind an open popper content. A click on it emits
// `DismissEvent` from the content's renderer; it is styled through the
// `PopperElements` global, sized to the viewport, placed at the window's
// origin, and fades with `dismissing` over 150 ms (absent: no fading).

#include <optional>

#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/div.hpp>
#include <rizu/entity_map.hpp>

#include "headless/components/popper/popper_content.hpp"

namespace headless {

class PopperBackdrop {
public:
    static constexpr const char* type_path = "headless::components::popper::popper_backdrop::popper_backdrop::PopperBackdrop";

    explicit PopperBackdrop(rizu::Entity<PopperContentRenderer> renderer);

    // The box's style (the dialog and drawer give it their colour).
    rizu::StyleRefinement& style() { return m_box.style(); }
    PopperBackdrop&& dismissing(std::optional<bool> value) &&;
    rizu::AnyElement into_any_element() &&;

private:
    rizu::StatefulElement<rizu::Div> m_box;
    std::optional<bool> m_dismissing;
};

} // namespace headless
