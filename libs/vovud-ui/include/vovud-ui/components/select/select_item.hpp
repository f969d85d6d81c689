#pragma once

// One row of a kit select list: its label, what choosing it does, and the
// options the row keeps of its own (disabled, accent, radius, the chosen
// row's style). The list hands the row its size, highlight and colour role
// every frame, so a row shows the list's whatever the caller set; the
// active look draws it.

#include <functional>
#include <optional>
#include <source_location>

#include "headless/components/select/select_content.hpp"
#include "theme/theme.hpp"

namespace vovud_ui {

class SelectItem {
public:
    using Label = std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>;
    using OnClick = std::function<void(rizu::Window&, rizu::App&)>;

    // Enabled, no accent, radius Medium; the element id is the caller's place
    // until the list numbers the row.
    explicit SelectItem(std::source_location at = std::source_location::current());

    // Builds the row's content every frame.
    SelectItem&& label(Label label) &&;
    // Stores the choice; the list closes itself after it.
    SelectItem&& on_click(OnClick handler) &&;
    SelectItem&& disabled(bool value) &&;
    SelectItem&& accent(std::optional<theme::AccentColor> accent) &&;
    SelectItem&& radius(theme::Radius radius) &&;
    SelectItem&& selected_style(rizu::StyleFn fn) &&;

    headless::SelectItem& base_mut() { return m_row; }
    headless::SelectItem into_row() && { return std::move(m_row); }

private:
    headless::SelectItem m_row;
};

} // namespace vovud_ui
