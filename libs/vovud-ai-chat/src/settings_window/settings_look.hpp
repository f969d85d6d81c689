#pragma once

// The settings window's own frame pieces: its colours from the theme in
// force, a titled group and a bordered row, over the kit's panel styles. The
// controls themselves come from the application kit.

#include <string_view>

#include "rizu/app.hpp"
#include "rizu/div.hpp"
#include "vovud-ui/components/button/button.hpp"

namespace vovud_ai_chat::settings_window {

struct SettingsColors {
    rizu::Hsla border;
    rizu::Hsla text;
    rizu::Hsla muted;
};

// Adds a click listener to a kit button.
template <typename F>
vovud_ui::Button on_click(vovud_ui::Button button, F&& f)
{
    button.interactivity().click_listeners.push_back(
        std::make_shared<rizu::UniqueFunction<void(const rizu::ClickEvent&, rizu::Window&, rizu::App&)>>(
            std::forward<F>(f)));
    return button;
}

// Gives a kit button a one-line tooltip.
vovud_ui::Button with_tooltip(vovud_ui::Button button, rizu::SharedString text);

// The theme's colours in the look and mode in force.
SettingsColors settings_colors(rizu::App& app);

// The interface font.
rizu::Div settings_text_font(rizu::Div d);

// A section's panel, scrolling vertically, `vertical_inset` above and below.
rizu::StatefulElement<rizu::Div> section_container(rizu::ElementId id, float vertical_inset, rizu::App& app);
// A group of rows under a heading, in the kit's section column.
rizu::Div group_container(std::string_view heading, const SettingsColors& colors, rizu::App& app);
// A row with a bottom border at half the border's opacity.
rizu::Div bordered_row(const SettingsColors& colors);

} // namespace vovud_ai_chat::settings_window
