/*
 * Draws a batch of paths in two steps: triangles into the multisample target, then quads that copy
 * the result onto the frame. The pixel region the batch can change is worked out first, cut to the
 * scissor, and its corner becomes the target's origin. The same corner is given to both programs,
 * so they agree on which target pixel belongs to which frame pixel. The frame's framebuffer and
 * scissor are put back before the copy and stay so on return.
 */
#include "renderer/path_pass.hpp"

#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

#include <algorithm>

namespace rizu_linux {

// When path and mask do not meet, the size is zero rather than negative. A path over x 10 to 20
// with a mask over 30 to 40 gives x0 = 30 and x1 = max(20, 30) = 30, so width 0.
rizu::ScaledBounds clipped_path_bounds(const rizu::ScenePath<rizu::ScaledPixels>& path)
{
    const auto& a = path.bounds;
    const auto& m = path.content_mask.bounds;
    float x0 = std::max(a.origin.x.value, m.origin.x.value);
    float y0 = std::max(a.origin.y.value, m.origin.y.value);
    float x1 = std::max(std::min(a.right().value, m.right().value), x0);
    float y1 = std::max(std::min(a.bottom().value, m.bottom().value), y0);
    return {{rizu::ScaledPixels(x0), rizu::ScaledPixels(y0)}, {rizu::ScaledPixels(x1 - x0), rizu::ScaledPixels(y1 - y0)}};
}

// An empty rectangle still counts by its corner, so a path clipped away entirely can widen the
// union.
rizu::ScaledBounds union_bounds(const rizu::ScaledBounds& a, const rizu::ScaledBounds& b)
{
    float x0 = std::min(a.origin.x.value, b.origin.x.value);
    float y0 = std::min(a.origin.y.value, b.origin.y.value);
    float x1 = std::max(a.right().value, b.right().value);
    float y1 = std::max(a.bottom().value, b.bottom().value);
    return {{rizu::ScaledPixels(x0), rizu::ScaledPixels(y0)}, {rizu::ScaledPixels(x1 - x0), rizu::ScaledPixels(y1 - y0)}};
}

xstd::Result<void> PathPass::draw(GlRenderPipelines& pipelines, RenderTargets& targets, const rizu::Scene& scene,
                                  const rizu::PrimitiveBatch& batch, const std::optional<DamageRect>& scissor)
{
    const auto& paths = scene.paths();
    const auto w = static_cast<std::int32_t>(targets.width), h = static_cast<std::int32_t>(targets.height);
    // The frame's pixels the batch may draw: the targets hold them alone.
    rizu::ScaledBounds covered = clipped_path_bounds(paths[batch.start]);
    for (std::uint32_t i = batch.start + 1; i < batch.end; ++i)
        covered = union_bounds(covered, clipped_path_bounds(paths[i]));
    // Near edges round down and far edges up, so partly covered pixels are included: x from 10.3
    // to 20.2 becomes 10 to 21. The results are also clamped to the frame.
    DamageRect region{whole_pixel(covered.origin.x.value, false, w), whole_pixel(covered.origin.y.value, false, h),
                      whole_pixel(covered.origin.x.value + covered.size.width.value, true, w),
                      whole_pixel(covered.origin.y.value + covered.size.height.value, true, h)};
    if (scissor)
        region = overlap(region, *scissor);
    // Nothing visible to draw: leave before targets are made or GL state is touched.
    if (region.empty())
        return {};
    const GLsizei rw = region.x1 - region.x0, rh = region.y1 - region.y0;
    GL_TRY(ensure_path_targets(targets, static_cast<std::uint32_t>(rw), static_cast<std::uint32_t>(rh)));
    glBindFramebuffer(GL_FRAMEBUFFER, targets.msaa_fbo);
    // The targets' corner is the region's: the frame's pixels move by it.
    glEnable(GL_SCISSOR_TEST);
    // The target may be larger than the region, so only the corner in use is cleared and drawn.
    glScissor(0, 0, rw, rh);
    // A subpixel batch before may have left alpha writes off.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    vertices.clear();
    for (std::uint32_t i = batch.start; i < batch.end; ++i) {
        const auto& path = paths[i];
        rizu::ScaledBounds bounds = clipped_path_bounds(path);
        // Fill and clipped bounds are repeated in every vertex, which lets a single draw call
        // cover paths with different fills.
        for (const auto& v : path.vertices)
            vertices.push_back({v.xy_position, v.st_position, path.fill, bounds});
    }
    Pipeline& raster = pipelines[PathRasterizationPipeline];
    GL_TRY(pipelines.update_buffer(raster, bytes_of(vertices)));
    if (!vertices.empty()) {
        const Program& program = *XSTD_TRY(pipelines.program_for(PathRasterizationPipeline));
        pipelines.set_state(raster, program, 0, targets.width, targets.height);
        // The viewport keeps the frame's full size and is shifted by the region's corner. With
        // region.x0 = 100, frame column 130 lands in target column 30.
        glViewport(-region.x0, -region.y0, w, h);
        glUniform2i(program.u_path_offset, region.x0, region.y0);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    }

    // The scissor above was in target coordinates. It returns to frame coordinates, or is switched
    // off for a full frame, so that the copy reaches the right pixels.
    glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
    if (scissor)
        glScissor(scissor->x0, scissor->y0, scissor->x1 - scissor->x0, scissor->y1 - scissor->y0);
    else
        glDisable(GL_SCISSOR_TEST);

    // Paths of one order never overlap, so each can be copied alone;
    // otherwise one copy of the union keeps any pixel from blending twice.
    sprites.clear();
    // Comparing the first and last order is enough because the scene lists paths sorted by draw
    // order.
    if (paths[batch.start].order == paths[batch.end - 1].order) {
        for (std::uint32_t i = batch.start; i < batch.end; ++i)
            sprites.push_back({clipped_path_bounds(paths[i])});
    } else {
        rizu::ScaledBounds u = clipped_path_bounds(paths[batch.start]);
        for (std::uint32_t i = batch.start + 1; i < batch.end; ++i)
            u = union_bounds(u, clipped_path_bounds(paths[i]));
        sprites.push_back({u});
    }
    Pipeline& sprite = pipelines[PathSpritePipeline];
    GL_TRY(pipelines.update_buffer(sprite, bytes_of(sprites)));
    const Program& copy = *XSTD_TRY(pipelines.program_for(PathSpritePipeline));
    pipelines.set_state(sprite, copy, 0, targets.width, targets.height);
    glUniform2i(copy.u_path_offset, region.x0, region.y0);
    // The count is kept at one or more even if the driver reported zero samples.
    glUniform1i(copy.u_samples, std::max(targets.msaa_samples, 1));
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets.msaa_texture);
    draw_quads(sprites.size());
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    return {};
}

} // namespace rizu_linux
