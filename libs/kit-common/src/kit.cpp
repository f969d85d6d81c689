/*
 * Holds the helpers that looks build their styles from: lookups on the theme's scales, colour
 * adjustments, shadows, setters for groups of style fields, and the wrapping of a refinement as a
 * style function. Scale lookups go through one checked accessor that counts steps from 1. The
 * setters write into a refinement and leave its other fields alone, so they can be chained;
 * `refine_fn` then turns the result into an entry for a style list, and `set_kit_entry` keeps such
 * an entry current without piling up copies.
 */
#include "kit-common/kit.hpp"
#include "kit-common/dialog.hpp"

#include "headless/components/button/button.hpp"

#include <algorithm>

#include "xstd/panic.hpp"

namespace kit_common {

namespace kit_cpp {

template <std::size_t N>
float at_step(const std::array<float, N>& scale, std::size_t step)
{
    // Steps count from 1, so step 3 reads index 2. Step 0 would wrap round to a huge index in the
    // subtraction below, hence the check on both ends.
    if (step < 1 || step > N)
        xstd::panic("a scale step is out of range");
    return scale[step - 1];
}

// The order of arguments matters for NaN: `std::max` returns its first argument when the
// comparison fails, so NaN becomes 0.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

rizu::AbsoluteLength px(float v) { return rizu::AbsoluteLength(rizu::Pixels(v)); }

std::array<rizu::Pixels, 9> as_pixels(const std::array<float, 9>& scale)
{
    std::array<rizu::Pixels, 9> out{};
    for (std::size_t i = 0; i < scale.size(); ++i)
        out[i] = rizu::Pixels(scale[i]);
    return out;
}

} // namespace kit_cpp

// In these arrays index 0 holds step 1, unlike the single lookups below, which take the step
// itself.
std::array<rizu::Pixels, 9> space_px(const Theme& theme) { return kit_cpp::as_pixels(theme.space); }
std::array<rizu::Pixels, 9> font_sizes_px(const Theme& theme) { return kit_cpp::as_pixels(theme.font_sizes); }
std::array<rizu::Pixels, 9> line_heights_px(const Theme& theme) { return kit_cpp::as_pixels(theme.line_heights); }

float weight_value(TextWeight weight)
{
    switch (weight) {
    case TextWeight::Light: return 300;
    case TextWeight::Regular: return 400;
    case TextWeight::Medium: return 500;
    case TextWeight::Bold: return 700;
    }
    // Reached only by a value outside the enum, which reads as Regular.
    return 400;
}

rizu::StyleRefinement text_size_style(rizu::StyleRefinement style, const Theme& theme, TextSize size)
{
    // The enum's value is used directly as the step, so it must lie from 1 to 9; anything else
    // panics in the lookup.
    auto k = static_cast<std::size_t>(size);
    style.text.font_size = kit_cpp::px(font_size(theme, k));
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(line_height(theme, k)));
    return style;
}

ButtonLook button_look(const headless::Button& button)
{
    const headless::ButtonAppearance& a = button.appearance();
    return ButtonLook{
        .radius = a.radius,
        .radius_custom = a.radius_custom,
        .spacing = a.spacing,
        .size = a.size,
        .color_variant = a.color_variant,
        .variant = a.variant,
        .underline = a.underline,
        .accent = a.accent,
        .high_contrast = a.high_contrast,
        .disabled = button.is_disabled(),
        .selected = button.is_selected(),
        .icon_only = button.is_icon_only(),
    };
}

rizu::StyleRefinement button_size_style(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size,
                                        const ButtonSizeRow& row, bool square, bool square_keeps_padding)
{
    // The smallest and largest height are both pinned to the row's height, so neither content nor
    // a stretching parent changes it.
    const rizu::Length side{rizu::Pixels(row.height)};
    style.min_size.height = side;
    style.max_size.height = side;
    if (square) {
        style.min_size.width = side;
        style.max_size.width = side;
    }
    // A square button drops padding and gap by default, since its width is fixed and padding would
    // take room from the icon; `square_keeps_padding` is for a look that wants both.
    if (!square || square_keeps_padding) {
        set_padding_x(style, row.padding_x);
        set_gap(style, row.gap);
    }
    return headless::text_size_for_size(std::move(style), size,
                                        std::vector<float>(theme.font_sizes.begin(), theme.font_sizes.end()));
}

rizu::StyleRefinement button_row_style(rizu::StyleRefinement style)
{
    style.display = rizu::Display::Flex;
    style.flex_direction = rizu::FlexDirection::Row;
    style.align_items = rizu::AlignItems::Center;
    style.justify_content = rizu::AlignContent::Center;
    return style;
}

float space(const Theme& theme, std::size_t step, Spacing spacing)
{
    // Both tables are read with the same step, so switching the spacing never changes which steps
    // are valid.
    return kit_cpp::at_step(spacing == Spacing::Compact ? theme.space_compact : theme.space, step);
}

float font_size(const Theme& theme, std::size_t step) { return kit_cpp::at_step(theme.font_sizes, step); }
float line_height(const Theme& theme, std::size_t step) { return kit_cpp::at_step(theme.line_heights, step); }
float radius_step(const Theme& theme, std::size_t step) { return kit_cpp::at_step(theme.radius_scale, step); }
float font_weight(const Theme& theme, std::size_t step) { return kit_cpp::at_step(theme.font_weights, step); }

float radius_on(const Theme& theme, Radius radius, float custom_px, std::size_t base_step)
{
    return theme.radius_on_step(radius, custom_px, base_step);
}

rizu::Hsla saturate(rizu::Hsla color, float factor)
{
    color.s = kit_cpp::clamp01(color.s * factor);
    return color;
}

