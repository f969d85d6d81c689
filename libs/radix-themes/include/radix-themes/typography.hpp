#pragma once

// The radix look's small style pieces: typography options of text, heading
// and blockquote elements, inline code and link text, the form label, menu
// item text, the title sections of dialogs and drawers, and the look of text
// fields and text areas. Each is a function of a refinement and the theme
// that returns the refined style and touches only its own fields.

#include <cstdint>
#include <optional>

#include "radix-themes/colors.hpp"
#include "kit-common/kit.hpp"

namespace radix_themes {

using kit_common::TextSize;
using kit_common::TextWeight;

struct TypographyOptions {
    std::optional<TextSize> size;
    std::optional<TextWeight> weight;
    // None: the theme's accent.
    std::optional<AccentColor> color;
    // None leaves wrapping alone; false turns it off, true on.
    std::optional<bool> wrap;
};

// Wrap, weight, the accent text colour (always set), size, in that order.
rizu::StyleRefinement typography_style(rizu::StyleRefinement style, const Theme& theme,
                                       const TypographyOptions& options);
// Alpha 11 of the accent's scale looked up as Primary.
rizu::Hsla accent_text_color(const Theme& theme, std::optional<AccentColor> accent);

enum class CodeVariant : std::uint8_t { Solid, Soft, Ghost, Inherit };
rizu::TextStyleRefinement inline_code_style(rizu::TextStyleRefinement text, const Theme& theme,
                                            CodeVariant variant, std::optional<AccentColor> accent,
                                            ColorVariant color_variant);
// Alpha 11 text, underlined in gray alpha 6 over the scale's alpha 5.
rizu::TextStyleRefinement link_text_style(rizu::TextStyleRefinement text, const Theme& theme,
                                          std::optional<AccentColor> accent, ColorVariant color_variant);

rizu::StyleRefinement form_label_style(rizu::StyleRefinement style, const Theme& theme);

struct MenuItemTextOptions {
    // 0 to 2.
    std::uint8_t size = 1;
    std::optional<AccentColor> accent;
    ColorVariant color_variant = ColorVariant::Muted;
    bool disabled = false;
};
rizu::StyleRefinement menu_item_text_style(rizu::StyleRefinement style, const Theme& theme,
                                           const MenuItemTextOptions& options);

// 20/28 bold in gray step 12, 12 pixels above what follows.
rizu::StyleRefinement dialog_top_section(rizu::StyleRefinement style, const Theme& theme);
// The title text of a drawer's top section (its box layout is the drawer's).
rizu::StyleRefinement drawer_top_section_text(rizu::StyleRefinement style, const Theme& theme);

// text fields and text areas

// Ghost: no background and no ring.
enum class FieldVariant : std::uint8_t { Classic, Surface, Soft, Ghost };

struct FieldOptions {
    // 0 to 3.
    std::uint8_t size = 2;
    FieldVariant variant = FieldVariant::Surface;
    theme::Radius radius = theme::Radius::Medium;
    float radius_custom = 0;
    std::optional<AccentColor> accent;
    // The accent's focus ring and selection, as a user expects of an input.
    ColorVariant color_variant = ColorVariant::Primary;
    // Switches the field to the gray scale.
    bool gray = false;
};

// The box of a text field: corners, side padding, full width, the height of
// its size as minimum and maximum, a centred flex row.
rizu::StyleRefinement text_field_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// Background, ring or shadow by variant, text size and colour.
rizu::StyleRefinement field_look(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// A 2-pixel outline in alpha 8 of the field's scale, shadows cleared.
rizu::StyleRefinement field_focus(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// Gray alpha 3 with gray alpha 9 text: read-only fields.
rizu::StyleRefinement field_alternate(rizu::StyleRefinement style, const Theme& theme);
rizu::StyleRefinement field_placeholder(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// Alpha 5 of the field's scale.
rizu::Hsla field_highlight(const Theme& theme, const FieldOptions& o);

} // namespace radix_themes
