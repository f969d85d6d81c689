#include "rizu-linux/renderer/gl_renderer.hpp"

#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <thread>

#include <fmt/format.h>

#include "renderer/frame_records.hpp"
#include "renderer/gl_pipelines.hpp"
#include "renderer/glass_pass.hpp"
#include "renderer/gpu_records.hpp"
#include "renderer/path_pass.hpp"
#include "renderer/render_targets.hpp"
#include "renderer/scene_damage.hpp"
#include "rizu-linux/font_rendering_params.hpp"
#include "rizu/frame_timing.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace rizu_linux {

namespace {

// How long a frame draws before it looks for a close between batches.
constexpr std::chrono::milliseconds kInterruptCheck{30};
// How often a frame drawn while no key is being answered looks for one queued.
constexpr std::chrono::microseconds kKeyCheck{250};
// How far past the region input landed in a rectangle shown ahead of the
// rest may reach: a glyph's overhang, a caret at the edge.
constexpr std::int32_t kFirstMargin = 8;
// Past this many rectangles left unshown, the whole frame is shown.
constexpr std::size_t kUnshownLimit = 64;
// The most pixels of quads that one draw shades with a larger program than
// they need, so as to save a draw call.
constexpr float kMergedArea = 16384;


PresentRect present_rect(const DamageRect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

std::size_t count_of(const rizu::Scene& scene, rizu::PrimitiveKind kind)
{
    using K = rizu::PrimitiveKind;
    switch (kind) {
    case K::Shadow: return scene.shadows().size();
    case K::Quad: return scene.quads().size();
    case K::Glass: return scene.glasses().size();
    case K::Path: return scene.paths().size();
    case K::Underline: return scene.underlines().size();
    case K::MonochromeSprite: return scene.monochrome_sprites().size();
    case K::SubpixelSprite: return scene.subpixel_sprites().size();
    case K::PolychromeSprite: return scene.polychrome_sprites().size();
    case K::Surface: return scene.surfaces().size();
    }
    return 0;
}

} // namespace

void blit_to_default_framebuffer(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height)
{
    auto w = static_cast<GLint>(width);
    auto h = static_cast<GLint>(height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

struct GlRenderer::Impl {
    std::unique_ptr<RenderSurface> surface;
    std::shared_ptr<GlAtlas> atlas = std::make_shared<GlAtlas>();
    const FontRenderingParams* font_info = &font_rendering_params();
    GlRenderPipelines pipelines;
    GlGlobalElements global_elements;
    RenderTargets targets;
    bool built = false;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool skip_draws = false;
    // The window lost what it showed (or showed nothing yet): the next
    // present is whole.
    bool present_whole = true;
    rizu::WindowBackgroundAppearance appearance = rizu::WindowBackgroundAppearance::Opaque;

    std::uint64_t frames = 0;
    // What changed since the frame held in the target; only that is drawn again.
    SceneDamage damage;
    std::vector<DamageRect> last_damage;
    std::uint64_t rasterised = 0;
    std::size_t batches_drawn = 0;
    // The rectangle being drawn again, while a frame draws.
    std::optional<DamageRect> scissor;
    // Where input just landed: the next frame shows its change there first.
    std::optional<DamageRect> show_first;
    // Drawn into the target but not shown yet; with `present_whole`, all of it.
    std::vector<PresentRect> unshown;
    // Moves of what the window shows, made before `unshown` is shown: only
    // while the window shows the frame the moved pixels were drawn for,
    // that is while nothing drawn before them is still unshown.
    std::vector<PresentMove> unshown_moves;
    bool drawn_unshown = false;
    std::function<bool()> input_waiting;
    // Asked between batches once a frame has run long; true gives it up.
    std::function<bool()> interrupt;

    // Reused per frame.
    std::vector<rizu::PrimitiveBatch> batches;
    FrameRecords uploaded;
    PathPass path_pass;

    xstd::Result<void> build()
    {
        targets = XSTD_TRY(xstd::context(create_targets(width, height), "Creating GL resources"));
        GL_TRY(xstd::context(global_elements.create(), "Creating GL global elements"));
        pipelines.describe();
        damage.invalidate();
        built = true;
        return {};
    }

    void delete_all()
    {
        pipelines.delete_all();
        global_elements.destroy();
        delete_targets(targets);
        built = false;
    }

    void set_pipeline_state(const Pipeline& p, const Program& program, std::uint32_t first)
    {
        pipelines.set_state(p, program, first, targets.width, targets.height);
    }

    template <typename T>
    xstd::Result<void> draw_instances(PipelineIndex index, std::span<const T> items,
                                      const rizu::PrimitiveBatch& batch, std::uint8_t variant = kFullVariant)
    {
        const Program* program =
            XSTD_TRY(pipelines.program_for(index, variant, mask_test_of(items, batch.start, batch.end)));
        set_pipeline_state(pipelines[index], *program, batch.start);
        draw_quads(batch.end - batch.start);
        return {};
    }

    // The shader takes the circular form for a superellipse of zero or less.
    xstd::Result<void> draw_shadows(std::span<const rizu::Shadow> shadows, const rizu::PrimitiveBatch& batch)
    {
        bool plain = std::all_of(shadows.begin() + batch.start, shadows.begin() + batch.end,
                                 [](const rizu::Shadow& s) { return s.corner_superellipse <= 0; });
        return draw_instances(ShadowPipeline, shadows, batch, plain ? PlainCornerShadow : FullShadow);
    }

    // Consecutive ranges are merged into one draw. Ranges of different
    // programs are merged too, under the larger program, while the pixels that
    // merging shades with it stay few: a draw call costs a software rasteriser
    // more than a few thousand pixels of the larger shader, and the variants
    // shade every quad alike.
    xstd::Result<void> draw_quads_of(const rizu::PrimitiveBatch& batch)
    {
        Pipeline& p = pipelines[QuadPipeline];
        std::uint32_t pending_start = 0, pending_end = 0;
        QuadVariant pending_variant = FullQuad;
        // Pixels of the pending draw, and of those the ones its program is larger for.
        float pending_area = 0, pending_excess = 0;
        auto flush = [&]() -> xstd::Result<void> {
            if (pending_end > pending_start) {
                MaskTest mask =
                    mask_test_of(std::span<const rizu::Quad>(uploaded.quad_upload), pending_start, pending_end);
                const Program* program = XSTD_TRY(pipelines.program_for(QuadPipeline, pending_variant, mask));
                set_pipeline_state(p, *program, pending_start);
                draw_quads(pending_end - pending_start);
            }
            pending_start = pending_end = 0;
            return {};
        };
        auto add = [&](std::uint32_t start, std::uint32_t end, QuadVariant variant) -> xstd::Result<void> {
            if (end <= start)
                return {};
            float area = uploaded.quads_area(start, end);
            if (pending_end > pending_start) {
                float excess = variant == pending_variant ? pending_excess
                               : variant > pending_variant ? pending_area
                                                           : pending_excess + area;
                if (pending_end == start && excess <= kMergedArea) {
                    pending_end = end;
                    pending_area += area;
                    pending_excess = excess;
                    pending_variant = std::max(pending_variant, variant);
                    return {};
                }
                GL_TRY(flush());
            }
            pending_start = start;
            pending_end = end;
            pending_variant = variant;
            pending_area = area;
            pending_excess = 0;
            return {};
        };
        auto run = std::lower_bound(uploaded.quad_runs.begin(), uploaded.quad_runs.end(), batch.start,
                                    [](const QuadRun& r, std::uint32_t i) { return r.bounds[3] <= i; });
        for (; run != uploaded.quad_runs.end() && run->bounds[0] < batch.end; ++run)
            for (std::size_t v = 0; v < 3; ++v)
                GL_TRY(add(std::max(run->bounds[v], batch.start), std::min(run->bounds[v + 1], batch.end),
                           static_cast<QuadVariant>(v)));
        return flush();
    }

    template <typename T>
    xstd::Result<void> draw_sprites(PipelineIndex index, std::span<const T> sprites,
                                    const rizu::PrimitiveBatch& batch)
    {
        if (!batch.texture_id)
            return {};
        auto texture = atlas->texture(*batch.texture_id);
        // A texture released while a scene still refers to it: nothing to sample.
        if (!texture) {
            XLOG_DEBUG(renderer_log_target, "sprite batch refers to a released atlas texture {}/{}",
                       batch.texture_id->kind, batch.texture_id->index);
            return {};
        }
        const Program* program =
            XSTD_TRY(pipelines.program_for(index, FullQuad, mask_test_of(sprites, batch.start, batch.end)));
        set_pipeline_state(pipelines[index], *program, batch.start);
        glUniform2f(program->u_atlas_size, static_cast<float>(texture->width), static_cast<float>(texture->height));
        glBindTexture(GL_TEXTURE_2D, texture->gl_texture);
        draw_quads(batch.end - batch.start);
        return {};
    }

    // The last quad picked for rectangle `r` of the damage that paints all
    // of it opaque (its index in the scene's quads), and the batch of
    // `batches` that holds it.
    struct Cover {
        bool found = false;
        std::size_t batch = 0;
        std::uint32_t quad = 0;
    };
    Cover covering_quad(const rizu::Scene& scene, std::size_t r, const DamageRect& rect) const
    {
        const Picks& quads = uploaded.picks_of(rizu::PrimitiveKind::Quad);
        for (std::uint32_t i = quads.segments[r + 1]; i-- > quads.segments[r];) {
            const std::uint32_t quad = quads.indices[i];
            if (!paints_opaque(scene.quads()[quad], rect))
                continue;
            for (std::size_t b = 0; b < batches.size(); ++b) {
                const rizu::PrimitiveBatch& batch = batches[b];
                if (batch.kind == rizu::PrimitiveKind::Quad && batch.start <= quad && quad < batch.end)
                    return Cover{true, b, quad};
            }
            return {};
        }
        return {};
    }

    // Draws `batch`, whose picked kinds index `records` (the quads, the
    // upload) and the rest the scene's lists.
    xstd::Result<void> draw_batch(const rizu::Scene& scene, const DrawnRecords& records,
                                  const rizu::PrimitiveBatch& batch)
    {
        using K = rizu::PrimitiveKind;
        if (batch.end <= batch.start)
            return {};
        switch (batch.kind) {
        case K::Shadow: return draw_shadows(records.shadows, batch);
        case K::Quad: return draw_quads_of(batch);
        case K::Underline: return draw_instances(UnderlinePipeline, records.underlines, batch);
        case K::Glass: return draw_glass_batch(pipelines, targets, scene, batch, scissor);
        case K::Path: return path_pass.draw(pipelines, targets, scene, batch, scissor);
        case K::MonochromeSprite: return draw_sprites(MonochromePipeline, records.monochrome, batch);
        case K::SubpixelSprite: return draw_sprites(SubpixelPipeline, records.subpixel, batch);
        case K::PolychromeSprite: return draw_sprites(PolychromePipeline, records.polychrome, batch);
        case K::Surface: break;
        }
        return {};
    }

    // Draws the damaged rectangles [from, to) of the frame.
    // With `pausable`, stops before a batch once a key is queued, and
    // answers in `paused_at` the first rectangle not drawn whole (`to`
    // when all are).
    xstd::Result<void> draw_rects(const rizu::Scene& scene, const DrawnRecords& records, bool in_part,
                                  std::size_t from, std::size_t to, std::chrono::steady_clock::time_point& checked,
                                  bool& abandoned, bool pausable, std::size_t& paused_at)
    {
        glEnable(GL_SCISSOR_TEST);
        paused_at = to;
        std::optional<std::chrono::steady_clock::time_point> key_checked;
        auto key_waits = [&] {
            if (!pausable || !input_waiting)
                return false;
            const auto now = std::chrono::steady_clock::now();
            if (key_checked && now - *key_checked < kKeyCheck)
                return false;
            key_checked = now;
            return input_waiting();
        };
        for (std::size_t r = from; r < to; ++r) {
            if (r > from && key_waits()) {
                paused_at = r;
                return {};
            }
            const DamageRect& rect = last_damage[r];
            scissor = rect;
            glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
            // Under the last quad that paints the whole rectangle opaque
            // nothing shows: the rectangle is drawn from that quad on,
            // without a clear (which a scissor makes a draw of its own).
            const Cover cover = in_part ? covering_quad(scene, r, rect) : Cover{};
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (!cover.found) {
                if (appearance == rizu::WindowBackgroundAppearance::Opaque)
                    glClearColor(1, 1, 1, 1);
                else
                    glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            for (std::size_t b = cover.found ? cover.batch : 0; b < batches.size(); ++b) {
                rizu::PrimitiveBatch batch = batches[b];
                if (cover.found && b == cover.batch)
                    batch.start = cover.quad;
                // Clipped to the rectangle, a primitive outside it would
                // draw nothing.
                if (in_part && picked_kind(batch.kind)) {
                    std::tie(batch.start, batch.end) =
                        uploaded.picks[static_cast<std::size_t>(batch.kind)].range(r, batch.start, batch.end);
                    if (batch.end <= batch.start)
                        continue;
                } else if (!damage.may_draw_in(batch.kind, batch.start, batch.end, rect)) {
                    continue;
                }
                if (batch.kind == rizu::PrimitiveKind::Glass && key_waits()) {
                    // A glass waits for the rasteriser three times: a key
                    // queued goes first.
                    paused_at = r;
                    return {};
                }
                GL_TRY(draw_batch(scene, records, batch));
                ++batches_drawn;
                // A batch may wait long for the compiler: a close asked
                // for meanwhile is read now, not after the frame.
                if (interrupt && std::chrono::steady_clock::now() - checked > kInterruptCheck) {
                    if (interrupt()) {
                        abandoned = true;
                        return {};
                    }
                    checked = std::chrono::steady_clock::now();
                }
            }
        }
        return {};
    }

    // Puts ahead in the damage the rectangles that lie within `region` (where
    // input just landed), to be drawn and shown before the rest, and answers
    // how many. None when that would show nothing sooner (all that is to
    // show lies there, or none of it) or could show a piece of something
    // that changes elsewhere too: a rectangle reaching out of the region, or
    // one that a move of kept pixels reads or writes.
    std::size_t put_first(const DamageRect& region)
    {
        const DamageRect near{region.x0 - kFirstMargin, region.y0 - kFirstMargin, region.x1 + kFirstMargin,
                              region.y1 + kFirstMargin};
        auto first = [&](const DamageRect& r) {
            if (!touches(r, region) || !contains(near, r))
                return false;
            return std::none_of(damage.moves().begin(), damage.moves().end(), [&](const DamageMove& m) {
                return touches(r, m.to) || touches(r, m.from());
            });
        };
        const auto count = static_cast<std::size_t>(std::count_if(last_damage.begin(), last_damage.end(), first));
        if (count == 0 ||
            (count == last_damage.size() && unshown.empty() && unshown_moves.empty() && damage.moves().empty()))
            return 0;
        std::stable_partition(last_damage.begin(), last_damage.end(), first);
        return count;
    }

    // "present damage: 2 rects, 3.10% of 1280x800: 10,20 30x40 ...; moved:
    // 330,48 300x568 by -22" beside the present's duration: how much of the
    // window a frame rasterised, and which of its pixels it moved.
    void print_damage() const
    {
        std::int64_t damaged = 0;
        std::string rects;
        for (const DamageRect& r : last_damage) {
            damaged += r.area();
            rects += fmt::format(" {},{} {}x{}", r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        }
        if (!damage.moves().empty())
            rects += "; moved:";
        for (const DamageMove& m : damage.moves())
            rects += fmt::format(" {},{} {}x{} by {}", m.to.x0, m.to.y0, m.to.x1 - m.to.x0, m.to.y1 - m.to.y0, m.dy);
        const double whole = std::max(1.0, double(targets.width) * double(targets.height));
        std::fprintf(stderr, "present damage: %zu rects, %.2f%% of %ux%u:%s\n", last_damage.size(),
                     100.0 * double(damaged) / whole, targets.width, targets.height, rects.c_str());
    }

    xstd::Result<void> draw(const rizu::Scene& scene)
    {
        if (skip_draws)
            return {};
        const auto begun = std::chrono::steady_clock::now();
        xstd::check(built, "resources missing");
        GL_TRY(surface->make_current());
        ++frames;

        GlobalParams globals{};
        std::memcpy(globals.gamma_ratios, font_info->gamma_ratios.data(), sizeof(globals.gamma_ratios));
        globals.global_viewport_size[0] = static_cast<float>(targets.width);
        globals.global_viewport_size[1] = static_cast<float>(targets.height);
        globals.grayscale_enhanced_contrast = font_info->grayscale_enhanced_contrast;
        globals.subpixel_enhanced_contrast = font_info->subpixel_enhanced_contrast;
        glBindBuffer(GL_UNIFORM_BUFFER, global_elements.globals_buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(globals), &globals, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, kGlobalsBinding, global_elements.globals_buffer);
        glBindVertexArray(global_elements.vertex_array);
        glBindSampler(kTextureUnit, global_elements.sampler);

        glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
        glViewport(0, 0, static_cast<GLsizei>(targets.width), static_cast<GLsizei>(targets.height));

        // The target keeps the last frame: only what changed is drawn again,
        // each rectangle cleared and drawn with every batch under a scissor.
        last_damage = damage.update(scene, targets.width, targets.height);
        if (rizu::frame_profiling_enabled())
            print_damage();
        bool abandoned = false;
        batches_drawn = 0;
        if (!last_damage.empty())
            ++rasterised;
        const std::optional<DamageRect> first_region = std::exchange(show_first, std::nullopt);
        std::size_t shown_first = 0;
        std::size_t paused_at = last_damage.size();
        auto drawn = [&]() -> xstd::Result<void> {
            if (last_damage.empty())
                return {};
            const bool in_part = !(last_damage.size() == 1 && last_damage[0].x0 == 0 && last_damage[0].y0 == 0 &&
                                   last_damage[0].x1 >= static_cast<std::int32_t>(targets.width) &&
                                   last_damage[0].y1 >= static_cast<std::int32_t>(targets.height));
            if (in_part && first_region && !present_whole)
                shown_first = put_first(*first_region);
            // Kept pixels move first; the damage is drawn over them. Rectangles
            // shown first touch no move and are drawn before it.
            if (shown_first == 0 && !damage.moves().empty())
                GL_TRY(move_pixels(targets, damage.moves()));
            const DrawnRecords records =
                XSTD_TRY(in_part ? uploaded.upload_picked(pipelines, scene, damage, last_damage)
                                 : uploaded.upload(pipelines, scene));
            batches.clear();
            scene.batches(batches);
            auto checked = std::chrono::steady_clock::now();
            std::size_t unused = 0;
            if (shown_first > 0) {
                GL_TRY(draw_rects(scene, records, in_part, 0, shown_first, checked, abandoned, false, unused));
                if (abandoned)
                    return {};
                glDisable(GL_SCISSOR_TEST);
                std::vector<PresentRect> rects;
                for (std::size_t r = 0; r < shown_first; ++r)
                    rects.push_back(present_rect(last_damage[r]));
                GL_TRY(xstd::context(surface->present_rects(targets.frame_fbo, targets.width, targets.height, rects),
                                     "Presenting the input's change first failed"));
                if (rizu::frame_profiling_enabled())
                    std::fprintf(stderr, "present first: %zu of %zu rects in %.2f ms\n", shown_first,
                                 last_damage.size(),
                                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun)
                                     .count());
                if (!damage.moves().empty())
                    GL_TRY(move_pixels(targets, damage.moves()));
                glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
                glViewport(0, 0, static_cast<GLsizei>(targets.width), static_cast<GLsizei>(targets.height));
            }
            // A frame that answers no key makes way for one queued: what it
            // leaves undrawn is drawn by the next frame, before any of it shows.
            const bool pausable = in_part && !first_region && !present_whole;
            GL_TRY(draw_rects(scene, records, in_part, shown_first, last_damage.size(), checked, abandoned, pausable,
                              paused_at));
            return check_gl("drawing the frame");
        }();
        scissor.reset();
        glDisable(GL_SCISSOR_TEST);
        if (!drawn || abandoned) {
            // The target holds a frame drawn in part: none of it is shown
            // until the next frame, drawn whole, is.
            damage.invalidate();
            unshown.clear();
            unshown_moves.clear();
            drawn_unshown = false;
        }
        if (abandoned) {
            XLOG_DEBUG(renderer_log_target, "frame given up for a close");
            return {};
        }
        if (!drawn) {
            using K = rizu::PrimitiveKind;
            return std::unexpected(std::move(drawn.error())
                                       .context(fmt::format(
                                           "scene too large:{} paths, {} shadows, {} quads, {} glasses, {} "
                                           "underlines, {} mono, {} subpixel, {} poly, {} surfaces",
                                           count_of(scene, K::Path), count_of(scene, K::Shadow),
                                           count_of(scene, K::Quad), count_of(scene, K::Glass),
                                           count_of(scene, K::Underline), count_of(scene, K::MonochromeSprite),
                                           count_of(scene, K::SubpixelSprite), count_of(scene, K::PolychromeSprite),
                                           count_of(scene, K::Surface))));
        }
        // Where nothing changed the window already shows this frame, unless
        // it lost what it showed; where only a few places changed, only they
        // are shown again, with what earlier frames left unshown.
        if (last_damage.empty() && !present_whole && unshown.empty() && unshown_moves.empty())
            return {};
        std::int64_t damaged = 0;
        for (const DamageRect& r : last_damage)
            damaged += r.area();
        if (damaged >= std::int64_t{targets.width} * targets.height || unshown.size() > kUnshownLimit)
            present_whole = true;
        // The window can move its own pixels only where it shows the frame
        // these moves start from: after an earlier frame left pixels
        // unshown (or shown first, ahead of the move), the moved places are
        // shown from the frame instead.
        const bool window_moves = !present_whole && unshown.empty() && unshown_moves.empty() && shown_first == 0;
        for (const PresentMove& m : std::exchange(unshown_moves, {}))
            unshown.push_back(m.to);
        for (std::size_t r = shown_first; r < last_damage.size(); ++r)
            unshown.push_back(present_rect(last_damage[r]));
        for (const DamageMove& m : damage.moves()) {
            if (window_moves)
                unshown_moves.push_back({present_rect(m.to), m.dy});
            else
                unshown.push_back(present_rect(m.to));
        }
        if (paused_at < last_damage.size()) {
            damage.owe({last_damage.begin() + static_cast<std::ptrdiff_t>(paused_at), last_damage.end()});
            drawn_unshown = true;
            return {};
        }
        // A key waits behind this frame: it goes first, and this frame
        // shows with its frame.
        if (!first_region && input_waiting && input_waiting()) {
            drawn_unshown = true;
            return {};
        }
        return show_unshown();
    }

    xstd::Result<void> show_unshown()
    {
        drawn_unshown = false;
        std::vector<PresentRect> rects = std::exchange(unshown, {});
        std::vector<PresentMove> moves = std::exchange(unshown_moves, {});
        if (std::exchange(present_whole, false))
            return xstd::context(surface->present(targets.frame_fbo, targets.width, targets.height),
                                 "Presenting frame failed");
        if (!moves.empty())
            return xstd::context(
                surface->present_moved(targets.frame_fbo, targets.width, targets.height, moves, std::move(rects)),
                "Presenting frame failed");
        if (rects.empty())
            return {};
        return xstd::context(surface->present_rects(targets.frame_fbo, targets.width, targets.height, rects),
                             "Presenting frame failed");
    }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GlRenderer::~GlRenderer()
{
    if (m_impl->surface && m_impl->surface->make_current()) {
        m_impl->atlas->delete_textures();
        if (m_impl->built)
            m_impl->delete_all();
    }
}

xstd::Result<std::unique_ptr<GlRenderer>> GlRenderer::create(std::unique_ptr<RenderSurface> surface)
{
    auto impl = std::make_unique<Impl>();
    impl->surface = std::move(surface);
    auto made = [&]() -> xstd::Result<void> {
        GL_TRY(impl->surface->make_current());
        return impl->build();
    }();
    if (!made)
        return std::unexpected(std::move(made.error()).context("Creating GL renderer"));
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

xstd::Result<void> GlRenderer::make_current() { return m_impl->surface->make_current(); }

xstd::Result<void> GlRenderer::draw(const rizu::Scene& scene) { return m_impl->draw(scene); }

xstd::Result<void> GlRenderer::resize(std::uint32_t width, std::uint32_t height)
{
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    Impl& s = *m_impl;
    if (width == s.width && height == s.height)
        return {};
    // The target's pixels go: nothing of them is left to show.
    s.unshown.clear();
    s.unshown_moves.clear();
    s.drawn_unshown = false;
    // Stored first, so that a rebuild after a failure gets the new size.
    s.width = width;
    s.height = height;
    s.present_whole = true;
    GL_TRY(s.surface->make_current());
    if (!s.built)
        return xstd::err("resources missing");
    // Only the frame is remade now; the path targets stay while large enough.
    glDeleteFramebuffers(1, &s.targets.frame_fbo);
    glDeleteTextures(1, &s.targets.frame_texture);
    s.targets.frame_fbo = s.targets.frame_texture = 0;
    auto frame = create_targets(width, height);
    if (!frame) {
        delete_targets(s.targets);
        return std::unexpected(std::move(frame.error()).context("Failed to resize render targets"));
    }
    s.targets.width = width;
    s.targets.height = height;
    s.targets.frame_texture = frame->frame_texture;
    s.targets.frame_fbo = frame->frame_fbo;
    s.damage.invalidate();
    if (s.targets.glass_width != width || s.targets.glass_height != height)
        delete_glass_targets(s.targets);
    return {};
}

void GlRenderer::set_interrupt(std::function<bool()> interrupt) { m_impl->interrupt = std::move(interrupt); }

bool GlRenderer::set_program_cache_dir(const std::filesystem::path& dir)
{
    m_impl->pipelines.program_store.reset();
    if (dir.empty() || !m_impl->surface->make_current())
        return false;
    // Without a binary form (the driver's own shader cache turned off) there
    // is nothing to keep.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "");
    };
    m_impl->pipelines.program_store = ProgramStore{ProgramCache(dir),
                                         text(GL_VENDOR) + "\n" + text(GL_RENDERER) + "\n" + text(GL_VERSION)};
    return true;
}

void GlRenderer::mark_drawable() { m_impl->skip_draws = false; }

void GlRenderer::present_whole_next() { m_impl->present_whole = true; }
void GlRenderer::draw_whole_next() { m_impl->damage.invalidate(); }

void GlRenderer::set_input_waiting(std::function<bool()> waiting) { m_impl->input_waiting = std::move(waiting); }

bool GlRenderer::holds_unshown() const { return m_impl->drawn_unshown && !m_impl->skip_draws; }

bool GlRenderer::owes_pixels() const { return m_impl->damage.owes() && !m_impl->skip_draws; }

xstd::Result<void> GlRenderer::show_unshown()
{
    // A frame stopped part-way shows once the next frame has drawn the rest.
    if (!holds_unshown() || m_impl->damage.owes())
        return {};
    GL_TRY(m_impl->surface->make_current());
    return m_impl->show_unshown();
}

void GlRenderer::show_first_next(PresentRect region)
{
    m_impl->show_first = DamageRect{region.x, region.y, region.x + region.width, region.y + region.height};
}

void GlRenderer::set_background_appearance(rizu::WindowBackgroundAppearance appearance)
{
    if (m_impl->appearance != appearance)
        m_impl->damage.invalidate();
    m_impl->appearance = appearance;
}

bool GlRenderer::context_lost() const
{
    if (!epoxy_has_gl_extension("GL_ARB_robustness") && !epoxy_has_gl_extension("GL_KHR_robustness"))
        return false;
    return glGetGraphicsResetStatusARB() != GL_NO_ERROR;
}

xstd::Result<void> GlRenderer::handle_device_lost()
{
    Impl& s = *m_impl;
    std::optional<xstd::Error> last;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (attempt > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 10 * (attempt - 1)));
        // The old names belong to the lost context: forget them.
        s.present_whole = true;
        s.unshown.clear();
        s.unshown_moves.clear();
        s.drawn_unshown = false;
        s.pipelines.forget();
        s.global_elements = {};
        s.targets = {};
        s.built = false;
        auto rebuilt = [&]() -> xstd::Result<void> {
            GL_TRY(xstd::context(s.surface->recreate_context(), "Recreating GL context"));
            return s.build();
        }();
        if (rebuilt) {
            s.atlas->handle_device_lost();
            s.skip_draws = true;
            return {};
        }
        last = std::move(rebuilt.error()).context("GlRenderer handling device lost");
        XLOG_ERROR(renderer_log_target, "{}", last->to_string());
    }
    xstd::Error e = std::move(*last).context("GlRenderer failed to recover from lost device after multiple attempts");
    xstd::panic(fmt::format("Device lost: {}", e.to_string()));
}

std::shared_ptr<GlAtlas> GlRenderer::sprite_atlas() const { return m_impl->atlas; }
std::uint32_t GlRenderer::width() const { return m_impl->width; }
std::uint32_t GlRenderer::height() const { return m_impl->height; }
std::uint32_t GlRenderer::framebuffer() const { return m_impl->targets.frame_fbo; }

std::vector<std::uint8_t> GlRenderer::read_pixels() const
{
    const RenderTargets& t = m_impl->targets;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(t.width) * t.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.frame_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 out.data());
    return out;
}

std::uint64_t GlRenderer::frames_drawn() const { return m_impl->frames; }
std::uint64_t GlRenderer::frames_rasterised() const { return m_impl->rasterised; }

std::size_t GlRenderer::last_batches_drawn() const { return m_impl->batches_drawn; }

std::int64_t GlRenderer::last_damaged_pixels() const
{
    std::int64_t n = 0;
    for (const DamageRect& r : m_impl->last_damage)
        n += r.area();
    return n;
}

std::size_t GlRenderer::unlinked_programs() const { return m_impl->pipelines.unlinked_programs(); }

std::size_t GlRenderer::programs_to_warm() const { return m_impl->pipelines.programs_to_warm(); }

xstd::Result<bool> GlRenderer::warm_next_program()
{
    GL_TRY(m_impl->surface->make_current());
    if (!m_impl->built)
        return false;
    return m_impl->pipelines.warm_next(m_impl->global_elements, m_impl->targets.frame_fbo);
}

xstd::Result<void> GlRenderer::warm_first_frame_programs()
{
    GL_TRY(m_impl->surface->make_current());
    if (!m_impl->built)
        return xstd::err("resources missing");
    return m_impl->pipelines.warm_first_frame(m_impl->global_elements, m_impl->targets.frame_fbo, m_impl->interrupt);
}

std::size_t GlRenderer::buffer_capacity(std::string_view label) const
{
    for (const auto& p : m_impl->pipelines.pipelines)
        if (label == p.label)
            return p.buffer_size;
    return 0;
}

} // namespace rizu_linux
