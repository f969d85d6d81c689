#pragma once

// Glass samples a blurred copy of what the frame holds under it: before a
// glass batch a quarter-size Gaussian blur of the frame (earlier glass
// included) is made, horizontal then vertical, only over the texels the
// batch's glass reads where the frame is drawn again; then the glass
// records are drawn over it.

#include <optional>

#include "renderer/gl_pipelines.hpp"
#include "renderer/render_targets.hpp"
#include "renderer/scene_damage.hpp"
#include "rizu/scene.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

xstd::Result<void> draw_glass_batch(GlRenderPipelines& pipelines, RenderTargets& targets, const rizu::Scene& scene,
                                    const rizu::PrimitiveBatch& batch, const std::optional<DamageRect>& scissor);

} // namespace rizu_linux
