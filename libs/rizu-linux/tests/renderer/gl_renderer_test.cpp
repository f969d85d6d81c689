/*
 * Exercises the renderer's behaviour around a frame: how its buffers grow, in which order batches
 * are drawn, when a frame is shown, and how drawing resumes after the context is lost. Tests that
 * depend on state from one draw to the next create their own renderer, so the order of resize,
 * draw and loss inside them matters. Two small surfaces wrap a headless one and are handed to
 * GlRenderer::create, one to make context rebuilds fail and one to count presents. The last tests
 * check path clipping arithmetic and compare underlines with a formula worked out on the CPU.
 */
#include "renderer/gpu_records.hpp"
#include "renderer/render_fixture.hpp"
#include "xlog/capture.hpp"

namespace rizu_linux::testing {
namespace {

// An opaque black 2 by 2 shadow at the given x, with the same rectangle for the element and the
// shadow itself. Tests that need the two to differ overwrite them.
rizu::Shadow plain_shadow(float x)
{
    rizu::Shadow s;
    s.element_bounds = bounds(x, 0, 2, 2);
    s.bounds = bounds(x, 0, 2, 2);
    s.content_mask = full_mask();
    s.color = rizu::hsla(0, 0, 0, 1);
    return s;
}

TEST(GlRenderer, BuffersGrowToPowersOfTwoAndLogIt)
{
    auto renderer = headless_renderer();
    // These are the starting capacities, read before any draw. The shadow buffer's 4 is small
    // enough for a handful of shadows to force it to grow.
    EXPECT_EQ(renderer->buffer_capacity("shadow_pipeline"), 4u);
    EXPECT_EQ(renderer->buffer_capacity("quad_pipeline"), 64u);
    EXPECT_EQ(renderer->buffer_capacity("monochrome_sprite_pipeline"), 512u);
    // Large enough for every shadow to show: a scene is uploaded only when
    // something visible changed. Each frame is drawn whole (a frame drawn in
    // part uploads only what it draws).
    xlog::LogCapture capture;
    std::uint32_t size = 64;
    // Five shadows exceed 4 and give 8, nine exceed 8 and give 16, and three fit, so the third
    // frame must leave the capacity at 16. The rightmost shadow starts at x = 24, well inside the
    // 64 pixel target.
    for (std::size_t count : {5u, 9u, 3u}) {
        ASSERT_TRUE(renderer->resize(size, size));
        // Flipping the lowest bit gives 64, 65, 64, so every frame has another size than the one
        // before.
        size ^= 1;
        rizu::Scene scene;
        for (std::size_t i = 0; i < count; ++i)
            scene.insert_primitive(plain_shadow(static_cast<float>(i) * 3));
        scene.finish();
        ASSERT_TRUE(renderer->draw(scene));
    }
    // Never shrinks.
    EXPECT_EQ(renderer->buffer_capacity("shadow_pipeline"), 16u);
    // The capture began after the renderer was made, so it holds what the three draws logged: one
    // line for each growth and none for the third frame.
    auto lines = capture.records(xlog::Level::Debug, "rizu_linux::renderer");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Updating shadow_pipeline buffer size from 4 to 8");
    EXPECT_EQ(lines[1].message, "Updating shadow_pipeline buffer size from 8 to 16");
    // A count that already is a power of two stays as it is, while 513 is just past 512 and goes
    // to the next one.
    EXPECT_EQ(grown_capacity(1), 1u);
    EXPECT_EQ(grown_capacity(513), 1024u);
}

TEST(GlRenderer, AtEqualOrdersShadowsDrawBeforeQuadsAndSurfacesAreSkipped)
{
    rizu::Scene scene;
    // One layer gives both one order; the quad must end up on top.
    scene.push_layer(bounds(0, 0, 4, 4));
    // The quad goes in before the shadow, the reverse of the expected drawing order, so insertion
    // order alone cannot make this test pass.
    scene.insert_primitive(quad(bounds(0, 0, 4, 4), rizu::hsla(0, 1, 0.5f, 1)));
    rizu::Shadow s = plain_shadow(0);
    s.element_bounds = bounds(1, 1, 2, 2);
    s.bounds = bounds(0, 0, 4, 4);
    scene.insert_primitive(s);
    scene.insert_primitive(rizu::Surface{bounds(0, 0, 4, 4), 0, full_mask()});
    scene.pop_layer();
    scene.finish();
    auto batches = scene.batches();
    // The surface still gets a batch of its own. It is the renderer that passes over it, which is
    // why the pixel below stays red.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].kind, rizu::PrimitiveKind::Shadow);
    Image image = render(scene, 4, 4);
    Rgba8 c = pixel(image, 2, 2);
    EXPECT_NEAR(c.r, 1, 1e-3);
    EXPECT_NEAR(c.g, 0, 1e-3);
}

TEST(GlRenderer, SizesAreClampedToOnePixel)
{
    GlRenderer& r = shared_renderer();
    ASSERT_TRUE(r.resize(0, 0));
    EXPECT_EQ(r.width(), 1u);
    EXPECT_EQ(r.height(), 1u);
    rizu::Scene scene;
    scene.finish();
    EXPECT_TRUE(r.draw(scene));
    // One pixel of four bytes, so even an empty scene at a requested size of zero has something to
    // read back.
    EXPECT_EQ(r.read_pixels().size(), 4u);
}

TEST(GlRenderer, AfterContextLossDrawsWaitForTheNextFrameRequest)
{
    auto renderer = headless_renderer();
    ASSERT_TRUE(renderer->resize(4, 4));
    // The atlas is fetched once and asked again after the loss, which shows that the loss empties
    // this same atlas.
    auto atlas = renderer->sprite_atlas();
    rizu::RenderGlyphParams key;
    key.glyph_id = 5;
    // Puts a 2 by 2 glyph of one byte per pixel into the monochrome atlas, so that there is a
    // texture slot for the loss to drop.
    ASSERT_TRUE(atlas->get_or_insert_with(key, [] {
        return xstd::Result<std::optional<AtlasPixels>>(
            AtlasPixels{{rizu::DevicePixels(2), rizu::DevicePixels(2)}, std::vector<std::uint8_t>(4, 255)});
    }));
    EXPECT_FALSE(renderer->context_lost());

    ASSERT_TRUE(renderer->handle_device_lost());
    EXPECT_EQ(atlas->texture_slot_count(AtlasTextureKind::Monochrome), 0u);
    // The size outlives the rebuild, so the caller need not resize again before drawing.
    EXPECT_EQ(renderer->width(), 4u);

    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 4, 4), rizu::hsla(0, 1, 0.5f, 1)));
    scene.finish();
    // With a transparent background an undrawn target reads 0 and the red quad reads 255 in the
    // first byte. A white background would give 255 there as well and hide the difference.
    renderer->set_background_appearance(rizu::WindowBackgroundAppearance::Transparent);
    // A draw that is skipped still reports success, so the result alone does not tell whether
    // anything was drawn. Only the pixels do.
    ASSERT_TRUE(renderer->draw(scene));
    EXPECT_EQ(renderer->read_pixels()[0], 0) << "skipped until a frame request";
    renderer->mark_drawable();
    ASSERT_TRUE(renderer->draw(scene));
    EXPECT_EQ(renderer->read_pixels()[0], 255);
}

