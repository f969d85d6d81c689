#pragma once

// Shorthands for the bounds and points that tests spell out.

#include <rizu/geometry.hpp>

namespace rizu {

inline Bounds<Pixels> rect(float x, float y, float w, float h)
{
    return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

inline Point<Pixels> pt(float x, float y) { return {Pixels(x), Pixels(y)}; }

} // namespace rizu
