#pragma once

// What both styled kits share: the appearance vocabulary of their
// components (text sizes and weights, the options of button-like controls),
// lookups into the theme's scales, the colour adjustments of button states
// and the small style pieces every look builds from (rings, focus outlines,
// corners, truncation, the size rows of buttons). Each kit keeps only its
// own tables and colour resolution; everything here is look-independent.
//
// Kit styles are appended to a component's style lists as the last entry
// (`headless::push_style_fn`): lists fold from the last entry to the first,
// so the kit's function is applied first and every function a caller added
// wins where both set a field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "headless/components/button/button_appearance.hpp"
#include "theme/theme.hpp"

namespace headless {
class Button;
}

namespace kit_common {

using theme::AccentColor;
using theme::ColorVariant;
using theme::Radius;
using theme::Theme;

// typography vocabulary

// Font-size step k with line-height step k (k = 1..9).
enum class TextSize : std::uint8_t { Size1 = 1, Size2, Size3, Size4, Size5, Size6, Size7, Size8, Size9 };
// Light 300, Regular 400, Medium 500, Bold 700.
enum class TextWeight : std::uint8_t { Light, Regular, Medium, Bold };

float weight_value(TextWeight weight);
// Font size and line height of `size`'s step.
rizu::StyleRefinement text_size_style(rizu::StyleRefinement style, const Theme& theme, TextSize size);

// The appearance of a button-like control (a button or a select trigger) in
// the theme's vocabulary, with its state flags: what a look's button style
// reads. Built from the unstyled button's options.
using headless::ButtonVariant;
using headless::LinkUnderline;
using headless::Spacing;

struct ButtonLook {
    Radius radius = Radius::Medium;
    float radius_custom = 0;
    Spacing spacing = Spacing::Unset;
    // 0 to 3.
    std::uint8_t size = 2;
    ColorVariant color_variant = ColorVariant::Muted;
    ButtonVariant variant = ButtonVariant::Solid;
    // Read only for the Link variant.
    LinkUnderline underline = LinkUnderline::Always;
    // None defers to the colour variant.
    std::optional<AccentColor> accent;
    bool high_contrast = false;
    bool disabled = false;
    bool selected = false;
    // A square button: the icon option or a lone icon child.
    bool icon_only = false;
};

// The look of a button as the unstyled button holds it.
ButtonLook button_look(const headless::Button& button);

// A look's style for each slot of the unstyled button.
struct ButtonStyles {
    rizu::StyleRefinement base;
    std::optional<rizu::StyleRefinement> hover;
    std::optional<rizu::StyleRefinement> pressed;
    std::optional<rizu::StyleRefinement> focus;
    std::optional<rizu::StyleRefinement> selected;
};

// One row of a look's button size table, in pixels.
struct ButtonSizeRow {
    float height = 0;
    float padding_x = 0;
    float gap = 0;
};

// Height as minimum and maximum; side padding and gap for a labelled
// button; the font step of the size (1, 2, 3 or 5) without wrapping. A
// square (icon-only) button takes the height as its side on both axes and
// keeps padding and gap only when `square_keeps_padding`.
rizu::StyleRefinement button_size_style(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size,
                                        const ButtonSizeRow& row, bool square, bool square_keeps_padding);
// The centred row every button lays its children out in.
rizu::StyleRefinement button_row_style(rizu::StyleRefinement style);

// scales (steps count from 1, as the looks name them)

float space(const Theme& theme, std::size_t step, Spacing spacing = Spacing::Regular);
float font_size(const Theme& theme, std::size_t step);
float line_height(const Theme& theme, std::size_t step);
float radius_step(const Theme& theme, std::size_t step);
float font_weight(const Theme& theme, std::size_t step);
// The scales as pixel lengths, for the unstyled components' layout functions.
std::array<rizu::Pixels, 9> space_px(const Theme& theme);
std::array<rizu::Pixels, 9> font_sizes_px(const Theme& theme);
std::array<rizu::Pixels, 9> line_heights_px(const Theme& theme);
// `Theme::radius_px`'s rule on any base step of the radius scale.
float radius_on(const Theme& theme, Radius radius, float custom_px, std::size_t base_step);

// colour adjustments of button states, clamped to [0, 1]

rizu::Hsla saturate(rizu::Hsla color, float factor);
rizu::Hsla brighten(rizu::Hsla color, float factor);
rizu::Hsla contrast(rizu::Hsla color, float contrast, float factor);

// style pieces

// A ring of `spread` pixels: no offset, no blur.
rizu::BoxShadow ring(rizu::Hsla color, bool inset = true, float spread = 1);
rizu::BoxShadow shadow_layer(rizu::Hsla color, float x, float y, float blur, float spread, bool inset);

void set_corners(rizu::StyleRefinement& style, float px);
void set_padding_x(rizu::StyleRefinement& style, float px);
void set_padding_y(rizu::StyleRefinement& style, float px);
void set_padding(rizu::StyleRefinement& style, float px);
void set_gap(rizu::StyleRefinement& style, float px);
void set_border(rizu::StyleRefinement& style, float px, rizu::Hsla color);
void set_height(rizu::StyleRefinement& style, float px);

// No wrapping, overflow hidden on both axes and an ellipsis "…" where the
// text is cut.
rizu::StyleRefinement truncate(rizu::StyleRefinement style);
// A 2-pixel outline; no offset leaves it unset. Shadows are cleared when
// asked, so a focused control shows the outline alone.
rizu::StyleRefinement focus_outline(rizu::StyleRefinement style, rizu::Hsla color, std::optional<float> offset,
                                    bool clear_shadows);

// A style function that lays `refinement` over what it is given. Kits compute
// their style at render and capture the result, so a function kept past the
// frame never reads the theme again.
rizu::StyleFn refine_fn(rizu::StyleRefinement refinement);

// Puts a kit's entry last in `list`, once: when the list still ends with the
// entry put there before (its length is `styled_length`), that entry is
// replaced. Returns the new length. For views that restyle a shared options
// record at every render.
std::size_t set_kit_entry(rizu::StyleFns& list, std::size_t styled_length, rizu::StyleFn fn);

} // namespace kit_common
