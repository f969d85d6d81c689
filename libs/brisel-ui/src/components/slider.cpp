/*
 * Styles the four parts of a slider: container, bar, fill and thumb. Each function starts from the
 * headless geometry, which knows the orientation and spacing, and then adds colours and shadows
 * from the theme. Bar, fill and thumb check for the disabled state first and return early with
 * neutral colours, so variant and colour count for enabled sliders alone. The kit's slider
 * receives the functions and calls on them for its parts.
 */
#include "brisel-ui/components/slider.hpp"

#include "headless/components/layout/kit_layout.hpp"
#include "palette/radix_theme.hpp"

namespace brisel_ui {

namespace brisel_slider_cpp {

using Shadows = std::vector<rizu::BoxShadow>;

// Read from the theme's radix colours directly, not through the polychromy as the muted steps are.
rizu::Hsla black_alpha(const Theme& theme, std::size_t n) { return theme.radix.black_alpha.step(n); }
rizu::Hsla muted_alpha(const Theme& theme, std::size_t n) { return alpha(theme, ColorVariant::Muted, n); }
void fill(rizu::StyleRefinement& style, rizu::Hsla color) { style.background = rizu::Background(color); }
headless::Axis axis_of(const SliderLook& look)
{
    return look.horizontal ? headless::Axis::Horizontal : headless::Axis::Vertical;
}

} // namespace brisel_slider_cpp

rizu::StyleRefinement slider_container(rizu::StyleRefinement style, const Theme& t, const SliderLook& look)
{
    // The thumb is given the same two spacing steps and the bar the second of them; change them
    // together to keep the parts in proportion.
    return headless::slider_container_style(std::move(style), look.horizontal, rizu::Pixels(kit_common::space(t, 1)),
                                            rizu::Pixels(kit_common::space(t, 2)));
}

rizu::StyleRefinement slider_bar(rizu::StyleRefinement style, const Theme& t, const SliderLook& look)
{
    using namespace brisel_slider_cpp;
    using kit_common::ring;
    style = headless::slider_bar_style(std::move(style), axis_of(look), rizu::Pixels(kit_common::space(t, 2)));
    if (look.disabled) {
        fill(style, neutral_solid(t, 2));
        style.box_shadow = Shadows{ring(muted_alpha(t, 4))};
        return style;
    }
    switch (look.variant) {
    case SliderVariant::Classic:
        fill(style, muted_alpha(t, 3));
        // The first level of the colour theme's shadows, as the radix track.
        style.box_shadow = polychromy(t).shadow()[0];
        break;
    case SliderVariant::Surface:
        fill(style, muted_alpha(t, 3));
        style.box_shadow = Shadows{ring(muted_alpha(t, 5))};
        break;
    // Soft gets no ring: a stronger fill, step 4 in place of 3, sets the bar off.
    case SliderVariant::Soft: fill(style, muted_alpha(t, 4)); break;
    }
    return style;
}

rizu::StyleRefinement slider_fill(rizu::StyleRefinement style, const Theme& t, const SliderLook& look, float length)
{
    using namespace brisel_slider_cpp;
    using kit_common::ring;
    // length is in pixels and goes to the geometry alone; reversed and horizontal are passed along
    // with it.
    style = headless::slider_fill_style(std::move(style), look.reversed, look.horizontal, rizu::Pixels(length));
    if (look.disabled) {
        fill(style, neutral_solid(t, 5));
        return style;
    }
    const rizu::Hsla base = polychromy(t).variant_color(look.color_variant);
    switch (look.variant) {
    case SliderVariant::Classic: {
        fill(style, base);
        // Layers are added in a fixed order. Normally there are four: muted ring, variant ring,
        // black ring at step 1 and an inset shadow. High contrast drops the variant ring and
        // raises the black ring to step 2, leaving three.
        Shadows layers{ring(muted_alpha(t, 3))};
        if (!look.high_contrast)
            layers.push_back(ring(alpha(t, look.color_variant, 4)));
        layers.push_back(ring(black_alpha(t, look.high_contrast ? 2 : 1)));
        layers.push_back(kit_common::shadow_layer(black_alpha(t, 2), 0, 1.5f, 2, 0, true));
        style.box_shadow = std::move(layers);
        break;
    }
    case SliderVariant::Surface:
        fill(style, base);
        style.box_shadow = Shadows{ring(muted_alpha(t, 5))};
        break;
    // Takes step 6 of the solid scale in place of the base colour, and no shadow.
    case SliderVariant::Soft: fill(style, solid(t, look.color_variant, 6)); break;
    }
    return style;
}

// The variant and the colour are not read here, so an enabled thumb is white with the same shadow
// for every look.
rizu::StyleRefinement slider_thumb(rizu::StyleRefinement style, const Theme& t, const SliderLook& look)
{
    using namespace brisel_slider_cpp;
    using kit_common::ring;
    style = headless::slider_thumb_style(std::move(style), rizu::Pixels(kit_common::space(t, 1)),
                                         rizu::Pixels(kit_common::space(t, 2)));
    if (look.disabled) {
        fill(style, neutral_solid(t, 2));
        style.box_shadow = Shadows{ring(neutral_solid(t, 6), false)};
        return style;
    }
    fill(style, rizu::Hsla::white());
    style.box_shadow =
        Shadows{kit_common::shadow_layer(black_alpha(t, 2), 0, 1, 2, 0, false), ring(muted_alpha(t, 5), false)};
    return style;
}

rizu::AnyElement Slider::into_any_element() &&
{
    // The order matters: container, bar and thumb have the same signature, so swapping them would
    // still compile and would style the wrong parts.
    return kit_common::styled_slider("brisel_ui::components::slider::slider::Slider", std::move(m_inner),
                                     {slider_container, slider_bar, slider_fill, slider_thumb});
}

} // namespace brisel_ui