// A headless surface whose first `failures` context rebuilds fail.
class FlakySurface final : public RenderSurface {
public:
    explicit FlakySurface(int failures) : m_inner(std::move(*HeadlessSurface::create())), m_failures(failures) {}
    xstd::Result<void> make_current() override { return m_inner->make_current(); }
    xstd::Result<void> present(std::uint32_t f, std::uint32_t w, std::uint32_t h) override
    {
        return m_inner->present(f, w, h);
    }
    xstd::Result<void> recreate_context() override
    {
        // The count is tested before it is lowered: with 2 failures the calls see 2, 1 and 0, so
        // the third one reaches the real surface. Later calls see negative numbers and go through
        // too.
        if (m_failures-- > 0)
            return xstd::err("no GPU");
        return m_inner->recreate_context();
    }

private:
    std::unique_ptr<HeadlessSurface> m_inner;
    int m_failures;
};

// A headless surface that counts what it was asked to show.
class CountingSurface final : public RenderSurface {
public:
    // The counts live outside the surface because the renderer takes ownership of it, and the test
    // must still read them afterwards.
    struct Counts {
        int whole = 0;
        int rects = 0;
    };
    explicit CountingSurface(Counts& counts) : m_inner(std::move(*HeadlessSurface::create())), m_counts(counts) {}
    xstd::Result<void> make_current() override { return m_inner->make_current(); }
    xstd::Result<void> present(std::uint32_t f, std::uint32_t w, std::uint32_t h) override
    {
        ++m_counts.whole;
        return m_inner->present(f, w, h);
    }
    xstd::Result<void> present_rects(std::uint32_t, std::uint32_t, std::uint32_t,
                                     const std::vector<PresentRect>&) override
    {
        // Partial presents are counted and reported as done without reaching the headless surface.
        ++m_counts.rects;
        return {};
    }

private:
    std::unique_ptr<HeadlessSurface> m_inner;
    // A reference, so the Counts object has to outlive the surface and the renderer that owns it.
    Counts& m_counts;
};

