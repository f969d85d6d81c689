#pragma once

// The size-dependent targets of one window. Only the frame is made with the
// window; the path and glass targets are made by the first frame that draws
// paths or glass, since most frames draw neither. The path target is kept
// while the part of the frame a batch of paths covers fits it (paths are
// read back by pixel position); the glass targets, whose blur samples by
// normalised coordinates, always match the frame. Every call needs the
// renderer's context current.

#include <cstdint>
#include <vector>

#include "renderer/scene_damage.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

struct RenderTargets {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t path_width = 0;
    std::uint32_t path_height = 0;
    std::uint32_t glass_width = 0;
    std::uint32_t glass_height = 0;
    std::uint32_t blur_width = 0;
    std::uint32_t blur_height = 0;
    std::uint32_t frame_texture = 0, frame_fbo = 0;
    // Paths are rasterised with four samples a pixel, read by the copy
    // into the frame.
    std::uint32_t msaa_texture = 0, msaa_fbo = 0;
    std::int32_t msaa_samples = 0;
    std::uint32_t blur_h_texture = 0, blur_h_fbo = 0;
    std::uint32_t blur_texture = 0, blur_fbo = 0;
    // Where moved pixels pass: a blit within one texture may not overlap.
    std::uint32_t move_width = 0;
    std::uint32_t move_height = 0;
    std::uint32_t move_texture = 0, move_fbo = 0;
};

// A `w` × `h` RGBA texture of `internal_format` with one level, bound.
std::uint32_t make_texture(std::int32_t internal_format, std::uint32_t w, std::uint32_t h);
// A framebuffer drawing into `texture`, bound.
std::uint32_t framebuffer_for(std::uint32_t texture);

// The frame alone; the other targets wait for their first use.
xstd::Result<RenderTargets> create_targets(std::uint32_t width, std::uint32_t height);
void delete_targets(RenderTargets& t);
void delete_glass_targets(RenderTargets& t);

// Path targets of at least `width` × `height`: the part of the frame a
// batch of paths covers, not the frame (a selection's corners, not 16 MB of
// samples).
xstd::Result<void> ensure_path_targets(RenderTargets& t, std::uint32_t width, std::uint32_t height);
// The two quarter-size blur targets of the frame's size.
xstd::Result<void> ensure_glass_targets(RenderTargets& t);
// Moves the frame's pixels as `moves` say, each through the move target's corner.
xstd::Result<void> move_pixels(RenderTargets& t, const std::vector<DamageMove>& moves);

} // namespace rizu_linux
