/*
 * Turns drawing requests given in Pixels into primitives in ScaledPixels and hands them to a
 * Scene. The paint methods read the state around them, such as the top content mask and the
 * opacity, and store it in the primitive, so that state has to be set before the call. The two
 * free functions just build a QuadRequest, which reaches the scene once paint_quad receives it.
 */
#include "rizu/paint_context.hpp"

#include <algorithm>

namespace rizu {

QuadRequest fill_quad(const Bounds<Pixels>& bounds, const Fill& fill, Corners<Pixels> radii)
{
    QuadRequest q;
    q.fill = fill;
    q.border_color = Hsla::transparent_black();
    q.bounds = bounds;
    q.corner_radii = radii;
    return q;
}

QuadRequest outline_quad(const Bounds<Pixels>& bounds, Hsla border_color, Edges<Pixels> widths, BorderStyle style)
{
    QuadRequest q;
    q.border_style = style;
    q.fill = Fill::solid(Hsla::transparent_black());
    q.border_color = border_color;
    q.border_widths = widths;
    q.bounds = bounds;
    return q;
}

// Keeps a bare pointer to scene, which must therefore outlive this context.
PaintContext::PaintContext(Scene& scene, Size<Pixels> viewport_size, float scale_factor, Pixels rem_size)
    : m_scene(&scene), m_viewport_size(viewport_size), m_scale_factor(scale_factor), m_rem_size(rem_size)
{
}

ContentMask<Pixels> PaintContext::content_mask() const
{
    // Just the innermost mask is read, so nested masks are not intersected here; with none pushed,
    // the whole viewport is the clip.
    if (!m_masks.empty())
        return m_masks.back();
    return ContentMask<Pixels>::covering({{Pixels(0), Pixels(0)}, m_viewport_size});
}

TransformationMatrix PaintContext::transformation() const
{
    return m_transformations.empty() ? TransformationMatrix::identity() : m_transformations.back();
}

// The result lies between -1 and 0: opacity 0.25 gives -0.75, and full opacity gives exactly 0, on
// which Fill::shift_alpha returns early.
float PaintContext::opacity_shift() const { return std::clamp(m_opacity, 0.0f, 1.0f) - 1.0f; }

Bounds<ScaledPixels> PaintContext::scale(const Bounds<Pixels>& b) const
{
    return b.map([this](Pixels v) { return scale(v); });
}

Corners<ScaledPixels> PaintContext::scale(const Corners<Pixels>& c) const
{
    return c.map([this](Pixels v) { return scale(v); });
}

Edges<ScaledPixels> PaintContext::scale(const Edges<Pixels>& e) const
{
    return e.map([this](Pixels v) { return scale(v); });
}

bool PaintContext::push_layer(const Bounds<Pixels>& bounds)
{
    // Both rectangles are still in unscaled pixels here. On an empty overlap no layer is pushed
    // and the caller gets false.
    Bounds<Pixels> clipped = bounds.intersect(content_mask().bounds);
    if (clipped.is_empty())
        return false;
    m_scene->push_layer(scale(clipped));
    return true;
}

void PaintContext::paint_quad(const QuadRequest& request)
{
    const float shift = opacity_shift();
    Quad quad;
    quad.border_style = static_cast<std::uint32_t>(request.border_style);
    quad.bounds = scale(request.bounds);
    quad.content_mask = scaled_content_mask();
    quad.fill = request.fill.shift_alpha(shift);
    quad.border_color = request.border_color.shift_alpha(shift);
    quad.corner_radii = scale(request.corner_radii);
    quad.border_widths = scale(request.border_widths);
    quad.corner_superellipse = request.corner_superellipse;
    quad.pad = 0;
    quad.transformation = transformation();
    m_scene->insert_primitive(quad);
}

void PaintContext::paint_path(const ScenePath<Pixels>& path, const Fill& fill)
{
    ScenePath<ScaledPixels> scaled = path.scale(m_scale_factor);
    scaled.fill = fill.shift_alpha(opacity_shift());
    scaled.content_mask = scaled_content_mask();
    // The vertices carry their own copy of the mask, so the path's mask has to be set first.
    for (auto& vertex : scaled.vertices)
        vertex.content_mask = scaled.content_mask;
    m_scene->insert_primitive(std::move(scaled));
}

} // namespace rizu
