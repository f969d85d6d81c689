#pragma once

// Clipping and transformation values that painters copy into every scene
// primitive. In device pixels (`ScaledPixels`) their layout is the one the
// GPU shaders read.

#include <algorithm>
#include <array>

#include "rizu/geometry.hpp"

namespace rizu {

// Primitives are clipped to `bounds`; `sdf_bounds` with the radii and
// superellipse is the rounded shape of the clip.
template <typename T>
struct ContentMask {
    Bounds<T> bounds{};
    Bounds<T> sdf_bounds{};
    Corners<T> corner_radii{};
    float corner_superellipse = 0;

    // A mask covering `bounds` with square corners.
    static ContentMask covering(const Bounds<T>& b) { return {b, b, {}, 0}; }

    ContentMask<ScaledPixels> scale(float factor) const
    {
        auto s = [factor](T v) { return ScaledPixels(v.value * factor); };
        return {bounds.map(s), sdf_bounds.map(s), corner_radii.map(s), corner_superellipse};
    }

    // The overlap with `other` (this being the inner mask): bounds
    // intersected, each corner the larger radius. The rounded shape is the
    // one of the mask with the larger corners (this one on a tie), or the
    // overlap when neither is rounded.
    ContentMask intersect(const ContentMask& other) const
    {
        Bounds<T> overlap = bounds.intersect(other.bounds);
        Bounds<T> sdf = overlap;
        if (has_corners() && other.has_corners())
            sdf = other.max_radius() > max_radius() ? other.sdf_bounds : sdf_bounds;
        else if (has_corners())
            sdf = sdf_bounds;
        else if (other.has_corners())
            sdf = other.sdf_bounds;
        return {overlap, sdf,
                {std::max(corner_radii.top_left, other.corner_radii.top_left),
                 std::max(corner_radii.top_right, other.corner_radii.top_right),
                 std::max(corner_radii.bottom_right, other.corner_radii.bottom_right),
                 std::max(corner_radii.bottom_left, other.corner_radii.bottom_left)},
                std::max(corner_superellipse, other.corner_superellipse)};
    }
    bool has_corners() const { return corner_radii != Corners<T>{}; }
    T max_radius() const
    {
        return std::max(std::max(corner_radii.top_left, corner_radii.top_right),
                        std::max(corner_radii.bottom_right, corner_radii.bottom_left));
    }
    bool operator==(const ContentMask&) const = default;
};

// rotation_scale is stored m00, m01, m10, m11.
struct TransformationMatrix {
    std::array<std::array<float, 2>, 2> rotation_scale{{{1, 0}, {0, 1}}};
    std::array<float, 2> translation{0, 0};

    static constexpr TransformationMatrix identity() { return {}; }
    bool operator==(const TransformationMatrix&) const = default;
};

static_assert(sizeof(TransformationMatrix) == 24);
static_assert(sizeof(ContentMask<ScaledPixels>) == 52);

} // namespace rizu
