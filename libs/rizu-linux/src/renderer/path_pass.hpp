#pragma once

// Paths (filled vector shapes) cannot be drawn as one quad per record: a
// batch of them is rasterised as triangles into a 4-sample target that
// covers only the part of the frame the batch reaches, then copied onto the
// frame with one textured quad per path (or one for the union of paths of
// several draw orders, so that no pixel blends twice).

#include <optional>
#include <vector>

#include "renderer/gl_pipelines.hpp"
#include "renderer/gpu_records.hpp"
#include "renderer/render_targets.hpp"
#include "renderer/scene_damage.hpp"
#include "rizu/scene.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

struct PathPass {
    // Reused from batch to batch.
    std::vector<PathVertexRecord> vertices;
    std::vector<PathSpriteRecord> sprites;

    // Draws the paths of `batch` onto the frame, within `scissor` when a
    // frame is drawn in part.
    xstd::Result<void> draw(GlRenderPipelines& pipelines, RenderTargets& targets, const rizu::Scene& scene,
                            const rizu::PrimitiveBatch& batch, const std::optional<DamageRect>& scissor);
};

} // namespace rizu_linux
