#pragma once

// One headless renderer shared by the renderer tests (compiling the programs
// on llvmpipe is the slow part), and small builders of scene records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "rizu-linux/renderer/gl_renderer.hpp"
#include "rizu-linux/renderer/headless_surface.hpp"
#include "renderer/reference.hpp"
#include "rizu/scene.hpp"

namespace rizu_linux::testing {

inline std::unique_ptr<GlRenderer> headless_renderer()
{
    auto surface = HeadlessSurface::create();
    if (!surface)
        throw std::runtime_error(surface.error().to_string());
    auto r = GlRenderer::create(std::move(*surface));
    if (!r)
        throw std::runtime_error(r.error().to_string());
    return std::move(*r);
}

// Made current on every call: other tests bind contexts of their own.
inline GlRenderer& shared_renderer()
{
    static std::unique_ptr<GlRenderer> renderer = headless_renderer();
    EXPECT_TRUE(renderer->make_current());
    return *renderer;
}

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(y * width + x) * 4]; }
};

struct Rgba8 {
    float r, g, b, a;
};

inline Rgba8 pixel(const Image& image, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = image.at(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Draws a window's scene opaque at the given size on `renderer` and appends
// its pixels to `pixels` (the golden pictures stack several frames).
inline void append_opaque_frame(GlRenderer& renderer, const rizu::Scene& scene, std::uint32_t width,
                                std::uint32_t height, std::vector<std::uint8_t>& pixels)
{
    ASSERT_TRUE(renderer.make_current());
    ASSERT_TRUE(renderer.resize(width, height));
    renderer.set_background_appearance(rizu::WindowBackgroundAppearance::Opaque);
    auto drawn = renderer.draw(scene);
    ASSERT_TRUE(drawn) << drawn.error().to_string();
    auto read = renderer.read_pixels();
    pixels.insert(pixels.end(), read.begin(), read.end());
}

// Draws a finished scene into a target of the given size and reads it back.
inline Image render(rizu::Scene& scene, std::uint32_t width, std::uint32_t height,
                    rizu::WindowBackgroundAppearance appearance = rizu::WindowBackgroundAppearance::Transparent)
{
    GlRenderer& r = shared_renderer();
    scene.finish();
    EXPECT_TRUE(r.resize(width, height));
    r.set_background_appearance(appearance);
    r.mark_drawable();
    auto drawn = r.draw(scene);
    EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().to_string());
    return {r.width(), r.height(), r.read_pixels()};
}

inline rizu::ScaledBounds bounds(float x, float y, float w, float h)
{
    return {{rizu::ScaledPixels(x), rizu::ScaledPixels(y)}, {rizu::ScaledPixels(w), rizu::ScaledPixels(h)}};
}

inline rizu::ScaledCorners corners(float r)
{
    return {rizu::ScaledPixels(r), rizu::ScaledPixels(r), rizu::ScaledPixels(r), rizu::ScaledPixels(r)};
}

inline rizu::ScaledEdges edges(float w)
{
    return {rizu::ScaledPixels(w), rizu::ScaledPixels(w), rizu::ScaledPixels(w), rizu::ScaledPixels(w)};
}

inline rizu::ScaledMask full_mask(float w = 10000, float h = 10000)
{
    return rizu::ScaledMask::covering(bounds(0, 0, w, h));
}

// A vertex of a filled path (inside its curve).
inline rizu::PathVertex<rizu::ScaledPixels> path_vertex(float x, float y)
{
    rizu::PathVertex<rizu::ScaledPixels> p;
    p.xy_position = {rizu::ScaledPixels(x), rizu::ScaledPixels(y)};
    p.st_position = {0, 1};
    return p;
}

inline rizu::Quad quad(rizu::ScaledBounds b, rizu::Hsla color)
{
    rizu::Quad q;
    q.bounds = b;
    q.content_mask = full_mask();
    q.fill = rizu::Fill::solid(color);
    return q;
}

// Every pixel against `expected(x + 0.5, y + 0.5)` given as straight colour,
// drawn over transparent black (so read back premultiplied); 2/255 apart at most.
template <typename F>
void expect_matches(const Image& image, F expected, float tolerance = 2.5f / 255)
{
    int failures = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            reference::Color e = expected(x + 0.5f, y + 0.5f);
            Rgba8 got = pixel(image, x, y);
            // A UNORM target clamps what the shader writes.
            e.a = std::clamp(e.a, 0.0f, 1.0f);
            float want[4] = {e.r * e.a, e.g * e.a, e.b * e.a, e.a};
            float have[4] = {got.r, got.g, got.b, got.a};
            for (int c = 0; c < 4; ++c) {
                if (std::abs(want[c] - have[c]) > tolerance && failures++ < 8)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": want " << want[c]
                                  << " have " << have[c];
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace rizu_linux::testing
