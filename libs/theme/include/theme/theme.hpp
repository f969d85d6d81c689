#pragma once

// The application's theme: one global record that answers every colour,
// radius, spacing and shadow question of the styled kits, for both looks —
// the radix look ("Divizur", colours from `RadixTheme`) and the Brisel UI
// look ("Darudi RO", colours from the active colour theme). Views and kits
// read theme values only through these accessors, on every render; nothing
// is cached against a theme, so changing `variant` or `is_dark` changes every
// answer at the next call. Main thread only, like every global.

#include <array>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "palette/radix_theme.hpp"
#include "rizu/style.hpp"
#include "theme/brisel_ui_polychromy.hpp"
#include "xstd/enum_iter.hpp"

namespace rizu {
class App;
class Div;
} // namespace rizu

namespace theme {

using palette::AccentColor;
using palette::GrayColor;
using palette::RadixHue;
using palette::RadixTheme;
using palette::ShadowLevels;

// The active design system.
enum class ThemeVariant : std::uint8_t { RadixThemes = 0, BriselUI = 1 };
// "Divizur", "Darudi RO".
std::string_view display_name(ThemeVariant variant);

// A corner-radius choice; `Custom` takes its pixels from the caller and
// `FromTheme` defers to the theme's own choice.
enum class Radius : std::uint8_t { None = 0, Small = 1, Medium = 2, Large = 3, Full = 4, Custom = 5, FromTheme = 6 };

// Nine spacing steps: 4, 8, 12, 16, 24, 32, 40, 48, 64 times `factor`.
std::array<float, 9> space_scale(float factor);

// The icons the kits draw (select chevrons, check marks, ...), as asset
// paths, in the order the launch fills them: Lucide icons for the Brisel UI
// look, radix icons for the radix look.
struct KitIcons {
    rizu::SharedString chevron_down;
    rizu::SharedString check;
    rizu::SharedString sun;
    rizu::SharedString moon;
    rizu::SharedString info;
    rizu::SharedString alert;
    rizu::SharedString warning;
    rizu::SharedString success;
};
KitIcons kit_icons(ThemeVariant variant);

// What the shell knows when it builds the theme at start.
struct ThemeOptions {
    ThemeVariant variant = ThemeVariant::RadixThemes;
    bool is_dark = false;
    float scaling = 1;
    // Configured colour-theme names; absent or unknown names fall back to the
    // defaults. The match is on names only, whatever the mode.
    std::optional<std::string_view> light_polychromy_name;
    std::optional<std::string_view> dark_polychromy_name;
};

class Theme {
public:
    // creation
    // The start-up theme: radix look with Indigo, Cyan and Slate for the
    // starting mode, radius Medium, the configured (else default) colour themes.
    // Builds the colour-theme list on first use.
    static Theme create(const ThemeOptions& options);
    // The installed global; stops the process when none is installed.
    static const Theme& global(rizu::App& app);

    // changes made by the settings
    // Switches the design system, with the icons its kit draws.
    void set_variant(ThemeVariant variant);
    // Switches the effective mode, rebuilding the radix look for it with the
    // same accent, second accent and gray.
    void set_dark(bool dark);
    // The colour-theme picker of `mode` chose `polychromy`: it becomes the
    // colour theme of that mode.
    void choose_polychromy(ThemeMode mode, const BriselUIPolychromy& polychromy);

    // colour scales by semantic variant
    const ScalePair& scale(ColorVariant variant) const;
    const ScalePair& muted_scale() const { return scale(ColorVariant::Muted); }
    const ScalePair& danger_scale() const { return scale(ColorVariant::Danger); }
    const ScalePair& success_scale() const { return scale(ColorVariant::Success); }

    // surfaces
    const BriselUIPolychromy& polychromy() const { return is_dark ? dark_polychromy : light_polychromy; }
    rizu::Hsla border() const;
    rizu::Hsla background() const;
    // Sets the refinement's background fill and border colour for a sidebar.
    rizu::StyleRefinement sidebar_colors(rizu::StyleRefinement style) const;

    // radii and spacing
    static float radius_factor(Radius own, ThemeVariant variant, Radius requested);
    float radius_px(Radius radius, float custom_px = 0) const;
    float large_radius_px(Radius radius, float custom_px = 0) const;
    // The radius rule on any step (1..6) of the radius scale.
    float radius_on_step(Radius radius, float custom_px, std::size_t step) const;
    // The look's large rounding on all four corners of a box.
    rizu::Div rounded(rizu::Div element) const;

    // fields (assembled by `create`; the shell and the settings change them)
    ThemeVariant variant = ThemeVariant::RadixThemes;
    bool is_dark = false;
    BriselUIPolychromy light_polychromy;
    BriselUIPolychromy dark_polychromy;
    // The expanded colour themes, which live for the whole process.
    std::span<const BriselUIPolychromy> polychromy_list;
    RadixTheme radix;
    Radius radius = Radius::Medium;
    float radius_custom = 0;
    float scaling = 1;
    std::array<float, 6> radius_scale{};
    std::array<float, 9> space{};
    std::array<float, 9> space_compact{};
    std::array<float, 9> line_heights{};
    std::array<float, 9> font_sizes{};
    std::array<float, 5> font_weights{};
    KitIcons icons;
};

// The colour themes a picker of `mode` offers, in list order.
std::vector<const BriselUIPolychromy*> polychromies_of_mode(std::span<const BriselUIPolychromy> list, ThemeMode mode);

// One outer shadow layer: black at alpha 0.05, offset (0, 1), blur 3; it
// replaces any shadows the refinement had.
rizu::StyleRefinement subtle_shadow(rizu::StyleRefinement style);

} // namespace theme

template <>
struct xstd::EnumVariants<theme::ThemeVariant> {
    static constexpr std::array variants{theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI};
};
