#include "renderer/glass_pass.hpp"

#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rizu_linux {

namespace {

// The texels of the quarter-size blur that the batch's glass drawn in
// the rectangle reads (the vertical pass), and the horizontal pass's
// rows above and below them. Both passes read the frame itself (every
// pixel they read lies in the rectangle, or in none drawn again): no
// copy of it is made. Texels past an edge are those of the far side,
// as the blur's reads wrap there: a glass at an edge blurs a piece on
// each side, not the whole frame.
struct BlurPasses {
    // No glass of the batch draws in the rectangle.
    bool none = false;
    // Whole quarter frames: the glass reads without a known bound.
    bool whole = false;
    std::array<DamageRect, 4> vertical{}, horizontal{};
    std::size_t vertical_count = 0, horizontal_count = 0;
};

// [x0, x1) × [y0, y1) of a `bw` × `bh` texture whose reads wrap: the
// pieces inside it, at most one span per axis when it reaches as far
// as the whole texture.
std::size_t wrapped_pieces(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                  std::int64_t bw, std::int64_t bh, std::array<DamageRect, 4>& out)
{
    struct Span {
        std::int64_t from, to;
    };
    auto spans = [](std::int64_t lo, std::int64_t hi, std::int64_t size, std::array<Span, 2>& s) -> std::size_t {
        if (hi - lo >= size) {
            s[0] = {0, size};
            return 1;
        }
        const std::int64_t from = ((lo % size) + size) % size, to = from + (hi - lo);
        s[0] = {from, std::min(to, size)};
        if (to <= size)
            return 1;
        s[1] = {0, to - size};
        return 2;
    };
    std::array<Span, 2> xs{}, ys{};
    const std::size_t nx = spans(x0, x1, bw, xs), ny = spans(y0, y1, bh, ys);
    std::size_t n = 0;
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j)
            out[n++] = {static_cast<std::int32_t>(xs[i].from), static_cast<std::int32_t>(ys[j].from),
                        static_cast<std::int32_t>(xs[i].to), static_cast<std::int32_t>(ys[j].to)};
    return n;
}

BlurPasses blur_passes(const RenderTargets& targets, const rizu::Scene& scene, const rizu::PrimitiveBatch& batch,
                       const std::optional<DamageRect>& scissor)
{
    const auto w = static_cast<std::int32_t>(targets.width), h = static_cast<std::int32_t>(targets.height);
    const auto bw = static_cast<std::int64_t>(targets.blur_width), bh = static_cast<std::int64_t>(targets.blur_height);
    std::optional<DamageRect> read;
    const auto& glasses = scene.glasses();
    for (std::size_t i = batch.start; i < batch.end && i < glasses.size(); ++i) {
        const DamageRect area = glass_area(glasses[i], w, h);
        if (area.empty() || (scissor && !(area.x0 < scissor->x1 && scissor->x0 < area.x1 &&
                                          area.y0 < scissor->y1 && scissor->y0 < area.y1)))
            continue;
        const std::optional<DamageRect> r = glass_read_area(glasses[i], area);
        if (!r)
            return {.whole = true};
        read = read ? DamageRect{std::min(read->x0, r->x0), std::min(read->y0, r->y0), std::max(read->x1, r->x1),
                                 std::max(read->y1, r->y1)}
                    : *r;
    }
    if (!read)
        return {.none = true};
    // Two texels to spare around the linear reads of the glass.
    const auto qx0 = static_cast<std::int64_t>(std::floor(double(read->x0) * double(bw) / w)) - 2;
    const auto qy0 = static_cast<std::int64_t>(std::floor(double(read->y0) * double(bh) / h)) - 2;
    const auto qx1 = static_cast<std::int64_t>(std::ceil(double(read->x1) * double(bw) / w)) + 2;
    const auto qy1 = static_cast<std::int64_t>(std::ceil(double(read->y1) * double(bh) / h)) + 2;
    // The passes read 13 texels to each side.
    constexpr std::int64_t taps = 13;
    BlurPasses p;
    p.vertical_count = wrapped_pieces(qx0, qy0, qx1, qy1, bw, bh, p.vertical);
    p.horizontal_count = wrapped_pieces(qx0, qy0 - taps, qx1, qy1 + taps, bw, bh, p.horizontal);
    return p;
}

} // namespace

xstd::Result<void> draw_glass_batch(GlRenderPipelines& pipelines, RenderTargets& targets, const rizu::Scene& scene,
                                    const rizu::PrimitiveBatch& batch, const std::optional<DamageRect>& scissor)
{
    const Program* glass = XSTD_TRY(pipelines.program_for(GlassPipeline));
    GL_TRY(pipelines.ensure_blur_program());
    GL_TRY(ensure_glass_targets(targets));
    const BlurPasses passes = blur_passes(targets, scene, batch, scissor);
    if (passes.none)
        return {};
    // The fullscreen triangle once per piece, or once unclipped.
    auto pass = [&](const std::array<DamageRect, 4>& pieces, std::size_t count) {
        if (passes.whole) {
            glDisable(GL_SCISSOR_TEST);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        for (std::size_t i = 0; i < count; ++i) {
            const DamageRect& r = pieces[i];
            glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    };

    // A quarter-size Gaussian blur of everything drawn so far (earlier
    // glass included), horizontal then vertical.
    glDisable(GL_BLEND);
    for (GLenum d = 0; d < 4; ++d)
        glDisable(GL_CLIP_DISTANCE0 + d);
    glUseProgram(pipelines.blur_program);
    glUniform2f(pipelines.blur_output_size, static_cast<float>(targets.blur_width),
                static_cast<float>(targets.blur_height));
    glUniform1f(pipelines.blur_sigma, 5.0f);
    glViewport(0, 0, static_cast<GLsizei>(targets.blur_width), static_cast<GLsizei>(targets.blur_height));
    glActiveTexture(GL_TEXTURE0 + kTextureUnit);
    glBindFramebuffer(GL_FRAMEBUFFER, targets.blur_h_fbo);
    glBindTexture(GL_TEXTURE_2D, targets.frame_texture);
    glUniform2f(pipelines.blur_direction, 1, 0);
    pass(passes.horizontal, passes.horizontal_count);
    glBindFramebuffer(GL_FRAMEBUFFER, targets.blur_fbo);
    glBindTexture(GL_TEXTURE_2D, targets.blur_h_texture);
    glUniform2f(pipelines.blur_direction, 0, 1);
    pass(passes.vertical, passes.vertical_count);

    glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor->x0, scissor->y0, scissor->x1 - scissor->x0, scissor->y1 - scissor->y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    Pipeline& p = pipelines[GlassPipeline];
    pipelines.set_state(p, *glass, batch.start, targets.width, targets.height);
    glBindTexture(GL_TEXTURE_2D, targets.blur_texture);
    draw_quads(batch.end - batch.start);
    return {};
}

} // namespace rizu_linux