// Showing a frame costs a copy to the window: a frame whose scene did not
// change is not shown again, unless the window lost what it showed.
TEST(GlRenderer, AnUnchangedFrameIsNotShownAgainUnlessTheWindowLostIt)
{
    // Declared before the renderer and therefore destroyed after it, as the surface keeps a
    // reference to it.
    CountingSurface::Counts counts;
    auto created = GlRenderer::create(std::make_unique<CountingSurface>(counts));
    ASSERT_TRUE(created);
    GlRenderer& renderer = **created;
    ASSERT_TRUE(renderer.resize(64, 64));
    // A white 64 by 64 background with a 4 by 4 red marker. Moving the marker from 4 to 20 changes
    // a small part of the window, which is what makes a present by rectangles possible.
    auto scene_with_marker_at = [](float x) {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 64, 64), rizu::hsla(0, 0, 1, 1)));
        scene.insert_primitive(quad(bounds(x, 4, 4, 4), rizu::hsla(0, 1, 0.5f, 1)));
        scene.finish();
        return scene;
    };
    ASSERT_TRUE(renderer.draw(scene_with_marker_at(4)));
    EXPECT_EQ(counts.whole, 1) << "the first frame is shown whole";
    ASSERT_TRUE(renderer.draw(scene_with_marker_at(4)));
    EXPECT_EQ(counts.whole, 1) << "unchanged";
    EXPECT_EQ(counts.rects, 0) << "unchanged";
    ASSERT_TRUE(renderer.draw(scene_with_marker_at(20)));
    EXPECT_EQ(counts.rects, 1) << "shown where it changed";
    // Asks for the next frame to be shown whole even though its scene equals the last one. Without
    // this call the draw below would show nothing.
    renderer.present_whole_next();
    ASSERT_TRUE(renderer.draw(scene_with_marker_at(20)));
    EXPECT_EQ(counts.whole, 2) << "an exposed window shows the unchanged frame whole";
    // Every draw call counts as a frame here, including the second one, which was not shown.
    EXPECT_EQ(renderer.frames_drawn(), 4u);
}

