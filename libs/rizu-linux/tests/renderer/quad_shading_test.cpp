/*
 * Compares quads drawn by the renderer with shading worked out on the CPU: edges, rounded corners,
 * masks, borders, dashes, gradients and patterns. A test builds a scene, renders it and gives
 * expect_matches a function from pixel position to expected colour, or reads single pixels where
 * the exact shape of an edge is not the point. Pixel positions are centres, so comparisons with
 * whole-number edges never fall on the edge itself. The tests near the end cover quads of
 * different kinds in one scene, where draw order and sharing of draws must not change the result.
 */
#include <cmath>
#include <numbers>

#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {
namespace {

using reference::Color;

// Hues are fractions of a full turn. Full saturation at half lightness gives pure channels, so
// expected colours can be written as plain ones and zeros.
const rizu::Hsla kRed = rizu::hsla(0, 1, 0.5f, 1);
const rizu::Hsla kBlue = rizu::hsla(2.0f / 3, 1, 0.5f, 1);
const rizu::Hsla kGreen = rizu::hsla(1.0f / 3, 1, 0.5f, 1);

TEST(QuadShading, OpaqueQuadIsExactInsideAndLeavesTheRestClear)
{
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(2, 3, 5, 4), kRed));
    Image image = render(scene, 10, 10);
    expect_matches(image, [](float x, float y) {
        bool inside = x > 2 && x < 7 && y > 3 && y < 7;
        return inside ? Color{1, 0, 0, 1} : Color{};
    }, 0);
}

// Both scenes are empty, so the pixels show nothing but the colour the target was cleared to.
TEST(QuadShading, OpaqueBackgroundClearsWhiteAndTransparentClearsToNothing)
{
    rizu::Scene scene;
    Image opaque = render(scene, 4, 4, rizu::WindowBackgroundAppearance::Opaque);
    EXPECT_EQ(opaque.at(1, 1)[0], 255);
    EXPECT_EQ(opaque.at(1, 1)[3], 255);
    rizu::Scene empty;
    Image clear = render(empty, 4, 4, rizu::WindowBackgroundAppearance::Transparent);
    EXPECT_EQ(clear.at(1, 1)[0], 0);
    EXPECT_EQ(clear.at(1, 1)[3], 0);
}

TEST(QuadShading, RoundedCornersFollowTheDistanceField)
{
    for (float superellipse : {0.0f, 1.0f}) {
        rizu::Scene scene;
        rizu::Quad q = quad(bounds(1, 2, 22, 18), kBlue);
        // Each corner has a different radius, one of them zero, so a mix-up between corners would
        // show as a mismatch.
        q.corner_radii = {rizu::ScaledPixels(8), rizu::ScaledPixels(3), rizu::ScaledPixels(0), rizu::ScaledPixels(6)};
        // Both corner shapes go through the same distance function on the reference side, which
        // takes this value as its last argument.
        q.corner_superellipse = superellipse;
        scene.insert_primitive(q);
        Image image = render(scene, 24, 22);
        expect_matches(image, [&](float x, float y) {
            float d = reference::rounded_rect_distance(x, y, q.bounds, q.corner_radii, superellipse);
            return Color{0, 0, 1, reference::coverage(d)};
        });
    }
}

TEST(QuadShading, RoundedContentMaskCutsTheQuadAndSquareMaskClipsHard)
{
    rizu::Scene scene;
    rizu::Quad q = quad(bounds(0, 0, 20, 20), kRed);
    // A radius of 10 on a 20 by 20 mask makes a circle, so the square quad must come out as a disc
    // with soft edges.
    q.content_mask = {bounds(0, 0, 20, 20), bounds(0, 0, 20, 20), corners(10), 0};
    scene.insert_primitive(q);
    Image round = render(scene, 20, 20);
    expect_matches(round, [&](float x, float y) {
        return Color{1, 0, 0, reference::coverage(reference::rounded_rect_distance(x, y, bounds(0, 0, 20, 20), corners(10)))};
    });

    rizu::Scene square;
    rizu::Quad s = quad(bounds(0, 0, 20, 20), kRed);
    // A square mask cuts between pixels: columns and rows 5 to 14 stay full red and the others
    // stay clear, with no partly covered pixels.
    s.content_mask = rizu::ScaledMask::covering(bounds(5, 5, 10, 10));
    square.insert_primitive(s);
    Image clipped = render(square, 20, 20);
    expect_matches(clipped, [](float x, float y) {
        return x > 5 && x < 15 && y > 5 && y < 15 ? Color{1, 0, 0, 1} : Color{};
    }, 0);
}

