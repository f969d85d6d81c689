#pragma once

// The appearance choices of the settings' General tab and the title bar's
// light/dark toggle: the appearance mode, the theme family, the colour themes
// of the second family and the code themes of light and dark mode. Each
// choice takes effect at once in every window (a redraw of all windows is
// queued after the update) and is saved in the configuration file, here or
// by the application state's observers. Main thread.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "rizu/app_core.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"

namespace vovud_ai_chat::xsettings {

// A select as a frame draws it: the trigger's text, the items' labels and
// the position marked as selected.
struct SelectModel {
    rizu::SharedString trigger_text;
    std::vector<rizu::SharedString> items;
    std::optional<std::size_t> selected;
};

// appearance mode
// Resolves the mode in force from the choice and the desktop's mode, puts the
// theme in that mode and queues a redraw of every window. Run with the state
// leased.
void change_theme_mode(ThemeModeState& state, rizu::App& app);
// The appearance select's choice; notifies the state (which saves it).
void set_app_theme_mode(rizu::App& app, const rizu::Entity<ThemeModeState>& state, xstd::AppThemeMode value);
// The toggle: always flips what is on screen, and leaves System for an
// explicit mode.
void change_binary_app_theme_mode(rizu::App& app, const rizu::Entity<ThemeModeState>& state);
// The settings window's report of the desktop's appearance: the mode in force
// follows it; the choice and the code themes are left alone.
void report_settings_window_appearance(rizu::App& app, const rizu::Entity<ThemeModeState>& state,
                                       xstd::LightDarkMode system_mode);

SelectModel theme_mode_select(rizu::App& app, const rizu::Entity<ThemeModeState>& state);

// The title bar's toggle: "Sun" or "Moon" as the mode in force, and a tooltip
// naming the mode a click switches to.
struct ThemeModeToggle {
    std::string_view icon_name;
    std::string_view tooltip;
};
ThemeModeToggle theme_mode_toggle(const ThemeModeState& state);

// code themes
// Every code theme, light and dark ones alike, by name as a person reads
// (case aside); the selected position is the first with the current theme's
// name.
SelectModel syntax_theme_select(rizu::App& app, const rizu::Entity<SyntaxThemeState>& state, xstd::LightDarkMode mode);
// "SyntaxThemeSelect-Light" or "SyntaxThemeSelect-Dark".
std::string syntax_theme_select_id(xstd::LightDarkMode mode);
// The first theme of that name becomes the code theme of `mode`; an unknown
// name changes nothing.
void syntax_theme_select_change(rizu::App& app, const rizu::Entity<SyntaxThemeState>& state, std::string_view name,
                                xstd::LightDarkMode mode);

// theme family and colour themes (need the theme global)
SelectModel theme_select(rizu::App& app);
void theme_select_change(rizu::App& app, const rizu::Entity<app::AppConfigState>& config, app::ThemeVariant variant);
// The colour themes of one mode, by name as a person reads (case aside).
SelectModel polychromy_select(rizu::App& app, xstd::LightDarkMode mode);
// The colour theme at `position` among those of `mode`; a position past the
// end changes nothing but the redraw.
void polychromy_select_change(rizu::App& app, const rizu::Entity<app::AppConfigState>& config,
                              xstd::LightDarkMode mode, std::size_t position);

// The General tab: its three groups with their rows, as drawn now.
enum class GeneralSelect : std::uint8_t {
    ThemeMode,
    ThemeVariant,
    LightPolychromy,
    DarkPolychromy,
    LightSyntaxTheme,
    DarkSyntaxTheme,
};

struct GeneralRow {
    std::string_view description;
    GeneralSelect select = GeneralSelect::ThemeMode;
    SelectModel model;
};

struct GeneralGroup {
    std::string_view heading;
    std::vector<GeneralRow> rows;
};

// "Appearance", "Theme" (three rows with the second family, else one) and
// "Code Themes".
std::vector<GeneralGroup> general_section(rizu::App& app, const AppState& state);
// Choosing the item at `position` of one of those selects.
void general_select_choose(rizu::App& app, const AppState& state, GeneralSelect select, std::size_t position);

} // namespace vovud_ai_chat::xsettings
