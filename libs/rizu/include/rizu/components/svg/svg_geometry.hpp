#pragma once

// Where an SVG icon is rasterised and drawn: at twice the device size, then
// drawn at half size centred on the element, so that edges come out smooth
// without a second pass and one raster serves every colour and transform.

#include <rizu/content_mask.hpp>
#include <rizu/geometry.hpp>
#include <xstd/error.hpp>

namespace rizu {

// The icon's own transformation; rotation in radians about the centre.
struct SvgTransformation {
    Point<float> scale{1, 1};
    Point<Pixels> translate{};
    float rotation = 0;
};

// The raster size for `bounds` at `scale_factor`; an error at a zero size.
xstd::Result<Size<DevicePixels>> svg_render_size(Bounds<Pixels> bounds, float scale_factor);

// The half-size sprite of a `tile` raster centred on the element.
Bounds<DevicePixels> svg_sprite_bounds(Bounds<Pixels> bounds, float scale_factor, Size<DevicePixels> tile);

// The icon's matrix in device pixels, T((c + t) s) R S T(-c s) about the
// centre c of `bounds`, applied before `outer`.
TransformationMatrix svg_matrix(Bounds<Pixels> bounds, float scale_factor, const SvgTransformation* own,
                                const TransformationMatrix& outer);

// Matrix building: each composes `m` with a new step applied first.
TransformationMatrix compose(const TransformationMatrix& outer, const TransformationMatrix& inner);
TransformationMatrix translate(const TransformationMatrix& m, float x, float y);
TransformationMatrix scale(const TransformationMatrix& m, float x, float y);
TransformationMatrix rotate(const TransformationMatrix& m, float angle);

} // namespace rizu
