/*
 * Holds the logic behind the appearance settings: light or dark mode, theme variant, polychromies
 * and syntax themes. The *_select functions build the dropdown models that general_section groups
 * for the page, and general_select_choose takes a picked position back to the matching change
 * function. Positions carry the choice between the two, so both sides must build their lists in
 * the same order, which the offered_* helpers and the variants array ensure. A change updates the
 * entity or global theme first and then asks for all windows to be redrawn.
 */
#include "vovud-ai-chat/settings/appearance.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "theme/theme.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xsettings {

namespace appearance_ops {

using xstd::AppThemeMode;
using xstd::LightDarkMode;

constexpr std::string_view theme_mode_target = "vovud_ui::xtheme::theme_mode_state";
constexpr std::string_view syntax_target = "vovud_ui::xsyntax::syntax_theme_select::select_item";
constexpr std::string_view polychromy_target =
    "brisel_ui::xcomponents::brisel_ui_polychromy_select::brisel_ui_polychromy_select";

// The order of the rows in theme_select and the table general_select_choose indexes with the
// picked position, so one edit here keeps both in step.
constexpr std::array<app::ThemeVariant, 2> variants{app::ThemeVariant::RadixThemes, app::ThemeVariant::BriselUI};

// Deferred instead of done on the spot, because change_theme_mode calls this while the state
// entity is still being updated.
void refresh_all_windows(rizu::App& app)
{
    app.defer([](rizu::App& app) { app.refresh_windows(); });
}

// Maps the theme library's variant to the configuration's own enum. Anything but BriselUI becomes
// RadixThemes, so a new variant needs a case here and in theme_select_change, which maps the other
// way.
app::ThemeVariant config_variant(theme::ThemeVariant v)
{
    return v == theme::ThemeVariant::BriselUI ? app::ThemeVariant::BriselUI : app::ThemeVariant::RadixThemes;
}

// Names in the order a person reads them: letters compared without their
// case ("macOS Classic" before "Twilight"); equal names keep list order.
bool reads_before(std::string_view a, std::string_view b)
{
    // The parameters are unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 can be as plain char. Without the lowering "Twilight" would come
    // before "macOS", as capitals have smaller codes.
    return std::ranges::lexicographical_compare(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

// Sorts pointers, so the themes themselves are neither moved nor copied. Name must return
// something that still refers to the theme's own text, since reads_before takes views.
template <typename T, typename Name>
void sort_by_name(std::vector<const T*>& list, Name name)
{
    std::ranges::stable_sort(list, [&](const T* a, const T* b) { return reads_before(name(*a), name(*b)); });
}

// The polychromies a user can pick in the given mode, in display order. Both polychromy_select and
// polychromy_select_change go through here, which is what makes a row's position mean the same
// entry in both.
std::vector<const theme::BriselUIPolychromy*> offered_polychromies(const theme::Theme& t, LightDarkMode mode)
{
    auto offered = theme::polychromies_of_mode(t.polychromy_list, mode);
    sort_by_name(offered, [](const theme::BriselUIPolychromy& p) { return p.name().view(); });
    return offered;
}

// Returns pointers into state.syntax_themes, which hold only until that list is changed or
// destroyed. Both modes offer the same list.
std::vector<const syntax::SyntaxTheme*> offered_syntax_themes(const SyntaxThemeState& state)
{
    std::vector<const syntax::SyntaxTheme*> offered;
    for (const auto& theme : state.syntax_themes)
        offered.push_back(&theme);
    sort_by_name(offered, [](const syntax::SyntaxTheme& t) { return t.name.view(); });
    return offered;
}

} // namespace appearance_ops

using namespace appearance_ops;

// Applies the state to the running app; callers change app_theme_mode or system_theme_mode first.
// It does not notify the entity's observers, which is left to the caller.
void change_theme_mode(ThemeModeState& state, rizu::App& app)
{
    // Must come first, as the log line and set_dark below read theme_mode.
    state.resolve();
    XLOG_DEBUG(theme_mode_target, "change_theme_mode, theme_mode={}", state.theme_mode);
    // Headless runs have no theme to follow the mode.
    if (app.has_global<theme::Theme>())
        app.update_global<theme::Theme>(
            [&](theme::Theme& t, rizu::App&) { t.set_dark(state.theme_mode == LightDarkMode::Dark); });
    refresh_all_windows(app);
}

void set_app_theme_mode(rizu::App& app, const rizu::Entity<ThemeModeState>& state, AppThemeMode value)
{
    state.update(app, [&](ThemeModeState& s, rizu::Context<ThemeModeState>& cx) {
        s.app_theme_mode = value;
        change_theme_mode(s, app);
        cx.notify();
    });
}

// Flips between light and dark, and always leaves a fixed choice: from System it goes to the
// opposite of the system's mode, so with a light system it picks Dark and the click has a visible
// effect.
void change_binary_app_theme_mode(rizu::App& app, const rizu::Entity<ThemeModeState>& state)
{
    state.update(app, [&](ThemeModeState& s, rizu::Context<ThemeModeState>& cx) {
        AppThemeMode next = AppThemeMode::Light;
        switch (s.app_theme_mode) {
        case AppThemeMode::Light: next = AppThemeMode::Dark; break;
        case AppThemeMode::Dark: next = AppThemeMode::Light; break;
        case AppThemeMode::System:
            next = s.system_theme_mode == LightDarkMode::Light ? AppThemeMode::Dark : AppThemeMode::Light;
            break;
        }
        XLOG_DEBUG(theme_mode_target, "change_binary_app_theme_mode, app_theme_mode={}", next);
        s.app_theme_mode = next;
        change_theme_mode(s, app);
        cx.notify();
    });
}

// Records what the system reports and leaves the user's choice in app_theme_mode alone.
void report_settings_window_appearance(rizu::App& app, const rizu::Entity<ThemeModeState>& state,
                                       LightDarkMode system_mode)
{
    state.update(app, [&](ThemeModeState& s, rizu::Context<ThemeModeState>&) {
        s.system_theme_mode = system_mode;
        change_theme_mode(s, app);
    });
}

// Marks the current choice by taking the item count just before its row is added: if it is the
// third variant, two items are there already and selected becomes 2. The select models below work
// the same way.
SelectModel theme_mode_select(rizu::App& app, const rizu::Entity<ThemeModeState>& state)
{
    const auto choice = state.read(app).app_theme_mode;
    SelectModel model{.trigger_text = rizu::SharedString(std::string(xstd::display_name(choice)))};
    for (auto mode : xstd::EnumVariants<AppThemeMode>::variants) {
        if (mode == choice)
            model.selected = model.items.size();
        model.items.emplace_back(std::string(xstd::display_name(mode)));
    }
    return model;
}

// The icon shows the mode in force, while the text names the other one, which a click would switch
// to.
ThemeModeToggle theme_mode_toggle(const ThemeModeState& state)
{
    if (state.theme_mode == LightDarkMode::Dark)
        return {"Moon", "Light mode"};
    return {"Sun", "Dark mode"};
}

SelectModel syntax_theme_select(rizu::App& app, const rizu::Entity<SyntaxThemeState>& state, LightDarkMode mode)
{
    const auto& s = state.read(app);
    // Each mode remembers its own syntax theme, so the current one depends on the mode asked for
    // and not on the mode the app is in.
    const auto& current = mode == LightDarkMode::Dark ? s.dark_syntax_theme : s.light_syntax_theme;
    SelectModel model{.trigger_text = current.name};
    for (const auto* theme : offered_syntax_themes(s)) {
        // When several themes share the current name, the first stays selected. If none has it, no
        // row is marked, but the trigger still shows the name.
        if (!model.selected && theme->name.view() == current.name.view())
            model.selected = model.items.size();
        model.items.push_back(theme->name);
    }
    return model;
}

// Gives the light and the dark select different ids, since both are on the page together.
std::string syntax_theme_select_id(LightDarkMode mode)
{
    return fmt::format("SyntaxThemeSelect-{}", mode);
}

// Stores the named theme for one mode and leaves the other mode's theme alone. An unknown name
// changes nothing and redraws nothing.
void syntax_theme_select_change(rizu::App& app, const rizu::Entity<SyntaxThemeState>& state, std::string_view name,
                                LightDarkMode mode)
{
    std::optional<syntax::SyntaxTheme> found;
    for (const auto& theme : state.read(app).syntax_themes)
        if (theme.name.view() == name) {
            // A copy, so that it does not depend on the list while the state is being updated.
            found = theme;
            break;
        }
    if (!found)
        return;
    state.update(app, [&](SyntaxThemeState& s, rizu::Context<SyntaxThemeState>& cx) {
        // Logged before the assignment, which moves the theme and its name out of found.
        XLOG_DEBUG(syntax_target, "theme_mode={}, syntax_theme.name={}", mode, found->name.view());
        (mode == LightDarkMode::Dark ? s.dark_syntax_theme : s.light_syntax_theme) = std::move(*found);
        cx.notify();
    });
    refresh_all_windows(app);
}

SelectModel theme_select(rizu::App& app)
{
    // The trigger text and selected row come from the running theme, not from the stored
    // configuration.
    const auto active = config_variant(theme::Theme::global(app).variant);
    SelectModel model{.trigger_text = rizu::SharedString(std::string(app::theme_variant_text(active)))};
    for (auto v : variants) {
        if (v == active)
            model.selected = model.items.size();
        model.items.emplace_back(std::string(app::theme_variant_text(v)));
    }
    return model;
}

// Switches the running theme, then records the variant in the app configuration so that the two
// agree, and redraws last, when both are set.
void theme_select_change(rizu::App& app, const rizu::Entity<app::AppConfigState>& config, app::ThemeVariant variant)
{
    app.update_global<theme::Theme>([&](theme::Theme& t, rizu::App&) {
        t.set_variant(variant == app::ThemeVariant::BriselUI ? theme::ThemeVariant::BriselUI
                                                             : theme::ThemeVariant::RadixThemes);
    });
    update_app_config(app, config, [&](app::AppConfigState& c) { c.theme_variant = variant; });
    refresh_all_windows(app);
}

SelectModel polychromy_select(rizu::App& app, LightDarkMode mode)
{
    const auto& t = theme::Theme::global(app);
    // Light and dark each have their own current polychromy, so this row can show a choice for a
    // mode that is not active.
    const auto& current = mode == LightDarkMode::Dark ? t.dark_polychromy : t.light_polychromy;
    SelectModel model{.trigger_text = current.name()};
    for (const auto* p : offered_polychromies(t, mode)) {
        if (!model.selected && p->name().view() == current.name().view())
            model.selected = model.items.size();
        model.items.push_back(p->name());
    }
    return model;
}

// Position counts rows of the sorted list for this mode, not entries of the theme's
// polychromy_list. One past the end changes neither theme nor configuration, though the windows
// are still refreshed.
void polychromy_select_change(rizu::App& app, const rizu::Entity<app::AppConfigState>& config, LightDarkMode mode,
                              std::size_t position)
{
    const auto offered = offered_polychromies(theme::Theme::global(app), mode);
    if (position < offered.size()) {
        // Copied out because the update below changes the theme that the offered pointers were
        // gathered from, while the name is still needed for the configuration.
        const theme::BriselUIPolychromy chosen = *offered[position];
        XLOG_DEBUG(polychromy_target, "brisel_ui_polychromy_name={}", chosen.name().view());
        XLOG_DEBUG(polychromy_target, "theme_mode={}", mode);
        app.update_global<theme::Theme>([&](theme::Theme& t, rizu::App&) { t.choose_polychromy(mode, chosen); });
        update_app_config(app, config, [&](app::AppConfigState& c) {
            (mode == LightDarkMode::Dark ? c.shadow_ui_dark_polychromy_name : c.shadow_ui_light_polychromy_name) =
                chosen.name();
        });
    }
    refresh_all_windows(app);
}

// Builds the groups from the current state on each call, so it has to be called again after a
// change for the selections to be up to date. It reads the global theme, which must have been set
// before.
std::vector<GeneralGroup> general_section(rizu::App& app, const AppState& state)
{
    std::vector<GeneralGroup> groups;
    groups.push_back({"Appearance",
                      {{"Choose whether Vovud AI Chat's appearance should be light or dark, or follow your system's "
                        "settings.",
                        GeneralSelect::ThemeMode, theme_mode_select(app, state.theme_mode_state)}}});
    GeneralGroup theme_group{"Theme", {{"Choose Vovud AI Chat's theme.", GeneralSelect::ThemeVariant, theme_select(app)}}};
    // The two polychromy rows appear only while BriselUI is active, so switching the variant
    // changes how many rows the Theme group has.
    if (theme::Theme::global(app).variant == theme::ThemeVariant::BriselUI) {
        theme_group.rows.push_back({"Choose Darudi RO's light theme.", GeneralSelect::LightPolychromy,
                                    polychromy_select(app, LightDarkMode::Light)});
        theme_group.rows.push_back({"Choose Darudi RO's dark theme.", GeneralSelect::DarkPolychromy,
                                    polychromy_select(app, LightDarkMode::Dark)});
    }
    groups.push_back(std::move(theme_group));
    groups.push_back({"Code Themes",
                      {{"Choose Vovud AI Chat's code theme in light mode.", GeneralSelect::LightSyntaxTheme,
                        syntax_theme_select(app, state.syntax_theme_state, LightDarkMode::Light)},
                       {"Choose Vovud AI Chat's code theme in dark mode.", GeneralSelect::DarkSyntaxTheme,
                        syntax_theme_select(app, state.syntax_theme_state, LightDarkMode::Dark)}}});
    return groups;
}

// Position is the row in the model that general_section built for this select. For mode, variant
// and syntax theme, a position past the end is ignored.
void general_select_choose(rizu::App& app, const AppState& state, GeneralSelect select, std::size_t position)
{
    switch (select) {
    case GeneralSelect::ThemeMode:
        if (position < xstd::EnumVariants<AppThemeMode>::variants.size())
            set_app_theme_mode(app, state.theme_mode_state, xstd::EnumVariants<AppThemeMode>::variants[position]);
        return;
    case GeneralSelect::ThemeVariant:
        if (position < variants.size())
            theme_select_change(app, state.app_config_state, variants[position]);
        return;
    case GeneralSelect::LightPolychromy:
        polychromy_select_change(app, state.app_config_state, LightDarkMode::Light, position);
        return;
    case GeneralSelect::DarkPolychromy:
        polychromy_select_change(app, state.app_config_state, LightDarkMode::Dark, position);
        return;
    case GeneralSelect::LightSyntaxTheme:
    case GeneralSelect::DarkSyntaxTheme: {
        const auto mode = select == GeneralSelect::DarkSyntaxTheme ? LightDarkMode::Dark : LightDarkMode::Light;
        // Sorted again with the same helper as the dropdown, so the position finds the row the
        // user saw, as long as the list of themes has not changed in between.
        const auto offered = offered_syntax_themes(state.syntax_theme_state.read(app));
        if (position < offered.size()) {
            // The choice goes on by name, because the sorted position does not match the order of
            // syntax_themes, which syntax_theme_select_change searches.
            const auto name = offered[position]->name;
            syntax_theme_select_change(app, state.syntax_theme_state, name.view(), mode);
        }
        return;
    }
    }
}

} // namespace vovud_ai_chat::xsettings