rizu::Hsla brighten(rizu::Hsla color, float factor)
{
    color.l = kit_cpp::clamp01(color.l * factor);
    return color;
}

rizu::Hsla contrast(rizu::Hsla color, float contrast, float factor)
{
    // Contrast stretches lightness around the middle, 0.5, and is clamped before the brightness
    // factor applies. With lightness 0.9, contrast 2 and factor 0.9, the first part gives 1.3,
    // clamped to 1, and the result is 0.9; without the inner clamp it would be 1.17 and end at 1.
    color.l = kit_cpp::clamp01(kit_cpp::clamp01((color.l - 0.5f) * contrast + 0.5f) * factor);
    return color;
}

rizu::BoxShadow ring(rizu::Hsla color, bool inset, float spread)
{
    // With no offset and no blur, the spread alone shows, as a sharp line around the box that
    // takes no space in the layout.
    return shadow_layer(color, 0, 0, 0, spread, inset);
}

rizu::BoxShadow shadow_layer(rizu::Hsla color, float x, float y, float blur, float spread, bool inset)
{
    return rizu::BoxShadow{
        .blur_radius = rizu::Pixels(blur),
        .color = color,
        .inset = inset,
        .offset = {rizu::Pixels(x), rizu::Pixels(y)},
        .spread_radius = rizu::Pixels(spread),
    };
}

void set_corners(rizu::StyleRefinement& style, float px)
{
    const auto r = kit_cpp::px(px);
    style.corner_radii.top_left = r;
    style.corner_radii.top_right = r;
    style.corner_radii.bottom_right = r;
    style.corner_radii.bottom_left = r;
}

void set_padding_x(rizu::StyleRefinement& style, float px)
{
    style.padding.left = rizu::DefiniteLength(rizu::Pixels(px));
    style.padding.right = rizu::DefiniteLength(rizu::Pixels(px));
}

void set_padding_y(rizu::StyleRefinement& style, float px)
{
    style.padding.top = rizu::DefiniteLength(rizu::Pixels(px));
    style.padding.bottom = rizu::DefiniteLength(rizu::Pixels(px));
}

void set_padding(rizu::StyleRefinement& style, float px)
{
    set_padding_x(style, px);
    set_padding_y(style, px);
}

void set_gap(rizu::StyleRefinement& style, float px)
{
    style.gap.width = rizu::DefiniteLength(rizu::Pixels(px));
    style.gap.height = rizu::DefiniteLength(rizu::Pixels(px));
}

void set_border(rizu::StyleRefinement& style, float px, rizu::Hsla color)
{
    const auto w = kit_cpp::px(px);
    style.border_widths.top = w;
    style.border_widths.right = w;
    style.border_widths.bottom = w;
    style.border_widths.left = w;
    style.border_color = color;
}

void set_height(rizu::StyleRefinement& style, float px)
{
    const rizu::Length h{rizu::Pixels(px)};
    style.min_size.height = h;
    style.max_size.height = h;
}

rizu::StyleRefinement dialog_box_shape(rizu::StyleRefinement style, const theme::Theme& t, std::uint8_t size)
{
    // Sizes past 3 read as 3. Sizes 0 to 3 give padding steps 3, 4, 5 and 6, and corner steps 4,
    // 4, 5 and 5.
    const std::uint8_t k = std::min<std::uint8_t>(size, 3);
    set_padding(style, space(t, 3 + k));
    set_corners(style, radius_step(t, k < 2 ? 4 : 5));
    return style;
}

float dialog_center_px(const theme::Theme& t) { return space(t, 4); }

rizu::StyleRefinement truncate(rizu::StyleRefinement style)
{
    // The three settings work together: no wrapping keeps the text on one line, hidden overflow
    // cuts it at the box, and the ellipsis marks the cut.
    style.text.white_space = rizu::WhiteSpace::Nowrap;
    style.overflow.x = rizu::Overflow::Hidden;
    style.overflow.y = rizu::Overflow::Hidden;
    style.text.text_overflow = rizu::TextOverflow::truncate(rizu::SharedString::from_static("\xe2\x80\xa6"));
    return style;
}

rizu::StyleRefinement focus_outline(rizu::StyleRefinement style, rizu::Hsla color, std::optional<float> offset,
                                    bool clear_shadows)
{
    style.outline_width = kit_cpp::px(2);
    style.outline_color = color;
    // Without an offset, the one already in `style` stays.
    if (offset)
        style.outline_offset = kit_cpp::px(*offset);
    // An empty list is set on purpose: it drops the shadows `style` already carries, where leaving
    // the field alone would keep them.
    if (clear_shadows)
        style.box_shadow = std::vector<rizu::BoxShadow>{};
    return style;
}

rizu::StyleFn refine_fn(rizu::StyleRefinement refinement)
{
    // Fields set in `refinement` win over those of the incoming style, and unset ones let it
    // through. The closure keeps its own copy and does not change it, so it can run any number of
    // times.
    return [refinement = std::move(refinement)](rizu::StyleRefinement style) {
        style.refine(refinement);
        return style;
    };
}

// Adds or replaces the kit's entry in a list that callers may add to as well. `styled_length` is
// the length this function returned last time, or 0 at first, and the caller must keep it. A list
// with one caller style grows to 2; the next call with 2 replaces the last entry and returns 2
// again. If the caller has since added a style, the length is 3, so the last entry is not the
// kit's and the new one is appended instead.
std::size_t set_kit_entry(rizu::StyleFns& list, std::size_t styled_length, rizu::StyleFn fn)
{
    if (!list)
        list.emplace();
    if (styled_length != 0 && list->size() == styled_length)
        list->back() = std::move(fn);
    else
        list->push_back(std::move(fn));
    return list->size();
}

} // namespace kit_common
