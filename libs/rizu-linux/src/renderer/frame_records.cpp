/*
 * Turns a scene into the record buffers the pipelines draw from, and returns spans over the
 * records uploaded. A whole frame sends the scene's lists as they are; a partial one first gathers
 * indices per damaged rectangle and copies those records into member vectors. Either way the quads
 * pass through the partitioning step, which appends to the shared upload list and runs, so both
 * are cleared beforehand. The returned spans own nothing: they hold until the scene or the member
 * vectors change.
 */
#include "renderer/frame_records.hpp"

namespace rizu_linux {

namespace {

// Makes `out[k]` the record at `list[picks.indices[k]]`, so a place in the indices is also a place
// in the upload. An index found in two rectangles is copied twice. Indices are not checked against
// the list's size.
template <typename T>
void pick(const std::vector<T>& list, const Picks& picks, std::vector<T>& out)
{
    out.clear();
    out.reserve(picks.indices.size());
    for (std::uint32_t i : picks.indices)
        out.push_back(list[i]);
}

} // namespace

xstd::Result<DrawnRecords> FrameRecords::upload(GlRenderPipelines& pipelines, const rizu::Scene& scene)
{
    quad_upload.clear();
    quad_runs.clear();
    partition_quads(scene.quads());
    XSTD_CHECK(pipelines.update_buffer(pipelines[ShadowPipeline], bytes_of(scene.shadows())));
    // Quads go up from `quad_upload`, not from the scene, because the bounds in `quad_runs` count
    // places in the regrouped order.
    XSTD_CHECK(pipelines.update_buffer(pipelines[QuadPipeline], bytes_of(quad_upload)));
    XSTD_CHECK(pipelines.update_buffer(pipelines[GlassPipeline], bytes_of(scene.glasses())));
    XSTD_CHECK(pipelines.update_buffer(pipelines[UnderlinePipeline], bytes_of(scene.underlines())));
    XSTD_CHECK(pipelines.update_buffer(pipelines[MonochromePipeline], bytes_of(scene.monochrome_sprites())));
    XSTD_CHECK(pipelines.update_buffer(pipelines[SubpixelPipeline], bytes_of(scene.subpixel_sprites())));
    XSTD_CHECK(pipelines.update_buffer(pipelines[PolychromePipeline], bytes_of(scene.polychrome_sprites())));
    return DrawnRecords{scene.shadows(), scene.underlines(), scene.monochrome_sprites(), scene.subpixel_sprites(),
                        scene.polychrome_sprites()};
}

xstd::Result<DrawnRecords> FrameRecords::upload_picked(GlRenderPipelines& pipelines, const rizu::Scene& scene,
                                                       const SceneDamage& damage,
                                                       const std::vector<DamageRect>& rects)
{
    for (std::size_t k = 0; k < picks.size(); ++k) {
        Picks& p = picks[k];
        // Cleared before the kind is tested, so a kind that is not picked ends with no segments at
        // all; `Picks::range` must not be asked of it.
        p.indices.clear();
        p.segments.clear();
        const auto kind = static_cast<rizu::PrimitiveKind>(k);
        if (!picked_kind(kind))
            continue;
        for (const DamageRect& rect : rects) {
            // This rectangle's indices go after those of earlier rectangles; the filter below
            // starts at `from` and so leaves the earlier segments alone.
            const std::size_t from = p.indices.size();
            p.segments.push_back(static_cast<std::uint32_t>(from));
            damage.primitives_in(kind, rect, p.indices);
            // Those that reach into the rectangle yet leave it as it was
            // (a card's shadow under the card, a border's empty middle).
            const auto nothing = [&](std::uint32_t i) {
                return kind == rizu::PrimitiveKind::Quad     ? draws_nothing_in(scene.quads()[i], rect)
                       : kind == rizu::PrimitiveKind::Shadow ? draws_nothing_in(scene.shadows()[i], rect)
                                                             : false;
            };
            p.indices.erase(std::remove_if(p.indices.begin() + static_cast<std::ptrdiff_t>(from), p.indices.end(),
                                           nothing),
                            p.indices.end());
        }
        // The closing entry lets segment r be read as [segments[r], segments[r + 1]). Two
        // rectangles with 3 and 2 indices left give {0, 3, 5}.
        p.segments.push_back(static_cast<std::uint32_t>(p.indices.size()));
    }
    using K = rizu::PrimitiveKind;
    pick(scene.shadows(), picks_of(K::Shadow), picked_shadows);
    pick(scene.quads(), picks_of(K::Quad), picked_quads);
    pick(scene.underlines(), picks_of(K::Underline), picked_underlines);
    pick(scene.monochrome_sprites(), picks_of(K::MonochromeSprite), picked_monochrome);
    pick(scene.subpixel_sprites(), picks_of(K::SubpixelSprite), picked_subpixel);
    pick(scene.polychrome_sprites(), picks_of(K::PolychromeSprite), picked_polychrome);
    // Each rectangle's quads are grouped apart, so that no run of one
    // order spans two rectangles' segments.
    quad_upload.clear();
    quad_runs.clear();
    // `picked_quads` runs parallel to the quad indices, so their segment bounds cut it into
    // rectangles as well.
    const std::vector<std::uint32_t>& segments = picks_of(K::Quad).segments;
    const std::span<const rizu::Quad> quads(picked_quads);
    for (std::size_t r = 0; r + 1 < segments.size(); ++r)
        partition_quads(quads.subspan(segments[r], segments[r + 1] - segments[r]));
    XSTD_CHECK(pipelines.update_buffer(pipelines[ShadowPipeline], bytes_of(picked_shadows)));
    XSTD_CHECK(pipelines.update_buffer(pipelines[QuadPipeline], bytes_of(quad_upload)));
    XSTD_CHECK(pipelines.update_buffer(pipelines[GlassPipeline], bytes_of(scene.glasses())));
    XSTD_CHECK(pipelines.update_buffer(pipelines[UnderlinePipeline], bytes_of(picked_underlines)));
    XSTD_CHECK(pipelines.update_buffer(pipelines[MonochromePipeline], bytes_of(picked_monochrome)));
    XSTD_CHECK(pipelines.update_buffer(pipelines[SubpixelPipeline], bytes_of(picked_subpixel)));
    XSTD_CHECK(pipelines.update_buffer(pipelines[PolychromePipeline], bytes_of(picked_polychrome)));
    return DrawnRecords{picked_shadows, picked_underlines, picked_monochrome, picked_subpixel, picked_polychrome};
}

// Sums width times height over places in `quad_upload`, not in the scene's list. Nothing is
// clipped, and an overlap counts once for each quad.
float FrameRecords::quads_area(std::uint32_t start, std::uint32_t end) const
{
    float area = 0;
    for (std::uint32_t i = start; i < end; ++i)
        area += quad_upload[i].bounds.size.width.value * quad_upload[i].bounds.size.height.value;
    return area;
}

void FrameRecords::partition_quads(std::span<const rizu::Quad> quads)
{
    // The upload may already hold earlier rectangles' quads, so places within `quads` are shifted
    // by this to become places in the upload.
    const auto base = static_cast<std::uint32_t>(quad_upload.size());
    quad_variants.resize(quads.size());
    for (std::size_t k = 0; k < quads.size(); ++k)
        quad_variants[k] = variant_of(quads[k]);
    std::size_t i = 0;
    // A run is a stretch of neighbours with equal order; equal orders that are not adjacent would
    // form separate runs.
    while (i < quads.size()) {
        std::size_t j = i;
        while (j < quads.size() && quads[j].order == quads[i].order)
            ++j;
        QuadRun run;
        // One pass per variant keeps the quads of a variant in their given order. With base 0 and
        // three quads of variants 2, 0, 2, the bounds become {0, 1, 1, 3}: one quad of variant 0,
        // none of 1, two of 2.
        for (std::uint8_t v = 0; v < 3; ++v) {
            run.bounds[v] = static_cast<std::uint32_t>(quad_upload.size());
            for (std::size_t k = i; k < j; ++k)
                if (quad_variants[k] == v)
                    quad_upload.push_back(quads[k]);
        }
        // Equals the upload's size here, as long as each variant is 0, 1 or 2. A further variant
        // would need a wider loop and one more bound.
        run.bounds[3] = base + static_cast<std::uint32_t>(j);
        quad_runs.push_back(run);
        i = j;
    }
}

} // namespace rizu_linux
