/*
 * Turns stored colour themes into expanded ones and answers colour questions about them. Loading
 * drains the pack walk, expands each stored record and keeps the results in one list built on
 * first use; the two defaults are looked up in that list by name and stop the process if absent.
 * The colour accessors then read either the stored colours or the computed scales, and derive the
 * shades that have no stored key by shifting lightness or alpha.
 */
#include "theme/brisel_ui_polychromy.hpp"

#include <algorithm>

#include "theme/compute_color_scale_from_leonardo.hpp"
#include "xstd/panic.hpp"

namespace theme {

namespace polychromy_cpp {

// Both scales come from the same key and mode, so the translucent steps correspond to the solid
// ones.
ScalePair scales_of(rizu::Hsla key, ThemeMode mode)
{
    return {compute_color_scale_from_leonardo(key, mode), compute_alpha_scale_from_leonardo(key, mode)};
}

// Searching the process-wide list builds it if this is its first use. The panic has to come before
// the dereference, as a failed search gives null.
const BriselUIPolychromy& default_named(std::string_view name, const char* missing)
{
    const BriselUIPolychromy* found = find_polychromy(all_polychromies(), name);
    if (!found)
        xstd::panic(missing);
    return *found;
}

} // namespace polychromy_cpp

const ScalePair& BriselUIPolychromy::scale(ColorVariant variant) const
{
    switch (variant) {
    case ColorVariant::Primary: return primary_scales;
    case ColorVariant::Secondary: return secondary_scales;
    case ColorVariant::Muted: return muted_scales;
    case ColorVariant::Link: return link_scales;
    case ColorVariant::Success: return success_scales;
    case ColorVariant::Warning: return warning_scales;
    case ColorVariant::Danger: return danger_scales;
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new variant is left out.
    return primary_scales;
}

// Secondary's single colour and its scales come from different stored keys: `accent` here,
// `secondary` in scale().
rizu::Hsla BriselUIPolychromy::variant_color(ColorVariant variant) const
{
    switch (variant) {
    case ColorVariant::Primary: return base.primary;
    case ColorVariant::Secondary: return base.accent;
    case ColorVariant::Muted: return base.secondary;
    case ColorVariant::Link: return base.link;
    case ColorVariant::Success: return base.success;
    case ColorVariant::Warning: return base.warning;
    case ColorVariant::Danger: return base.danger;
    }
    return base.primary;
}

// Apart from Secondary and Muted, the text colour equals variant_color, so it suits plain or
// softly filled backgrounds rather than a solid fill of the same variant.
rizu::Hsla BriselUIPolychromy::variant_text_color(ColorVariant variant) const
{
    switch (variant) {
    case ColorVariant::Secondary: return base.accent_foreground;
    case ColorVariant::Muted: return base.secondary_foreground;
    default: return variant_color(variant);
    }
}

rizu::Hsla BriselUIPolychromy::variant_outline_color(ColorVariant variant) const
{
    return variant == ColorVariant::Muted ? base.border : variant_color(variant);
}

rizu::Hsla BriselUIPolychromy::hover_color(ColorVariant variant) const
{
    switch (variant) {
    case ColorVariant::Primary: return base.primary_hover;
    // The stored keys include no hover or active shade for `accent`, so Secondary's are computed
    // from it.
    case ColorVariant::Secondary: return shift_hover(base.accent);
    case ColorVariant::Muted: return base.secondary_hover;
    case ColorVariant::Link: return base.link_hover;
    case ColorVariant::Success: return base.success_hover;
    case ColorVariant::Warning: return base.warning_hover;
    case ColorVariant::Danger: return base.danger_hover;
    }
    return base.primary_hover;
}

rizu::Hsla BriselUIPolychromy::active_color(ColorVariant variant) const
{
    switch (variant) {
    case ColorVariant::Primary: return base.primary_active;
    case ColorVariant::Secondary: return shift_active(base.accent);
    case ColorVariant::Muted: return base.secondary_active;
    case ColorVariant::Link: return base.link_active;
    case ColorVariant::Success: return base.success_active;
    case ColorVariant::Warning: return base.warning_active;
    case ColorVariant::Danger: return base.danger_active;
    }
    return base.primary_active;
}

rizu::Hsla BriselUIPolychromy::soft_color(ColorVariant variant) const
{
    bool neutral = variant == ColorVariant::Secondary || variant == ColorVariant::Muted;
    // The argument is a relative change: -0.9 keeps a tenth of the alpha and -0.4 keeps 0.6 of it.
    // A colour stored at alpha 0.5 becomes 0.05 for Primary and 0.3 if used for Muted.
    return variant_color(variant).shift_alpha(neutral ? -0.4f : -0.9f);
}

rizu::Hsla BriselUIPolychromy::soft_hover_color(ColorVariant variant) const
{
    return shift_hover(soft_color(variant));
}

rizu::Hsla BriselUIPolychromy::soft_active_color(ColorVariant variant) const
{
    return shift_active(soft_color(variant));
}

rizu::Hsla BriselUIPolychromy::shift_active(rizu::Hsla color) const
{
    return color.shift_lightness(is_dark() ? 0.05f : -0.05f);
}

rizu::Hsla BriselUIPolychromy::shift_hover(rizu::Hsla color) const
{
    return color.shift_lightness(is_dark() ? -0.1f : 0.1f);
}

// Moves the same way as shift_active with four times the amount, 0.2 against 0.05.
rizu::Hsla BriselUIPolychromy::shift_emphasis(rizu::Hsla color) const
{
    return color.shift_lightness(is_dark() ? 0.2f : -0.2f);
}

// Needs `muted_scales` filled in, so call it on a record that came from expand_polychromy.
palette::ShadowLevels BriselUIPolychromy::shadow() const
{
    return palette::shadow_levels(muted_scales.alpha, palette::radix_palette().black_alpha, is_dark());
}

// Seven key colours with a solid and an alpha scale each make 14 computed scales per theme; the
// neutral pair depends on the mode alone.
BriselUIPolychromy expand_polychromy(BriselUIPolychromyBase base)
{
    using polychromy_cpp::scales_of;
    ThemeMode m = base.theme_mode;
    BriselUIPolychromy out;
    out.primary_scales = scales_of(base.primary, m);
    out.secondary_scales = scales_of(base.secondary, m);
    out.danger_scales = scales_of(base.danger, m);
    out.warning_scales = scales_of(base.warning, m);
    out.success_scales = scales_of(base.success, m);
    out.muted_scales = scales_of(base.muted, m);
    out.link_scales = scales_of(base.link, m);
    out.neutral_scales = xscale::neutral_scales(m);
    // Moved last because the lines above still read the key colours from `base`.
    out.base = std::move(base);
    return out;
}

std::vector<BriselUIPolychromy> load_polychromy_packs(std::span<const EmbeddedFile> files)
{
    std::vector<BriselUIPolychromyPack> packs;
    PolychromyPackWalk walk(files);
    while (auto pack = walk.next_embedded_pack())
        packs.push_back(std::move(*pack));
    std::vector<BriselUIPolychromy> out;
    // Pack order, then order within the pack, decides which theme find_polychromy returns when
    // names repeat. The pack's own name, author and url are dropped here.
    for (auto& pack : packs)
        for (auto& base : pack.polychromies)
            out.push_back(expand_polychromy(std::move(base)));
    return out;
}

const std::vector<BriselUIPolychromy>& all_polychromies()
{
    // Initialised once even if several threads arrive together, and const afterwards, so pointers
    // and spans into the list stay valid while the process runs.
    static const std::vector<BriselUIPolychromy> list = load_polychromy_packs();
    return list;
}

const BriselUIPolychromy& default_light_polychromy()
{
    // This is a copy of the list entry, so its address differs from that of the entry in
    // all_polychromies(); compare themes by name, not by pointer.
    static const BriselUIPolychromy light = polychromy_cpp::default_named(
        default_light_polychromy_name, "macOS Classic Light theme polychromy must be provided");
    return light;
}

const BriselUIPolychromy& default_dark_polychromy()
{
    static const BriselUIPolychromy dark = polychromy_cpp::default_named(
        default_dark_polychromy_name, "macOS Classic Dark theme polychromy must be provided");
    return dark;
}

// The result points into the caller's storage and lasts only as long as that does. The mode is not
// compared, so a dark theme can be returned where a light one was wanted.
const BriselUIPolychromy* find_polychromy(std::span<const BriselUIPolychromy> list, std::string_view name)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.base.name.view() == name; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace theme
