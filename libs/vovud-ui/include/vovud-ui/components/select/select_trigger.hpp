#pragma once

// The kit's select trigger: a button-like control showing the current
// choice (its children, cut with an ellipsis when too long) and a chevron
// that keeps its place at the right end. The active look draws it (see
// look_element.hpp). A popper root around it opens the select's list.

#include <cstdint>
#include <optional>
#include <source_location>
#include <vector>

#include "vovud-ui/components/button/button.hpp"

namespace vovud_ui {

// What the looks draw: the button's options and the trigger's value.
struct SelectTriggerDescription {
    headless::Button button;
    std::vector<rizu::AnyElement> children;
};

class SelectTrigger {
public:
    static constexpr const char* type_name = "vovud_ui::components::select::select_trigger::SelectTrigger";

    // The options of a new `Button`; the element id is the caller's place.
    explicit SelectTrigger(std::source_location at = std::source_location::current());

    // The trigger's value, in order.
    SelectTrigger&& child(rizu::AnyElement element) &&;
    SelectTrigger&& label(rizu::SharedString text) &&;

    // base: focus, listeners, id and the base style
    SelectTrigger&& tab_index(std::int64_t index) &&;
    rizu::StyleRefinement& style() { return m_button.style(); }
    rizu::Interactivity& base_mut() { return m_button.base_mut(); }

    // options, as the button's
    SelectTrigger&& radius(Radius radius) &&;
    SelectTrigger&& size(std::uint8_t size) &&;
    SelectTrigger&& color_variant(ColorVariant variant) &&;
    SelectTrigger&& variant(ButtonVariant variant) &&;
    SelectTrigger&& accent(std::optional<AccentColor> accent) &&;
    SelectTrigger&& high_contrast(bool value) &&;
    SelectTrigger&& disabled(bool value) &&;
    SelectTrigger&& icon_only(bool value) &&;

    rizu::AnyElement into_any_element() &&;

private:
    Button m_button;
    std::vector<rizu::AnyElement> m_children;
};

} // namespace vovud_ui
