/*
 * Builds the matrix that moves, scales and turns an element about its transform origin, and
 * applies such a matrix to a point. Bounds and translate come in logical pixels; each offset is
 * multiplied by the scale factor on its way into the matrix.
 */
#include <rizu/interactivity/transformation.hpp>

#include <cmath>

namespace rizu {

Point<float> apply(const TransformationMatrix& m, Point<float> p)
{
    const auto& r = m.rotation_scale;
    return {r[0][0] * p.x + r[0][1] * p.y + m.translation[0], r[1][0] * p.x + r[1][1] * p.y + m.translation[1]};
}

Point<Pixels> transform_origin_point(const Style& style, const Bounds<Pixels>& bounds)
{
    Point<Pixels> centre{Pixels(bounds.origin.x.value + bounds.size.width.value / 2),
                         Pixels(bounds.origin.y.value + bounds.size.height.value / 2)};
    if (!style.transform_origin)
        return centre;
    // A fraction is measured along the bounds: 0.25 with origin 10 and extent 200 gives 60. Other
    // lengths take the middle, 110 here.
    auto axis = [](const DefiniteLength& l, float origin, float extent, float middle) {
        return l.is_fraction() ? origin + l.fraction_value() * extent : middle;
    };
    return {Pixels(axis(style.transform_origin->x, bounds.origin.x.value, bounds.size.width.value, centre.x.value)),
            Pixels(axis(style.transform_origin->y, bounds.origin.y.value, bounds.size.height.value, centre.y.value))};
}

std::optional<TransformationMatrix> element_transformation(const Style& style, const Bounds<Pixels>& bounds,
                                                           float scale_factor)
{
    if (!style.rotation && !style.scale && !style.translate)
        return std::nullopt;
    Point<Pixels> o = transform_origin_point(style, bounds);
    Point<Pixels> t = style.translate.value_or(Point<Pixels>{});
    float s = scale_factor;
    // The origin goes in with this translate and comes out with the last one, so that scale and
    // rotation pivot on it.
    TransformationMatrix m = translate(TransformationMatrix::identity(), (t.x.value + o.x.value) * s,
                                       (t.y.value + o.y.value) * s);
    if (style.scale)
        m = scale(m, style.scale->width, style.scale->height);
    if (style.rotation)
        m = rotate(m, style.rotation->value);
    m = translate(m, -o.x.value * s, -o.y.value * s);
    // Settings that leave the matrix at identity are reported like no settings at all.
    if (m == TransformationMatrix::identity())
        return std::nullopt;
    return m;
}

} // namespace rizu
