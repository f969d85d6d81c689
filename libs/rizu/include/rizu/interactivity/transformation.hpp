#pragma once

// Element transformations: rotation, scale and translation about a
// transform origin, built in device pixels and composed onto the window's
// transformation stack around an element's prepaint and paint.

#include <optional>

#include <rizu/components/svg/svg_geometry.hpp>
#include <rizu/content_mask.hpp>
#include <rizu/geometry.hpp>
#include <rizu/style.hpp>

namespace rizu {

// compose, translate, scale and rotate come with the SVG geometry.
Point<float> apply(const TransformationMatrix& m, Point<float> p);

// The bounds' centre without a transform origin; per axis, a fraction is a
// position along the bounds and an absolute length means the centre.
Point<Pixels> transform_origin_point(const Style& style, const Bounds<Pixels>& bounds);

// The style's own transformation in device pixels; none when the style sets
// no rotation, scale or translation, or they add up to the identity.
std::optional<TransformationMatrix> element_transformation(const Style& style, const Bounds<Pixels>& bounds,
                                                           float scale_factor);

} // namespace rizu
