/*
 * Builds the theme that the interface reads its colours, radii, spacing and fonts from, and
 * answers lookups for two looks. Creation fills the data of both looks at once, along with a light
 * and a dark polychromy, so a later change of look or mode swaps little. Most lookups branch on
 * the variant: one look reads the current polychromy, the other the radix palette. The style
 * helpers take their argument by value and return it changed.
 */
#include "theme/theme.hpp"

#include "lucide-icons/lucide_icon.hpp"
#include "radix-icons/radix_icon.hpp"
#include "rizu/app.hpp"
#include "rizu/div.hpp"

namespace theme {

namespace theme_cpp {

// Factors by Radius (None, Small, Medium, Large, Full, Custom) for each look.
constexpr std::array<float, 6> brisel_ui_radius_factors = {0, 0.5f, 1, 2, FLT_MAX, 1};
// Both tables are indexed by casting the enum, so a new Radius value needs a place in each. A base
// of 6 at Large becomes 12 with the first table and 9 with this one.
constexpr std::array<float, 6> radix_radius_factors = {0, 0.75f, 1, 1.5f, FLT_MAX, 1};

template <std::size_t N>
std::array<float, N> scaled(const std::array<float, N>& values, float factor)
{
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = values[i] * factor;
    return out;
}

} // namespace theme_cpp

std::string_view display_name(ThemeVariant variant)
{
    return variant == ThemeVariant::BriselUI ? "Darudi RO" : "Divizur";
}

// The result is filled by position, so both lists must name the icons in the same order of roles.
KitIcons kit_icons(ThemeVariant variant)
{
    // The icon's type selects the path function at compile time. The lambda has to stay generic,
    // because only then is the branch for the other icon set dropped instead of compiled.
    auto path = [](auto icon) {
        if constexpr (std::is_same_v<decltype(icon), lucide_icons::LucideIcon>)
            return rizu::SharedString(lucide_icons::lucide_icon_path(icon));
        else
            return rizu::SharedString(radix_icons::radix_icon_path(icon));
    };
    if (variant == ThemeVariant::BriselUI) {
        using lucide_icons::LucideIcon;
        return {path(LucideIcon::ChevronDown), path(LucideIcon::Check),       path(LucideIcon::Sun),
                path(LucideIcon::Moon),        path(LucideIcon::Info),        path(LucideIcon::CircleAlert),
                path(LucideIcon::TriangleAlert), path(LucideIcon::CircleCheck)};
    }
    using radix_icons::RadixIcon;
    return {path(RadixIcon::ChevronDown), path(RadixIcon::Check),       path(RadixIcon::Sun),
            path(RadixIcon::Moon),        path(RadixIcon::InfoCircled), path(RadixIcon::ExclamationTriangle),
            path(RadixIcon::QuestionMarkCircled), path(RadixIcon::CheckCircled)};
}

// Entries keep their fraction: the compact factor of 0.825 turns the first step of 4 into 3.3.
std::array<float, 9> space_scale(float factor)
{
    return theme_cpp::scaled(std::array<float, 9>{4, 8, 12, 16, 24, 32, 40, 48, 64}, factor);
}

Theme Theme::create(const ThemeOptions& options)
{
    const auto& list = all_polychromies();
    // A missing name and a name not found in the list both end at the fallback, with no error. The
    // result is returned by value, so the theme keeps its own copy.
    auto pick = [&](const std::optional<std::string_view>& name, const BriselUIPolychromy& fallback) {
        const BriselUIPolychromy* found = name ? find_polychromy(list, *name) : nullptr;
        return found ? *found : fallback;
    };
    Theme t;
    t.variant = options.variant;
    t.is_dark = options.is_dark;
    t.light_polychromy = pick(options.light_polychromy_name, default_light_polychromy());
    t.dark_polychromy = pick(options.dark_polychromy_name, default_dark_polychromy());
    t.polychromy_list = list;
    // Built for the mode the theme starts in, so a dark start is dark before
    // any mode change arrives.
    t.radix = RadixTheme::create(options.is_dark, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
    t.radius = Radius::Medium;
    t.scaling = options.scaling;
    // Read through radius_on_step, which counts steps from 1, so step 2 is the 4 and step 3 the 6
    // before scaling.
    t.radius_scale = theme_cpp::scaled(std::array<float, 6>{3, 4, 6, 8, 12, 16}, options.scaling);
    t.space = space_scale(options.scaling);
    t.space_compact = space_scale(0.825f * options.scaling);
    t.line_heights = theme_cpp::scaled(std::array<float, 9>{16, 20, 24, 26, 28, 30, 36, 40, 60}, options.scaling);
    t.font_sizes = theme_cpp::scaled(std::array<float, 9>{12, 14, 16, 18, 20, 24, 28, 35, 60}, options.scaling);
    t.font_weights = {300, 400, 500, 600, 700};
    t.icons = kit_icons(options.variant);
    return t;
}

const Theme& Theme::global(rizu::App& app) { return app.global<Theme>(); }

// The icons follow the variant, so a change of look should go through here; assigning the field
// alone would leave the old icon set in place.
void Theme::set_variant(ThemeVariant v)
{
    variant = v;
    icons = kit_icons(v);
}

// Rebuilds the radix palette for the new mode from the colour choices stored in the old one, which
// are read before the assignment replaces them. The polychromies need no work because one for each
// mode is already held.
void Theme::set_dark(bool dark)
{
    is_dark = dark;
    radix = RadixTheme::create(dark, radix.accent_choice, radix.second_accent_choice, radix.gray_choice);
}

// The slot follows the mode argument and not the current is_dark, so the choice for the other mode
// can be made ahead of a switch.
void Theme::choose_polychromy(ThemeMode mode, const BriselUIPolychromy& polychromy)
{
    (xscale::is_dark(mode) ? dark_polychromy : light_polychromy) = polychromy;
}

// The pointers refer into the caller's list, which must outlive them and not be reallocated
// meanwhile. List order is kept, and the result is empty when nothing matches.
std::vector<const BriselUIPolychromy*> polychromies_of_mode(std::span<const BriselUIPolychromy> list, ThemeMode mode)
{
    std::vector<const BriselUIPolychromy*> out;
    for (const auto& p : list)
        if (p.theme_mode() == mode)
            out.push_back(&p);
    return out;
}

const ScalePair& Theme::scale(ColorVariant variant) const
{
    // The parameter hides the field of the same name, so this-> is needed to compare the look and
    // not the colour variant.
    if (this->variant == ThemeVariant::BriselUI)
        return polychromy().scale(variant);
    return radix.accent_scale(std::nullopt, variant).scales;
}

rizu::Hsla Theme::border() const
{
    if (variant == ThemeVariant::BriselUI)
        return polychromy().base.border;
    return radix.gray_scale().scales.solid.step(7);
}

rizu::Hsla Theme::background() const
{
    if (variant == ThemeVariant::BriselUI)
        return polychromy().base.background;
    return radix.background_color();
}

// Touches the background and the border colour alone, so whatever else the caller has set in the
// style survives.
rizu::StyleRefinement Theme::sidebar_colors(rizu::StyleRefinement style) const
{
    if (variant == ThemeVariant::BriselUI) {
        style.background = rizu::Background(polychromy().base.sidebar);
        style.border_color = polychromy().base.sidebar_border;
    } else {
        style.background = rizu::Background(radix.panel_color());
        style.border_color = radix.gray_scale().scales.solid.step(6);
    }
    return style;
}

// Static, so the theme's own radius comes in as an argument. FromTheme has no entry in the tables
// and must be replaced before the cast to an index.
float Theme::radius_factor(Radius own, ThemeVariant variant, Radius requested)
{
    Radius r = requested == Radius::FromTheme ? own : requested;
    // The theme's own choice is never FromTheme; read it as Medium if it is.
    auto i = static_cast<std::size_t>(r == Radius::FromTheme ? Radius::Medium : r);
    return variant == ThemeVariant::BriselUI ? theme_cpp::brisel_ui_radius_factors[i]
                                             : theme_cpp::radix_radius_factors[i];
}

// The step counts from 1 and must not exceed 6. Large on step 2 at scaling 1 gives 2 * 4 = 8 in
// the BriselUI look and 1.5 * 4 = 6 in the other. None, Full and Custom ignore the step, and a
// custom size is not scaled.
float Theme::radius_on_step(Radius requested, float custom_px, std::size_t step) const
{
    // The custom size is taken over together with the kind, so a theme set to Custom uses its own
    // pixels and not the caller's.
    if (requested == Radius::FromTheme) {
        requested = radius;
        custom_px = radius_custom;
    }
    switch (requested) {
    case Radius::None: return 0;
    case Radius::Full: return FLT_MAX;
    case Radius::Custom: return custom_px;
    default: return radius_factor(radius, variant, requested) * radius_scale[step - 1];
    }
}

float Theme::radius_px(Radius requested, float custom_px) const { return radius_on_step(requested, custom_px, 2); }

float Theme::large_radius_px(Radius requested, float custom_px) const
{
    return radius_on_step(requested, custom_px, 3);
}

rizu::Div Theme::rounded(rizu::Div element) const
{
    // A reference into the element itself, so the writes below change what is returned. At scaling
    // 1 the corners get 32 pixels in the BriselUI look and 16 in the other.
    auto& style = element.style();
    float px = variant == ThemeVariant::BriselUI ? space[5] : space[3];
    rizu::AbsoluteLength length{rizu::Pixels(px)};
    style.corner_radii.top_left = length;
    style.corner_radii.top_right = length;
    style.corner_radii.bottom_right = length;
    style.corner_radii.bottom_left = length;
    if (variant == ThemeVariant::BriselUI)
        style.corner_superellipse = 0.5f;
    return element;
}

// Replaces a shadow list already present in the style instead of adding to it.
rizu::StyleRefinement subtle_shadow(rizu::StyleRefinement style)
{
    style.box_shadow = std::vector<rizu::BoxShadow>{rizu::BoxShadow{
        .blur_radius = rizu::Pixels(3),
        .color = rizu::Hsla{0, 0, 0, 0.05f},
        .inset = false,
        .offset = {rizu::Pixels(0), rizu::Pixels(1)},
        .spread_radius = rizu::Pixels(0),
    }};
    return style;
}

} // namespace theme
