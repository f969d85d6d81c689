#pragma once

// Records the renderer builds itself (the scene's own records are uploaded as
// they are): path triangle corners, path sprites and the per-frame globals.

#include <cstddef>
#include <cstdint>

#include "rizu/scene.hpp"

namespace rizu_linux {

struct PathVertexRecord {
    rizu::Point<rizu::ScaledPixels> xy_position;
    rizu::Point<float> st_position;
    rizu::Fill fill;
    rizu::ScaledBounds bounds;
};
static_assert(sizeof(PathVertexRecord) == 436);
static_assert(offsetof(PathVertexRecord, st_position) == 8);
static_assert(offsetof(PathVertexRecord, fill) == 16);
static_assert(offsetof(PathVertexRecord, bounds) == 420);

struct PathSpriteRecord {
    rizu::ScaledBounds bounds;
};
static_assert(sizeof(PathSpriteRecord) == 16);

// The std140 uniform block every program reads.
struct GlobalParams {
    float gamma_ratios[4];
    float global_viewport_size[2];
    float grayscale_enhanced_contrast;
    float subpixel_enhanced_contrast;
};
static_assert(sizeof(GlobalParams) == 32);
static_assert(offsetof(GlobalParams, global_viewport_size) == 16);
static_assert(offsetof(GlobalParams, grayscale_enhanced_contrast) == 24);
static_assert(offsetof(GlobalParams, subpixel_enhanced_contrast) == 28);

// Bounds of a path cut to its content mask; the far corner never before the origin.
rizu::ScaledBounds clipped_path_bounds(const rizu::ScenePath<rizu::ScaledPixels>& path);
// The smallest rectangle holding every one of `bounds`.
rizu::ScaledBounds union_bounds(const rizu::ScaledBounds& a, const rizu::ScaledBounds& b);

// The smallest power of two at least n (1 for n = 1).
std::size_t grown_capacity(std::size_t n);

// The byte size of the store of a records buffer that holds `bytes`. The
// software rasteriser files the code it compiles for a program under the
// state of the buffer its stages read, which takes in whether the buffer's
// size is a power of two and whether bits 8 to 15 of it are zero: a store
// that changed either with the record count would compile the program once
// more for each, a stall and memory that stays. Rounded up and kept off both.
std::size_t records_store_bytes(std::size_t bytes);

} // namespace rizu_linux
