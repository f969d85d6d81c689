#pragma once

// The GL programs and record buffers of the renderer's primitive kinds, the
// backdrop blur's program, and the global elements every program reads.
// Each kind's buffer is made by the first frame that draws the kind and each
// program linked by the first draw that needs it (or by a warm-up), so a
// window's first frame waits only for the few it draws with. Every call
// needs the renderer's context current.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "renderer/program_cache.hpp"
#include "rizu/scene.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

inline constexpr std::uint32_t kTextureUnit = 0;
inline constexpr std::uint32_t kRecordsUnit = 1;
inline constexpr std::uint32_t kGlobalsBinding = 0;

enum class Blend { Standard, PathCoverage, PathComposite, DualSource };

struct Program {
    std::uint32_t id = 0;
    std::int32_t u_first = -1;
    std::int32_t u_atlas_size = -1;
    std::int32_t u_path_offset = -1;
    std::int32_t u_samples = -1;
};

// A software rasteriser runs every branch of a shader, so quads are drawn by
// the smallest program that shades them: solid fill without outline, solid
// fill with a solid border or rounded corners, or anything. Other kinds have
// only the full program.
enum QuadVariant : std::uint8_t { SolidQuad = 0, PlainOutlineQuad = 1, FullQuad = 2 };
// Shadows of circular corners skip the superellipse distance.
enum ShadowVariant : std::uint8_t { PlainCornerShadow = 0, FullShadow = 2 };
inline constexpr std::uint8_t kFullVariant = 2;

QuadVariant variant_of(const rizu::Quad& q);

// Whether a batch tests the rounded content mask per pixel; the unmasked
// programs are only used when no primitive of the batch has a rounded mask.
enum MaskTest : std::uint8_t { Unmasked = 0, Masked = 1 };

// The shader treats a mask as rounded unless every radius is at most zero.
inline bool rounded(const rizu::ScaledMask& m)
{
    const auto& r = m.corner_radii;
    return !(r.top_left.value <= 0 && r.top_right.value <= 0 && r.bottom_right.value <= 0 &&
             r.bottom_left.value <= 0);
}

template <typename T>
MaskTest mask_test_of(std::span<const T> items, std::uint32_t start, std::uint32_t end)
{
    for (std::uint32_t i = start; i < end; ++i)
        if (rounded(items[i].content_mask))
            return Masked;
    return Unmasked;
}

struct Pipeline {
    const char* label = "";
    std::size_t stride = 0;
    // Records the buffer holds, or will hold when first made.
    std::size_t buffer_size = 0;
    Blend blend = Blend::Standard;
    bool clips = true;
    std::uint32_t buffer = 0;
    std::uint32_t buffer_texture = 0;
    // Linked on first use, by variant (QuadVariant or ShadowVariant) and mask test.
    std::array<std::array<Program, 2>, 3> programs{};
};

// The per-kind pipelines in creation order.
enum PipelineIndex : std::size_t {
    ShadowPipeline,
    QuadPipeline,
    GlassPipeline,
    PathRasterizationPipeline,
    PathSpritePipeline,
    UnderlinePipeline,
    MonochromePipeline,
    SubpixelPipeline,
    PolychromePipeline,
    PipelineCount,
};

// Linked programs kept between starts, for a driver that can hand them out.
struct ProgramStore {
    ProgramCache cache;
    // Vendor, renderer and version: a binary of another driver is not offered.
    std::string driver;
};

// What every program reads besides its records: the per-frame globals, the
// sampler and the (empty) vertex array the quads are drawn from.
struct GlGlobalElements {
    std::uint32_t globals_buffer = 0;
    std::uint32_t sampler = 0;
    std::uint32_t vertex_array = 0;

    xstd::Result<void> create();
    void destroy();
    // Binds them for a frame or a warm-up.
    void bind() const;
};

// `count` instances of the vertex shaders' six-vertex quads.
void draw_quads(std::size_t count);

struct GlRenderPipelines {
    std::array<Pipeline, PipelineCount> pipelines{};
    std::uint32_t blur_program = 0;
    std::int32_t blur_output_size = -1, blur_direction = -1, blur_sigma = -1;
    // Where linked programs are kept between starts; none compiles each time.
    std::optional<ProgramStore> program_store;
    // 1x1 targets, zeroed records and atlas-format textures that idle
    // warm-up draws with; made by the first warm-up, freed by the last.
    struct WarmScratch {
        std::uint32_t texture = 0, fbo = 0, msaa = 0, msaa_fbo = 0;
        std::uint32_t records = 0, records_texture = 0, red = 0;
    } scratch;

    Pipeline& operator[](PipelineIndex index) { return pipelines[index]; }

    // Descriptions only, at their initial capacities: no buffer, no program.
    void describe();
    // Deletes every program and buffer; the descriptions go too.
    void delete_all();
    // After a context loss: the names belong to the lost context. The
    // program store stays.
    void forget();

    // The program of a pipeline's variant, linked the first time it is asked for.
    xstd::Result<const Program*> program_for(PipelineIndex index, std::uint8_t variant = kFullVariant,
                                             MaskTest mask = Masked);
    xstd::Result<void> ensure_blur_program();
    // Programs neither a frame nor a warm-up has linked yet.
    std::size_t unlinked_programs() const;
    // The warmed programs not linked yet.
    std::size_t programs_to_warm() const;
    // Links one warmed program not linked yet and draws it once (see the
    // renderer's `warm_next_program`); false once every one is ready. The
    // frame's framebuffer is bound again after.
    xstd::Result<bool> warm_next(const GlGlobalElements& globals, std::uint32_t frame_fbo);
    // Links the first frame's programs, before the window shows, unless
    // `interrupt` asks to stop.
    xstd::Result<void> warm_first_frame(const GlGlobalElements& globals, std::uint32_t frame_fbo,
                                        const std::function<bool()>& interrupt);

    // Grows the kind's buffer to a power of two when needed, then writes the
    // records with orphaning, so that a draw still reading the old contents
    // never waits.
    xstd::Result<void> update_buffer(Pipeline& p, std::span<const std::byte> bytes);
    // Binds `program` with `p`'s records from `first` on, its clipping and
    // blending, over a `width` × `height` viewport.
    void set_state(const Pipeline& p, const Program& program, std::uint32_t first, std::uint32_t width,
                   std::uint32_t height) const;

};

template <typename T>
std::span<const std::byte> bytes_of(const std::vector<T>& list)
{
    return std::as_bytes(std::span(list));
}

} // namespace rizu_linux
