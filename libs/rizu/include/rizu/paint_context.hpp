#pragma once

// What painting needs of a window: the scale factor (device pixels per
// logical pixel), the current opacity, the content-mask, transformation,
// rem-size and text-style stacks, and the scene being painted. Painters work
// in logical pixels; the operations here scale to device pixels, apply the
// opacity, copy the current mask and transformation and insert primitives.
//
// Main thread only; borrowed mutably for a whole paint step. The window
// owns one per frame and hands it to the element tree.

#include <optional>
#include <vector>

#include "rizu/content_mask.hpp"
#include "rizu/geometry.hpp"
#include "rizu/scene.hpp"
#include "rizu/style.hpp"
#include "rizu/text_style.hpp"

namespace rizu {

// A rectangle to paint, in logical pixels.
struct QuadRequest {
    BorderStyle border_style = BorderStyle::Solid;
    Fill fill;
    Hsla border_color;
    Edges<Pixels> border_widths{};
    Bounds<Pixels> bounds{};
    Corners<Pixels> corner_radii{};
    float corner_superellipse = 0;
};

// A filled rectangle without a border.
QuadRequest fill_quad(const Bounds<Pixels>& bounds, const Fill& fill, Corners<Pixels> radii = {});
// A transparent rectangle with a border.
QuadRequest outline_quad(const Bounds<Pixels>& bounds, Hsla border_color, Edges<Pixels> widths,
                         BorderStyle style = BorderStyle::Solid);

// A pane of the glass effect, in logical pixels.
struct GlassRequest {
    GlassType glass_type = GlassType::Liquid;
    // Unset: the defaults of `LiquidGlassStyle`.
    std::optional<LiquidGlassStyle> liquid_style;
    Bounds<Pixels> bounds{};
    Corners<Pixels> corner_radii{};
    Hsla tint_color = Hsla::transparent_black();
    float blur_radius = 5.0f;
    float saturation = 1.0f;
    float brightness = 1.0f;
    float noise_amount = 0.0f;
    // Three quarters of pi.
    float light_angle = 2.3561945f;
    float corner_superellipse = 0;
    float background_zoom = 1.0f;
};

class PaintContext {
public:
    // creation
    PaintContext(Scene& scene, Size<Pixels> viewport_size, float scale_factor, Pixels rem_size = Pixels(16));

    // queries
    Scene& scene() { return *m_scene; }
    float scale_factor() const { return m_scale_factor; }
    Size<Pixels> viewport_size() const { return m_viewport_size; }
    // Unclamped; painting clamps it to 0..1.
    float opacity() const { return m_opacity; }
    // The top of the rem-size stack, or the window's own rem size.
    Pixels rem_size() const { return m_rem_sizes.empty() ? m_rem_size : m_rem_sizes.back(); }
    // The top of the mask stack, or the whole viewport.
    ContentMask<Pixels> content_mask() const;
    // The top of the transformation stack, or the identity.
    TransformationMatrix transformation() const;
    // The default text style refined by every pushed refinement, bottom first.
    TextStyle text_style() const { return resolve_text_style(m_text_styles); }
    Pixels line_height() const { return text_style().resolved_line_height(rem_size()); }

    // stacks, pushed and popped around a subtree
    void set_opacity(float opacity) { m_opacity = opacity; }
    void push_rem_size(Pixels size) { m_rem_sizes.push_back(size); }
    void pop_rem_size() { m_rem_sizes.pop_back(); }
    void push_content_mask(const ContentMask<Pixels>& mask) { m_masks.push_back(mask); }
    void pop_content_mask() { m_masks.pop_back(); }
    void push_transformation(const TransformationMatrix& t) { m_transformations.push_back(t); }
    void pop_transformation() { m_transformations.pop_back(); }
    void push_text_style(TextStyleRefinement refinement) { m_text_styles.push_back(std::move(refinement)); }
    void pop_text_style() { m_text_styles.pop_back(); }
    // The text-style refinements, outermost first (deferred draws keep a copy).
    const std::vector<TextStyleRefinement>& text_style_stack() const { return m_text_styles; }
    void set_text_style_stack(std::vector<TextStyleRefinement> stack) { m_text_styles = std::move(stack); }
    const std::vector<ContentMask<Pixels>>& content_mask_stack() const { return m_masks; }

    // Runs `step` with `mask` intersected into the current mask; without a
    // mask runs it directly.
    template <typename F>
    void with_content_mask(const std::optional<ContentMask<Pixels>>& mask, F&& step)
    {
        if (!mask) {
            step();
            return;
        }
        push_content_mask(mask->intersect(content_mask()));
        step();
        pop_content_mask();
    }

    // Opens a scene layer over `bounds` clipped to the current mask, so that
    // everything painted until pop_layer shares one draw order (a line of
    // glyphs). Returns false, opening nothing, when the clip is empty.
    bool push_layer(const Bounds<Pixels>& bounds);
    void pop_layer() { m_scene->pop_layer(); }

    // painting
    void paint_quad(const QuadRequest& quad);
    // Scales the path, applies the opacity to `fill` and inserts it.
    void paint_path(const ScenePath<Pixels>& path, const Fill& fill);
    // Inserts a primitive that is already in device pixels.
    template <typename P>
    void insert_primitive(P primitive)
    {
        m_scene->insert_primitive(std::move(primitive));
    }

    // The pieces every primitive shares: clamped opacity - 1 (the alpha
    // shift), the mask in device pixels and the transformation.
    float opacity_shift() const;
    ContentMask<ScaledPixels> scaled_content_mask() const { return content_mask().scale(m_scale_factor); }
    ScaledPixels scale(Pixels v) const { return ScaledPixels(v.value * m_scale_factor); }
    Bounds<ScaledPixels> scale(const Bounds<Pixels>& b) const;
    Corners<ScaledPixels> scale(const Corners<Pixels>& c) const;
    Edges<ScaledPixels> scale(const Edges<Pixels>& e) const;

private:
    Scene* m_scene;
    Size<Pixels> m_viewport_size;
    float m_scale_factor;
    Pixels m_rem_size;
    float m_opacity = 1;
    std::vector<Pixels> m_rem_sizes;
    std::vector<ContentMask<Pixels>> m_masks;
    std::vector<TransformationMatrix> m_transformations;
    std::vector<TextStyleRefinement> m_text_styles;
};

} // namespace rizu