TEST(QuadShading, OneRoundedMaskInABatchOfPlainMasksStillCuts)
{
    // Side by side, so one batch and one draw: the batch must keep the mask test.
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 20, 20), kRed));
    // The plain quad fills the left half, while this one is cut to a disc around (30, 10). If the
    // pair were drawn without the mask test, the right half would come out as a full square.
    rizu::Quad q = quad(bounds(20, 0, 20, 20), kRed);
    q.content_mask = {bounds(20, 0, 20, 20), bounds(20, 0, 20, 20), corners(10), 0};
    scene.insert_primitive(q);
    Image image = render(scene, 40, 20);
    expect_matches(image, [&](float x, float y) {
        if (x < 20)
            return Color{1, 0, 0, 1};
        return Color{1, 0, 0, reference::coverage(reference::rounded_rect_distance(x, y, bounds(20, 0, 20, 20), corners(10)))};
    });
}

TEST(QuadShading, SolidBorderCoversItsWidthOverTheFill)
{
    rizu::Scene scene;
    rizu::Quad q = quad(bounds(0, 0, 20, 12), kBlue);
    // The widths run top, right, bottom, left, as the expected picture below shows: y < 1 is the
    // top, x > 17 = 20 - 3 the right, y > 10 = 12 - 2 the bottom, and the left has none.
    q.border_widths = {rizu::ScaledPixels(1), rizu::ScaledPixels(3), rizu::ScaledPixels(2), rizu::ScaledPixels(0)};
    q.border_color = kRed;
    scene.insert_primitive(q);
    Image image = render(scene, 20, 12);
    expect_matches(image, [](float x, float y) {
        bool border = y < 1 || x > 17 || y > 10;
        return border ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1};
    });
}

// Runs of covered pixels along a closed sequence of samples.
int count_runs(const std::vector<bool>& covered)
{
    // A run is counted where a covered sample follows an uncovered one, and the first sample's
    // predecessor is the last. Covered, clear, covered, covered is therefore one run that wraps
    // around. If every sample is covered no run has a start and the result is 0.
    int runs = 0;
    for (std::size_t i = 0; i < covered.size(); ++i)
        if (covered[i] && !covered[(i + covered.size() - 1) % covered.size()])
            ++runs;
    return runs;
}

TEST(QuadShading, DashedBorderFitsWholeDashesAlongStraightEdges)
{
    rizu::Scene scene;
    // The fill is transparent, so alpha alone tells a dash from a gap.
    rizu::Quad q = quad(bounds(0, 0, 60, 12), rizu::Hsla::transparent_black());
    q.border_widths = edges(2);
    q.border_color = kRed;
    q.border_style = 1;
    scene.insert_primitive(q);
    Image image = render(scene, 60, 12);
    // Along the top, a unit is 6 px: 60 / 6 − 2/3 gives 9 whole pitches and 10 dashes.
    std::vector<bool> row;
    // The leading gap keeps the closed count from joining the last sample to the first, as this
    // row is not a loop.
    row.push_back(false);
    // Leaving out 6 px at either end skips the first and last dash, so 8 of the 10 are counted.
    // The two at the ends are checked separately below.
    for (std::uint32_t x = 6; x < 54; ++x)
        row.push_back(pixel(image, x, 0).a > 0.5f);
    EXPECT_EQ(count_runs(row), 8);
    EXPECT_GT(pixel(image, 1, 0).a, 0.9f);
    EXPECT_GT(pixel(image, 58, 0).a, 0.9f);
    // The interior stays clear.
    EXPECT_EQ(pixel(image, 30, 6).a, 0);
}

TEST(QuadShading, DashedBorderRunsContinuouslyThroughRoundedCorners)
{
    rizu::Scene scene;
    rizu::Quad q = quad(bounds(0, 0, 60, 60), rizu::Hsla::transparent_black());
    q.border_widths = edges(2);
    q.corner_radii = corners(12);
    q.border_color = kRed;
    q.border_style = 1;
    scene.insert_primitive(q);
    Image image = render(scene, 60, 60);
    // Walk the middle of the border: 4 runs of 36 px (6 units each) and 4
    // arcs of 3.14 units give 36.57 units, so 36 dashes.
    std::vector<bool> samples;
    // Turns a point on the border into the pixel that holds it and records whether that pixel is
    // more than half covered.
    auto at = [&](float x, float y) {
        samples.push_back(pixel(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).a > 0.5f);
    };
    const float pi = std::numbers::pi_v<float>;
    // The corner radius of 12 less half the border width of 2, which keeps the walk on the
    // border's middle line.
    const float r = 11;
    // The walk goes clockwise from the top left, and each piece starts where the last one ended.
    // That order matters because runs are counted between neighbouring samples. Steps are 0.25 px
    // on the straight parts and about 0.11 px on the arcs, fine enough not to jump over a gap.
    for (float x = 12; x < 48; x += 0.25f) at(x, 1);
    for (float a = 0; a < pi / 2; a += 0.01f) at(48 + r * std::sin(a), 12 - r * std::cos(a));
    for (float y = 12; y < 48; y += 0.25f) at(59, y);
    for (float a = 0; a < pi / 2; a += 0.01f) at(48 + r * std::cos(a), 48 + r * std::sin(a));
    for (float x = 48; x > 12; x -= 0.25f) at(x, 59);
    for (float a = 0; a < pi / 2; a += 0.01f) at(12 - r * std::sin(a), 48 + r * std::cos(a));
    for (float y = 48; y > 12; y -= 0.25f) at(1, y);
    // This arc ends at (12, 1), where the walk began, so the sequence closes and a dash across the
    // start is not counted twice.
    for (float a = 0; a < pi / 2; a += 0.01f) at(12 - r * std::cos(a), 12 - r * std::sin(a));
    EXPECT_NEAR(count_runs(samples), 36, 1);
}

