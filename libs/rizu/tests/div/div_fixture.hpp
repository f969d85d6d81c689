#pragma once

// What the div tests share: three fill colours and the fill colours of the
// frame on screen, in paint order.

#include <vector>

#include <rizu/div.hpp>

#include "../window/window_fixture.hpp"

namespace rizu_test {

inline const rizu::Hsla red{0, 1, 0.5f, 1};
inline const rizu::Hsla blue{0.66f, 1, 0.5f, 1};
inline const rizu::Hsla green{0.33f, 1, 0.5f, 1};

inline std::vector<rizu::Hsla> quad_colors(WindowFixture& f)
{
    std::vector<rizu::Hsla> colors;
    for (const rizu::Quad& q : f.window().rendered_frame().scene.quads())
        colors.push_back(q.fill.color);
    return colors;
}

} // namespace rizu_test