TEST(GlRenderer, ContextRecoveryRetriesAfterFailures)
{
    auto renderer = GlRenderer::create(std::make_unique<FlakySurface>(2));
    ASSERT_TRUE(renderer);
    xlog::LogCapture capture;
    // One call covers the two failed rebuilds and the third that works, and each failure leaves
    // one error line in the log.
    EXPECT_TRUE((*renderer)->handle_device_lost());
    EXPECT_EQ(capture.records(xlog::Level::Error, "rizu_linux::renderer").size(), 2u);
}

TEST(GlRendererDeathTest, RecoveryThatKeepsFailingAborts)
{
    // The threadsafe style runs the test again in a fresh process instead of carrying on from a
    // fork, which matters when the process may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto renderer = GlRenderer::create(std::make_unique<FlakySurface>(5));
            (void)(*renderer)->handle_device_lost();
        },
        "Device lost: .*no GPU");
}

TEST(GlRenderer, PathBoundsAreCutToTheirMaskAndUnited)
{
    rizu::ScenePath<rizu::ScaledPixels> path;
    path.bounds = bounds(0, 0, 10, 10);
    // The mask spans x 5 to 25 and y -5 to 3, so a path of 0 to 10 both ways keeps x 5 to 10 and y
    // 0 to 3.
    path.content_mask = rizu::ScaledMask::covering(bounds(5, -5, 20, 8));
    EXPECT_EQ(clipped_path_bounds(path), bounds(5, 0, 5, 3));
    // Nothing is shared here. The origin is still the larger of the two, 20, and the size stops at
    // 0 instead of becoming 10 - 20 = -10.
    path.content_mask = rizu::ScaledMask::covering(bounds(20, 20, 5, 5));
    EXPECT_EQ(clipped_path_bounds(path), bounds(20, 20, 0, 0));
    // The second box ends at (7, 5), so the union runs from (0, 0) to that corner.
    EXPECT_EQ(union_bounds(bounds(0, 0, 2, 2), bounds(5, 1, 2, 4)), bounds(0, 0, 7, 5));
}

TEST(GlRenderer, WavyUnderlinesFollowTheirSineAndStraightOnesFill)
{
    rizu::Scene scene;
    rizu::Underline straight;
    straight.bounds = bounds(0, 0, 20, 2);
    straight.content_mask = full_mask();
    straight.color = rizu::hsla(0, 0, 0, 1);
    straight.thickness = 2;
    scene.insert_primitive(straight);
    // Copying the straight line keeps its colour and mask. It sits at y 4 to 10, leaving a clear
    // gap from y 2 to 4 between the two.
    rizu::Underline wavy = straight;
    wavy.bounds = bounds(0, 4, 20, 6);
    wavy.thickness = 1;
    wavy.wavy = 1;
    scene.insert_primitive(wavy);
    Image image = render(scene, 20, 10);
    expect_matches(image, [&](float x, float y) {
        if (y < 2)
            return reference::Color{0, 0, 0, 1};
        if (y < 4)
            return reference::Color{};
        // The wave is worked out in units of the line's height: x and y are divided by 6, and y is
        // measured from the middle of the box. With h = 6 and t = 1 the crest is 0.8 px high and a
        // full wave is 36 px long, so the 20 px shown hold a little over half of one.
        float h = 6, t = 1;
        float u = x / h, v = (y - 4) / h - 0.5f;
        float f = 2 * 3.14159265f * t / h, a = 0.8f * t / h;
        // Dividing the vertical offset by the length of the curve's gradient approximates the true
        // distance to the curve, so the line keeps its thickness on the slopes.
        float e = (v - a * std::sin(u * f)) / std::sqrt(1 + std::pow(a * f * std::cos(u * f), 2.0f));
        // Back in pixels, this is the distance from the centre line less half the thickness,
        // negative inside the stroke.
        float d = std::max(e * h - t / 2, -(e * h + t / 2));
        return reference::Color{0, 0, 0, reference::coverage(d)};
    });
}

} // namespace
} // namespace rizu_linux::testing