// Builds a quad with a linear gradient. The number of stops must not exceed what color_stops can
// hold, because they are copied in without a check. Colour space 0 mixes plain RGB, and 1 is used
// by the Oklab test.
rizu::Quad gradient_quad(rizu::ScaledBounds b, float angle, std::initializer_list<rizu::ColorStop> stops,
                         std::uint32_t color_space = 0)
{
    rizu::Quad q = quad(b, kRed);
    // Drops the solid fill that quad() put in before the gradient fields are set.
    q.fill = {};
    q.fill.fill_type = rizu::Fill::Linear;
    q.fill.linear_gradient.angle = angle;
    q.fill.linear_gradient.color_space = color_space;
    q.fill.linear_gradient.stop_count = static_cast<std::uint32_t>(stops.size());
    std::copy(stops.begin(), stops.end(), q.fill.linear_gradient.color_stops.begin());
    return q;
}

TEST(QuadShading, LinearGradientAnglesRunBetweenTheirEdges)
{
    // One angle with its picture size and the expected position along the gradient. The long side
    // follows the gradient, so it has 40 steps to compare.
    struct Case {
        float angle;
        float w, h;
        // Position along the gradient of a pixel centre.
        float (*t)(float x, float y, float w, float h);
    };
    // At 90 degrees the gradient runs left to right, at 0 bottom to top, and at 270 right to left.
    // For 90 degrees the pixel at column 10 has its centre at 10.5, which gives t = 10.5 / 40 =
    // 0.2625.
    const Case cases[] = {
        {90, 40, 10, [](float x, float, float w, float) { return x / w; }},
        {0, 10, 40, [](float, float y, float, float h) { return 1 - y / h; }},
        {270, 40, 10, [](float x, float, float w, float) { return 1 - x / w; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        rizu::Scene scene;
        scene.insert_primitive(gradient_quad(bounds(0, 0, c.w, c.h), c.angle, {{0, kRed}, {1, kBlue}}));
        Image image = render(scene, static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h));
        expect_matches(image, [&](float x, float y) {
            return reference::mix_stops(reference::rgba(kRed), reference::rgba(kBlue), c.t(x, y, c.w, c.h), false);
        });
    }
}

TEST(QuadShading, OneStopGradientPaintsItsColourEverywhere)
{
    rizu::Scene scene;
    // With one stop there is nothing to mix, so neither the angle nor the stop's position of 0.3
    // may show in the result.
    scene.insert_primitive(gradient_quad(bounds(0, 0, 16, 8), 45, {{0.3f, kGreen}}));
    Image image = render(scene, 16, 8);
    expect_matches(image, [](float, float) { return reference::rgba(kGreen); });
}

TEST(QuadShading, OklabGradientMidpointMatchesTheReference)
{
    rizu::Scene scene;
    scene.insert_primitive(gradient_quad(bounds(0, 0, 40, 4), 90, {{0, kRed}, {1, kGreen}}, 1));
    Image image = render(scene, 40, 4);
    expect_matches(image, [](float x, float) {
        return reference::mix_stops(reference::rgba(kRed), reference::rgba(kGreen), x / 40, true);
    });
    // And not the plain RGB mix.
    Color plain = reference::mix_stops(reference::rgba(kRed), reference::rgba(kGreen), 0.5f, false);
    // The plain mix of red and green has channels adding up to 1 at the middle. A sum more than
    // 0.1 away from that shows that the colour space setting really took effect.
    EXPECT_GT(std::abs(pixel(image, 20, 2).r + pixel(image, 20, 2).g - plain.r - plain.g), 0.1f);
}

TEST(QuadShading, QuadsOfEveryKindKeepTheirDrawOrder)
{
    // Solid, rounded and gradient quads stacked: each must cover the one below,
    // though they are drawn by different programs.
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 12, 12), kRed));
    rizu::Quad rounded = quad(bounds(2, 2, 10, 10), kBlue);
    rounded.corner_radii = corners(2);
    scene.insert_primitive(rounded);
    // A gradient with a single stop is flat green, so the expected pixel is simple while the quad
    // still counts as a gradient.
    scene.insert_primitive(gradient_quad(bounds(4, 4, 8, 8), 90, {{0, kGreen}}));
    scene.insert_primitive(quad(bounds(6, 6, 6, 6), kRed));
    Image image = render(scene, 12, 12);
    // Each sample point lies in one more layer than the one before. At (8, 8) all four overlap and
    // the last red must win, so green is checked to be gone there too.
    EXPECT_NEAR(pixel(image, 1, 1).r, 1, 1e-3);
    EXPECT_NEAR(pixel(image, 3, 6).b, 1, 1e-3);
    EXPECT_NEAR(pixel(image, 5, 5).g, 1, 1e-3);
    EXPECT_NEAR(pixel(image, 8, 8).r, 1, 1e-3);
    EXPECT_NEAR(pixel(image, 8, 8).g, 0, 1e-3);
}

