// Frame time of the GL renderer on the machine's GL (llvmpipe headless): a
// window of 1280 × 800 with 10,000 quads, 20,000 glyph sprites and 100
// blurred shadows. One repetition is one frame, drawn and finished.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "rizu-linux/renderer/gl_renderer.hpp"
#include "rizu-linux/renderer/headless_surface.hpp"
#include "renderer/scene_damage.hpp"

namespace {

using namespace rizu_linux;

rizu::ScaledBounds rect(float x, float y, float w, float h)
{
    return {{rizu::ScaledPixels(x), rizu::ScaledPixels(y)}, {rizu::ScaledPixels(w), rizu::ScaledPixels(h)}};
}

enum Kinds { Shadows = 1, Quads = 2, Sprites = 4, All = 7 };

// 64 glyph tiles of 7 × 10 grey pixels in the renderer's atlas.
std::vector<rizu::AtlasTile> grey_glyphs(GlRenderer& renderer)
{
    std::vector<rizu::AtlasTile> glyphs;
    for (std::uint32_t g = 0; g < 64; ++g) {
        rizu::RenderGlyphParams key;
        key.glyph_id = g;
        auto tile = renderer.sprite_atlas()->get_or_insert_with(key, [] {
            return xstd::Result<std::optional<AtlasPixels>>(
                AtlasPixels{{rizu::DevicePixels(7), rizu::DevicePixels(10)}, std::vector<std::uint8_t>(70, 180)});
        });
        glyphs.push_back(**tile);
    }
    return glyphs;
}

struct Fixture {
    std::unique_ptr<GlRenderer> renderer;
    rizu::Scene scene;

