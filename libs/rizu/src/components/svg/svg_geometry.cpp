/*
 * Works out where and how large an SVG is drawn. The image is rendered at twice its device size,
 * and the sprite bounds halve that tile again and centre it on the element. The matrix helpers go
 * through compose, and svg_matrix uses them to apply an element's own transformation about its
 * centre before the outer one.
 */
#include <rizu/components/svg/svg_geometry.hpp>

#include <cmath>

#include "saturating_cast.hpp"

namespace rizu {

xstd::Result<Size<DevicePixels>> svg_render_size(Bounds<Pixels> bounds, float scale_factor)
{
    // Rounding up keeps a partly covered last pixel: 10.25 wide at scale 1.5 gives 30.75, so 31.
    Size<DevicePixels> size{DevicePixels(saturating_i32(std::ceil(2.f * bounds.size.width.value * scale_factor))),
                            DevicePixels(saturating_i32(std::ceil(2.f * bounds.size.height.value * scale_factor)))};
    if (size.width.value == 0 || size.height.value == 0)
        return xstd::err("can't render at a zero size");
    return size;
}

Bounds<DevicePixels> svg_sprite_bounds(Bounds<Pixels> bounds, float scale_factor, Size<DevicePixels> tile)
{
    const float x = bounds.origin.x.value * scale_factor, y = bounds.origin.y.value * scale_factor;
    const float w = bounds.size.width.value * scale_factor, h = bounds.size.height.value * scale_factor;
    const float tw = static_cast<float>(tile.width.value), th = static_cast<float>(tile.height.value);
    // A quarter of the tile is half of its drawn size, so this steps back from the centre. With x
    // 10, w 15 and a 31 pixel tile, the origin is 9.75 rounded to 10 and the width 15.5 raised to
    // 16.
    return {{DevicePixels(saturating_i32(std::round(x + w * 0.5f - tw * 0.25f))),
             DevicePixels(saturating_i32(std::round(y + h * 0.5f - th * 0.25f)))},
            {DevicePixels(saturating_i32(std::ceil(tw * 0.5f))), DevicePixels(saturating_i32(std::ceil(th * 0.5f)))}};
}

// The result applies inner first and then outer, so swapping the arguments changes it.
TransformationMatrix compose(const TransformationMatrix& outer, const TransformationMatrix& inner)
{
    if (inner == TransformationMatrix::identity())
        return outer;
    const auto& a = outer.rotation_scale;
    const auto& b = inner.rotation_scale;
    TransformationMatrix m;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            m.rotation_scale[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c];
    for (int r = 0; r < 2; ++r)
        m.translation[r] = a[r][0] * inner.translation[0] + a[r][1] * inner.translation[1] + outer.translation[r];
    return m;
}

TransformationMatrix translate(const TransformationMatrix& m, float x, float y)
{
    return compose(m, {{{{1, 0}, {0, 1}}}, {x, y}});
}

TransformationMatrix scale(const TransformationMatrix& m, float x, float y)
{
    return compose(m, {{{{x, 0}, {0, y}}}, {0, 0}});
}

TransformationMatrix rotate(const TransformationMatrix& m, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return compose(m, {{{{c, -s}, {s, c}}}, {0, 0}});
}

TransformationMatrix svg_matrix(Bounds<Pixels> bounds, float scale_factor, const SvgTransformation* own,
                                const TransformationMatrix& outer)
{
    TransformationMatrix m = TransformationMatrix::identity();
    if (own) {
        const float cx = bounds.origin.x.value + bounds.size.width.value * 0.5f;
        const float cy = bounds.origin.y.value + bounds.size.height.value * 0.5f;
        // Each step added acts before the earlier ones, so a point is first moved by minus the
        // centre, then scaled, rotated and moved back. With centre 50, scale 2 and factor 1, point
        // 60 becomes 10, 20 and then 70.
        m = translate(m, (cx + own->translate.x.value) * scale_factor, (cy + own->translate.y.value) * scale_factor);
        m = rotate(m, own->rotation);
        m = scale(m, own->scale.x, own->scale.y);
        m = translate(m, -cx * scale_factor, -cy * scale_factor);
    }
    return compose(outer, m);
}

} // namespace rizu
