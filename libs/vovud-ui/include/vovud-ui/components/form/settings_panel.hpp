#pragma once

// The frame of the settings window's sections: the panel that holds one
// section, the column of a section's content and the header block at its
// top. Each takes the builder and hands it on restyled.

#include <optional>
#include <source_location>

#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/div.hpp>

namespace vovud_ui {

// A panel container (id: the caller's location) with the panel style and,
// when given, its one child.
rizu::StatefulElement<rizu::Div> settings_panel(rizu::App& app, std::optional<rizu::AnyElement> child = std::nullopt,
                                                std::source_location at = std::source_location::current());
// A growing column at least 450 px wide, two soft shadows, the window background.
rizu::Div settings_panel_style(rizu::Div div, rizu::App& app);
// A start-aligned column at most 64 rem wide, 16/32 px padding, 8 px gaps.
rizu::Div section_column_style(rizu::Div div, rizu::App& app);
// A full-width column, 12 px gaps, 16 px above and below, a bottom border at
// half the theme's border opacity.
rizu::Div section_header_style(rizu::Div div, rizu::App& app);

} // namespace vovud_ui