TEST(QuadShading, QuadsDrawnTogetherMatchEachDrawnAlone)
{
    // Neighbouring quads of different kinds share draws; every byte must be
    // what the quad's own program gives. The large quad stays a draw of its own.
    std::vector<rizu::Quad> quads;
    for (int i = 0; i < 12; ++i) {
        // Two rows of six quads, each 8 px wide on a 10 px grid, so no two touch. Every third one
        // is blue and the rest are red.
        rizu::Quad q = quad(bounds(1 + (i % 6) * 10.0f, 1 + (i / 6) * 10.0f, 8, 8), i % 3 ? kRed : kBlue);
        if (i % 3 == 1)
            q.corner_radii = corners(3);
        if (i % 4 == 3) {
            q.border_widths = {rizu::ScaledPixels(1), rizu::ScaledPixels(1), rizu::ScaledPixels(1),
                               rizu::ScaledPixels(1)};
            q.border_color = kGreen;
            // Of the bordered quads 3, 7 and 11, this makes 3 and 11 dashed and leaves 7 solid.
            // Number 7 also has rounded corners, so that combination is covered.
            q.border_style = i % 8 == 3 ? 1 : 0;
        }
        if (i == 5)
            q = gradient_quad(q.bounds, 90, {{0, kRed}, {1, kGreen}});
        quads.push_back(q);
    }
    // The small quads end at y = 19 and this one starts at 21, so it does not overlap them.
    quads.push_back(quad(bounds(0, 21, 200, 150), kGreen));
    rizu::Scene together;
    for (const auto& q : quads)
        together.insert_primitive(q);
    Image all = render(together, 200, 172);
    // Each quad is drawn again by itself at the same place and window size, and just the pixels
    // within its own bounds are compared, since the rest of the shared picture belongs to the
    // others.
    for (const auto& q : quads) {
        rizu::Scene alone;
        alone.insert_primitive(q);
        Image one = render(alone, 200, 172);
        auto x0 = static_cast<std::uint32_t>(q.bounds.origin.x.value);
        auto y0 = static_cast<std::uint32_t>(q.bounds.origin.y.value);
        for (std::uint32_t y = y0; y < y0 + static_cast<std::uint32_t>(q.bounds.size.height.value); ++y)
            for (std::uint32_t x = x0; x < x0 + static_cast<std::uint32_t>(q.bounds.size.width.value); ++x)
                ASSERT_TRUE(std::equal(one.at(x, y), one.at(x, y) + 4, all.at(x, y))) << x << "," << y;
    }
}

TEST(QuadShading, CheckerboardLeavesEvenCellsTransparent)
{
    rizu::Scene scene;
    rizu::Quad q = quad(bounds(0, 0, 16, 16), kRed);
    q.fill = rizu::Fill::checkerboard(kRed, 4);
    scene.insert_primitive(q);
    Image image = render(scene, 16, 16);
    expect_matches(image, [](float x, float y) {
        // Cells are 4 px wide and counted from the quad's corner. The pixel centred at (5.5, 1.5)
        // is in cell 1 + 0 = 1, which is odd and painted, while the corner cell has sum 0 and
        // stays clear.
        int cell = static_cast<int>(x / 4) + static_cast<int>(y / 4);
        return Color{1, 0, 0, cell % 2 == 1 ? 1.0f : 0.0f};
    });
}

} // namespace
} // namespace rizu_linux::testing