    explicit Fixture(int kinds)
    {
        auto surface = HeadlessSurface::create();
        auto r = GlRenderer::create(std::move(*surface));
        renderer = std::move(*r);
        (void)renderer->resize(1280, 800);
        const auto mask = rizu::ScaledMask::covering(rect(0, 0, 1280, 800));

        for (int i = 0; i < ((kinds & Shadows) ? 100 : 0); ++i) {
            rizu::Shadow s;
            s.element_bounds = rect(20 + (i % 10) * 124.0f, 20 + (i / 10) * 76.0f, 100, 56);
            s.bounds = rect(22 + (i % 10) * 124.0f, 24 + (i / 10) * 76.0f, 100, 56);
            s.element_corner_radii = s.corner_radii = {rizu::ScaledPixels(6), rizu::ScaledPixels(6),
                                                       rizu::ScaledPixels(6), rizu::ScaledPixels(6)};
            s.blur_radius = 6;
            s.content_mask = mask;
            s.color = rizu::hsla(0, 0, 0, 0.3f);
            scene.insert_primitive(s);
        }
        for (int i = 0; i < ((kinds & Quads) ? 10000 : 0); ++i) {
            rizu::Quad q;
            q.bounds = rect((i % 100) * 12.8f, (i / 100) * 8.0f, 12, 7);
            q.content_mask = mask;
            q.fill = rizu::Fill::solid(rizu::hsla((i % 360) / 360.0f, 0.5f, 0.6f, 1));
            if (i % 4 == 0)
                q.corner_radii = {rizu::ScaledPixels(3), rizu::ScaledPixels(3), rizu::ScaledPixels(3),
                                  rizu::ScaledPixels(3)};
            scene.insert_primitive(q);
        }
        const std::vector<rizu::AtlasTile> glyphs = grey_glyphs(*renderer);
        for (int i = 0; i < ((kinds & Sprites) ? 20000 : 0); ++i) {
            rizu::MonochromeSprite s;
            s.bounds = rect((i % 160) * 8.0f, (i / 160) * 6.4f, 7, 10);
            s.content_mask = mask;
            s.color = rizu::hsla(0, 0, 0.1f, 1);
            s.tile = glyphs[static_cast<std::size_t>(i) % glyphs.size()];
            scene.insert_primitive(s);
        }
        scene.finish();
    }
};

// One iteration's time: `draw` and the GL work it queued.
template <typename Draw>
void timed(benchmark::State& state, Draw draw)
{
    auto start = std::chrono::steady_clock::now();
    auto drawn = draw();
    glFinish();
    auto end = std::chrono::steady_clock::now();
    if (!drawn)
        state.SkipWithError(drawn.error().to_string().c_str());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
}

// Creating the renderer and drawing the whole scene once, programs compiled
// included (Mesa's shader disk cache off, so every round compiles).
void BM_CreateAndFirstFrame(benchmark::State& state)
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    for (auto _ : state) {
        // Destroyed after the timed part, which ends with the frame finished.
        std::unique_ptr<Fixture> fixture;
        timed(state, [&] {
            fixture = std::make_unique<Fixture>(All);
            return fixture->renderer->draw(fixture->scene);
        });
    }
}
// First, so that no earlier context has read the cache setting.
BENCHMARK(BM_CreateAndFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The stall of a program's first use after start: a frame of one quad, then
// the same frame with a blurred shadow added, whose program that frame links.
// The time is that frame's; `again` is the same frame drawn once more.
// Arg 1: every program warmed in idle moments before the first shadow.
void BM_FirstShadowAfterStart(benchmark::State& state)
{
    const bool warmed = state.range(0) != 0;
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    const auto mask = rizu::ScaledMask::covering(rect(0, 0, 1280, 800));
    rizu::Quad q;
    q.bounds = rect(100, 100, 300, 200);
    q.content_mask = mask;
    q.fill = rizu::Fill::solid(rizu::hsla(0.6f, 0.5f, 0.6f, 1));
    rizu::Shadow s;
    s.element_bounds = s.bounds = rect(100, 100, 300, 200);
    s.blur_radius = 8;
    s.content_mask = mask;
    s.color = rizu::hsla(0, 0, 0, 0.3f);
    rizu::Scene plain, shadowed;
    plain.insert_primitive(q);
    shadowed.insert_primitive(s);
    shadowed.insert_primitive(q);
    plain.finish();
    shadowed.finish();
    double again = 0;
    double longest_step = 0;
    for (auto _ : state) {
        Fixture fixture(0);
        (void)fixture.renderer->draw(plain);
        glFinish();
        // The longest idle moment one warm-up step takes.
        for (bool more = warmed; more;) {
            auto start = std::chrono::steady_clock::now();
            more = fixture.renderer->warm_next_program().value_or(false);
            glFinish();
            longest_step = std::max(longest_step, std::chrono::duration<double, std::milli>(
                                                      std::chrono::steady_clock::now() - start)
                                                      .count());
        }
        timed(state, [&] { return fixture.renderer->draw(shadowed); });
        auto start = std::chrono::steady_clock::now();
        (void)fixture.renderer->draw(shadowed);
        glFinish();
        again += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["again_ms"] = benchmark::Counter(again, benchmark::Counter::kAvgIterations);
    if (warmed)
        state.counters["longest_warm_step_ms"] = longest_step;
}
BENCHMARK(BM_FirstShadowAfterStart)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_Frame1280x800(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[static_cast<int>(state.range(0))];
    if (!slot)
        slot = std::make_unique<Fixture>(static_cast<int>(state.range(0)));
    Fixture& fixture = *slot;
    (void)fixture.renderer->make_current();
    for (auto _ : state)
        timed(state, [&] { return fixture.renderer->draw(fixture.scene); });
    state.counters["batches"] = static_cast<double>(fixture.scene.batches().size());
}
// An empty frame, the whole scene, then each kind alone: 0, 7, 1 (shadows), 2 (quads), 4 (sprites).
BENCHMARK(BM_Frame1280x800)->Arg(0)->Arg(All)->Arg(Shadows)->Arg(Quads)->Arg(Sprites)->UseManualTime()->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The damage of a frame where three columns of text (about 4,500 glyphs)
// scrolled up by a line's part: every glyph moved, none touches another.
void BM_DamageOfScrolledColumns(benchmark::State& state)
{
    const auto mask = rizu::ScaledMask::covering(rect(0, 0, 1280, 800));
    auto columns = [&](float scrolled) {
        rizu::Scene scene;
        for (int column = 0; column < 3; ++column)
            for (int line = 0; line < 30; ++line)
                for (int glyph = 0; glyph < 50; ++glyph) {
                    rizu::MonochromeSprite s;
                    s.bounds = rect(300 + column * 320.0f + glyph * 6.0f + (glyph / 6) * 4.0f,
                                    50 + line * 24.0f - scrolled, 5, 14);
                    s.content_mask = mask;
                    s.color = rizu::hsla(0, 0, 0.1f, 1);
                    scene.insert_primitive(s);
                }
        scene.finish();
        return scene;
    };
    const rizu::Scene before = columns(0), after = columns(7);
    SceneDamage damage;
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(damage.update(flip ? before : after, 1280, 800));
        flip = !flip;
    }
}
BENCHMARK(BM_DamageOfScrolledColumns)->Unit(benchmark::kMicrosecond);
// Three replies streaming side by side, each column of glyphs under a
// glass bar at its bottom with a scrollbar beside it: the frames alternate
// between two scenes, so that each frame redraws what changed. Arg 0: each
// column's last line gains glyphs and its thumb moves (the thumb within the
// bar's reach); 1: every line moves up as a reply scrolls.
struct StreamingColumns {
    std::unique_ptr<GlRenderer> renderer;
    rizu::Scene scenes[2];

    explicit StreamingColumns(int scroll)
    {
        auto surface = HeadlessSurface::create();
        auto r = GlRenderer::create(std::move(*surface));
        renderer = std::move(*r);
        (void)renderer->resize(1280, 800);
        const auto mask = rizu::ScaledMask::covering(rect(0, 0, 1280, 800));
        const std::vector<rizu::AtlasTile> glyphs = grey_glyphs(*renderer);
        for (int frame = 0; frame < 2; ++frame) {
            rizu::Scene& scene = scenes[frame];
            rizu::Quad page;
            page.bounds = rect(0, 0, 1280, 800);
            page.content_mask = mask;
            page.fill = rizu::Fill::solid(rizu::hsla(0, 0, 1, 1));
            scene.insert_primitive(page);
            const float shift = scroll && frame == 1 ? -22.0f : 0.0f;
            for (int c = 0; c < 3; ++c) {
                const float x = 330 + c * 317.0f;
                const auto column = rizu::ScaledMask::covering(rect(x, 48, 300, 590));
                for (int line = 0; line < 27; ++line)
                    for (int i = 0; i < 36; ++i) {
                        // The last line is shorter in the first frame.
                        if (line == 26 && i >= 20 + 6 * frame * (1 - scroll))
                            break;
                        rizu::MonochromeSprite s;
                        s.bounds = rect(x + 8 + i * 8.0f, 56 + line * 22.0f + shift, 7, 10);
                        s.content_mask = column;
                        s.color = rizu::hsla(0, 0, 0.1f, 1);
                        s.tile = glyphs[static_cast<std::size_t>(line * 7 + i) % glyphs.size()];
                        scene.insert_primitive(s);
                    }
                rizu::Quad thumb;
                thumb.bounds = rect(x + 290, 500 + 3.0f * frame, 6, 130);
                thumb.content_mask = mask;
                thumb.fill = rizu::Fill::solid(rizu::hsla(0, 0, 0.8f, 1));
                scene.insert_primitive(thumb);
                rizu::Glass glass;
                glass.bounds = rect(x + 110, 590, 170, 40);
                glass.corner_radii = {rizu::ScaledPixels(20), rizu::ScaledPixels(20), rizu::ScaledPixels(20),
                                      rizu::ScaledPixels(20)};
                glass.content_mask = mask;
                glass.clip_bounds = mask.bounds;
                glass.saturation = 1.2f;
                glass.brightness = 1;
                glass.tint_color = rizu::hsla(0, 0, 1, 1);
                glass.tint_opacity = 0.08f;
                glass.chromatic_aberration = 0.01f;
                glass.thickness_px = 8;
                glass.refractive_index = 1.2f;
                glass.light_intensity = 0.7f;
                glass.outline_intensity = 1.3f;
                glass.ambient_strength = 0.08f;
                glass.background_zoom = 1;
                scene.insert_primitive(glass);
            }
            scene.finish();
        }
    }
};

void BM_StreamingColumns(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<StreamingColumns>> fixtures;
    auto& slot = fixtures[static_cast<int>(state.range(0))];
    if (!slot)
        slot = std::make_unique<StreamingColumns>(static_cast<int>(state.range(0)));
    StreamingColumns& fixture = *slot;
    (void)fixture.renderer->make_current();
    (void)fixture.renderer->draw(fixture.scenes[0]);
    int frame = 1;
    double damaged = 0, frames = 0;
    for (auto _ : state) {
        timed(state, [&] { return fixture.renderer->draw(fixture.scenes[frame]); });
        damaged += static_cast<double>(fixture.renderer->last_damaged_pixels()) / (1280.0 * 800.0);
        frames += 1;
        frame = 1 - frame;
    }
    state.counters["damaged"] = damaged / std::max(frames, 1.0);
}
BENCHMARK(BM_StreamingColumns)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(60)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// A key typed into the composer under a chat-sized screen (1280 × 800): a
// sidebar of 40 rows, a thread of 24 messages (bubbles, about 3,600 glyphs
// of one size, drawn in one batch, as a thread's text is) and a composer of
// a rounded box holding a line of text. The frames alternate between the
// line with and without its last glyph, so that each draws a rectangle of a
// glyph or so; `damage` counts the share of the frame drawn.
struct KeyInComposer {
    std::unique_ptr<GlRenderer> renderer;
    rizu::Scene scenes[2];

    KeyInComposer()
    {
        auto surface = HeadlessSurface::create();
        auto r = GlRenderer::create(std::move(*surface));
        renderer = std::move(*r);
        (void)renderer->resize(1280, 800);
        const std::vector<rizu::AtlasTile> glyphs = grey_glyphs(*renderer);
        for (int frame = 0; frame < 2; ++frame)
            scenes[frame] = scene(glyphs, 40 + frame);
    }

    static rizu::Scene scene(const std::vector<rizu::AtlasTile>& glyphs, int typed)
    {
        rizu::Scene scene;
        const auto window = rizu::ScaledMask::covering(rect(0, 0, 1280, 800));
        auto box = [&](rizu::ScaledBounds b, rizu::Hsla color, float radius, const rizu::ScaledMask& mask) {
            rizu::Quad q;
            q.bounds = b;
            q.content_mask = mask;
            q.fill = rizu::Fill::solid(color);
            q.corner_radii = {rizu::ScaledPixels(radius), rizu::ScaledPixels(radius), rizu::ScaledPixels(radius),
                              rizu::ScaledPixels(radius)};
            scene.insert_primitive(q);
        };
        auto text = [&](float x, float y, int count, int seed, const rizu::ScaledMask& mask) {
            for (int i = 0; i < count; ++i) {
                rizu::MonochromeSprite s;
                s.bounds = rect(x + i * 8.0f, y, 7, 10);
                s.content_mask = mask;
                s.color = rizu::hsla(0, 0, 0.1f, 1);
                s.tile = glyphs[static_cast<std::size_t>(seed * 7 + i * 13) % glyphs.size()];
                scene.insert_primitive(s);
            }
        };
        box(rect(0, 0, 1280, 800), rizu::hsla(0, 0, 1, 1), 0, window);
        box(rect(0, 0, 260, 800), rizu::hsla(0.6f, 0.1f, 0.95f, 1), 0, window);
        const auto sidebar = rizu::ScaledMask::covering(rect(0, 40, 260, 760));
        for (int row = 0; row < 40; ++row) {
            box(rect(8, 44 + row * 19.0f, 244, 17), rizu::hsla(0.6f, 0.1f, row == 3 ? 0.85f : 0.95f, 1), 4, sidebar);
            text(16, 48 + row * 19.0f, 26, row, sidebar);
        }
        const auto thread = rizu::ScaledMask::covering(rect(260, 0, 1020, 660));
        for (int message = 0; message < 24; ++message) {
            const float y = 8 + message * 27.0f;
            box(rect(300, y, 900, 25), rizu::hsla(0.6f, 0.2f, message % 2 ? 0.97f : 0.93f, 1), 8, thread);
            text(312, y + 7, 110 + (message * 37) % 30, 100 + message, thread);
        }
        box(rect(300, 680, 900, 90), rizu::hsla(0, 0, 0.98f, 1), 12, window);
        rizu::ScaledMask composer = rizu::ScaledMask::covering(rect(300, 680, 900, 90));
        composer.corner_radii = {rizu::ScaledPixels(12), rizu::ScaledPixels(12), rizu::ScaledPixels(12),
                                 rizu::ScaledPixels(12)};
        text(316, 700, typed, 7, composer);
        scene.finish();
        return scene;
    }
};

void BM_KeyInComposer(benchmark::State& state)
{
    static std::unique_ptr<KeyInComposer> fixture;
    if (!fixture)
        fixture = std::make_unique<KeyInComposer>();
    (void)fixture->renderer->make_current();
    (void)fixture->renderer->draw(fixture->scenes[0]);
    int frame = 1;
    double damaged = 0, frames = 0;
    for (auto _ : state) {
        timed(state, [&] { return fixture->renderer->draw(fixture->scenes[frame]); });
        damaged += static_cast<double>(fixture->renderer->last_damaged_pixels()) / (1280.0 * 800.0);
        frames += 1;
        frame = 1 - frame;
    }
    state.counters["damaged"] = damaged / std::max(frames, 1.0);
}
BENCHMARK(BM_KeyInComposer)->UseManualTime()->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The damage alone of the keystroke frames above.
void BM_DamageOfAKeystroke(benchmark::State& state)
{
    std::vector<rizu::AtlasTile> glyphs;
    for (std::uint32_t g = 0; g < 64; ++g) {
        rizu::AtlasTile tile;
        tile.tile_id = g;
        tile.bounds = {{rizu::DevicePixels(7 * g), rizu::DevicePixels(0)},
                       {rizu::DevicePixels(7), rizu::DevicePixels(10)}};
        glyphs.push_back(tile);
    }
    const rizu::Scene scenes[2] = {KeyInComposer::scene(glyphs, 40), KeyInComposer::scene(glyphs, 41)};
    SceneDamage damage;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(damage.update(scenes[frame], 1280, 800));
        frame = 1 - frame;
    }
}
BENCHMARK(BM_DamageOfAKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
