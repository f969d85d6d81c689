#pragma once

// GLSL 330 sources of the renderer's programs. Every program reads its kind's
// records as 32-bit words from a texture buffer (`u_records`, unit 1), at
// `u_first + instance`, with the record stride of the scene's layouts.

#include <string>
#include <string_view>

namespace rizu_linux::shaders {

struct ProgramSource {
    std::string vertex;
    std::string fragment;
};

// The same program with the rounded content-mask test left out, for batches
// whose masks are all plain rectangles: the clip distances already cut those.
ProgramSource without_mask(const ProgramSource& source);

// With `plain`, for quads of a solid fill and solid border only.
ProgramSource quad(bool plain = false);
// Quads of a solid fill with no corner radius and no border, the common case:
// a software rasteriser runs every branch of a shader, so the full quad
// program costs many times more per pixel.
ProgramSource solid_quad();
ProgramSource shadow();
// Shadows whose corners are circular (no superellipse), without its costlier
// distance branch.
ProgramSource plain_corner_shadow();
ProgramSource glass();
ProgramSource underline();
ProgramSource path_rasterization();
ProgramSource path_sprite();
ProgramSource monochrome_sprite();
ProgramSource subpixel_sprite();
ProgramSource polychrome_sprite();
// The two passes of the backdrop blur (horizontal when `u_direction` is (1, 0)).
ProgramSource blur();

} // namespace rizu_linux::shaders
