#pragma once

// The records one frame uploads into its kinds' buffers: every record of the
// scene for a frame drawn whole, or for a frame drawn in part only those
// that may draw in its damaged rectangles, once per rectangle. Quads go up
// grouped by the program that shades them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "renderer/gl_pipelines.hpp"
#include "renderer/scene_damage.hpp"
#include "rizu/scene.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

// The primitives the batches of a frame read, per kind: the scene's lists,
// or those picked for a frame drawn in part.
struct DrawnRecords {
    std::span<const rizu::Shadow> shadows;
    std::span<const rizu::Underline> underlines;
    std::span<const rizu::MonochromeSprite> monochrome;
    std::span<const rizu::SubpixelSprite> subpixel;
    std::span<const rizu::PolychromeSprite> polychrome;
};

// The kinds whose primitives a frame drawn in part picks; glass, paths and
// surfaces are few and drawn from the scene's lists.
constexpr bool picked_kind(rizu::PrimitiveKind kind)
{
    using K = rizu::PrimitiveKind;
    return kind == K::Shadow || kind == K::Quad || kind == K::Underline || kind == K::MonochromeSprite ||
           kind == K::SubpixelSprite || kind == K::PolychromeSprite;
}

// Of each picked kind, the primitives that may draw in each damaged
// rectangle, in order: one segment of `indices` (into the scene's list) per
// rectangle, in the order of the rectangles. The records uploaded are
// those of `indices`, so a record's place in the upload is its place there.
struct Picks {
    std::vector<std::uint32_t> indices;
    // Where each rectangle's segment starts, and past the last one its end.
    std::vector<std::uint32_t> segments;

    // Where the primitives [start, end) of the scene's list stand in the
    // upload, drawn in rectangle `rect`.
    std::pair<std::uint32_t, std::uint32_t> range(std::size_t rect, std::uint32_t start, std::uint32_t end) const
    {
        const auto first = indices.begin() + segments[rect];
        const auto last = indices.begin() + segments[rect + 1];
        const auto from = std::lower_bound(first, last, start);
        const auto to = std::lower_bound(from, last, end);
        return {static_cast<std::uint32_t>(from - indices.begin()), static_cast<std::uint32_t>(to - indices.begin())};
    }
};

// A run of quads of one draw order, grouped by variant: [bounds[v],
// bounds[v + 1]) holds variant v. Quads of one order never overlap, so the
// groups may be drawn in any order.
struct QuadRun {
    std::array<std::uint32_t, 4> bounds{};
};

// Reused from frame to frame.
struct FrameRecords {
    // A frame drawn in part: what each picked kind draws in each rectangle,
    // and those records.
    std::array<Picks, rizu::primitive_kind_count> picks;
    std::vector<rizu::Shadow> picked_shadows;
    std::vector<rizu::Quad> picked_quads;
    std::vector<rizu::Underline> picked_underlines;
    std::vector<rizu::MonochromeSprite> picked_monochrome;
    std::vector<rizu::SubpixelSprite> picked_subpixel;
    std::vector<rizu::PolychromeSprite> picked_polychrome;
    // The quads as uploaded, and their runs.
    std::vector<rizu::Quad> quad_upload;
    std::vector<QuadRun> quad_runs;
    std::vector<QuadVariant> quad_variants;

    const Picks& picks_of(rizu::PrimitiveKind kind) const { return picks[static_cast<std::size_t>(kind)]; }

    // Uploads every primitive of the scene, for a frame drawn whole.
    xstd::Result<DrawnRecords> upload(GlRenderPipelines& pipelines, const rizu::Scene& scene);
    // Uploads, for a frame drawn in part, only the primitives that may draw
    // in a damaged rectangle of `rects` (as `damage` knows them), once for
    // each rectangle they may draw in: a few glyphs of a large scene cost a
    // few records to write and to run through the rasteriser's vertex stage
    // and binning, not the scene's.
    xstd::Result<DrawnRecords> upload_picked(GlRenderPipelines& pipelines, const rizu::Scene& scene,
                                             const SceneDamage& damage, const std::vector<DamageRect>& rects);
    // Pixels covered by uploaded quads [start, end).
    float quads_area(std::uint32_t start, std::uint32_t end) const;

private:
    // Appends `quads` as uploaded: each run of one order grouped by variant.
    void partition_quads(std::span<const rizu::Quad> quads);
};

} // namespace rizu_linux
