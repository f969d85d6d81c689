#pragma once

// The radix look's colour terms, resolved against the theme for the current
// mode: a component's scale (its accent, or the hue its colour variant names),
// the gray hue, the black and white alpha scales, the panel and surface
// colours and the shadow levels. Read at every render; nothing is cached.

#include <cstddef>
#include <optional>
#include <vector>

#include "theme/theme.hpp"

namespace radix_themes {

using theme::AccentColor;
using theme::ColorVariant;
using theme::Theme;

// A scale record: solid steps, alpha steps and the derived colours.
class Scale {
public:
    explicit Scale(const theme::RadixHue& hue) : m_hue(&hue) {}

    // `n` is 1..12.
    rizu::Hsla step(std::size_t n) const { return m_hue->scales.solid.step(n); }
    rizu::Hsla alpha(std::size_t n) const { return m_hue->scales.alpha.step(n); }
    // White, for every hue.
    rizu::Hsla contrast() const { return m_hue->contrast; }
    // The hue's own surface tint.
    rizu::Hsla surface() const { return m_hue->surface; }
    // Step 9.
    rizu::Hsla track() const { return m_hue->track; }

private:
    const theme::RadixHue* m_hue;
};

// An explicit accent wins; none defers to the variant's hue.
Scale scale_of(const Theme& theme, std::optional<AccentColor> accent, ColorVariant variant);
Scale gray_scale(const Theme& theme);
rizu::Hsla gray(const Theme& theme, std::size_t n);
rizu::Hsla gray_alpha(const Theme& theme, std::size_t n);
rizu::Hsla black_alpha(const Theme& theme, std::size_t n);
rizu::Hsla white_alpha(const Theme& theme, std::size_t n);
// White in light mode, gray step 2 in dark mode: floating surfaces.
rizu::Hsla panel(const Theme& theme);
// White at 0xd9 in light mode, black at 0x40 in dark mode.
rizu::Hsla mode_surface(const Theme& theme);
// Level `n` (1..6) of the theme's shadow lists.
std::vector<rizu::BoxShadow> shadow_level(const Theme& theme, std::size_t n);

} // namespace radix_themes
