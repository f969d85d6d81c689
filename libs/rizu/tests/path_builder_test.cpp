/*
 * Builds filled and stroked paths, turns them into triangles and checks the result by area and
 * bounds, since the exact triangulation is not fixed by the tests. A builder only collects
 * commands; the triangles and the errors come out of build. The first tests feed triangles
 * directly into the conversion step, and the last one follows a finished path into the scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rizu/paint_context.hpp"
#include "rizu/path_builder.hpp"

#include "test_geometry.hpp"

using namespace rizu;

namespace {

// Adds up the triangles without regard to their winding, so overlapping ones count twice. A
// matching area therefore also speaks against overlaps. The triangle (0, 0), (10, 0), (0, 5) gives
// 50 / 2 = 25.
float area(const ScenePath<Pixels>& path)
{
    float total = 0;
    // Adding 3 to i avoids subtracting from an unsigned size, which would wrap around for an empty
    // path.
    for (std::size_t i = 0; i + 3 <= path.vertices.size(); i += 3) {
        auto a = path.vertices[i].xy_position, b = path.vertices[i + 1].xy_position, c = path.vertices[i + 2].xy_position;
        total += std::abs((b.x - a.x).value * (c.y - a.y).value - (c.x - a.x).value * (b.y - a.y).value) / 2;
    }
    return total;
}

Bounds<Pixels> lbounds(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

} // namespace

TEST(PathFromTriangles, ConvertsCompleteTriplesAndTracksBounds)
{
    const std::vector<Point<float>> tri = {{0, 0}, {10, 0}, {0, 5}};
    // The fourth index does not complete a triangle and is dropped.
    ScenePath<Pixels> path = path_from_triangles(tri, std::vector<std::uint16_t>{0, 1, 2, 1});
    ASSERT_EQ(path.vertices.size(), 3u);
    EXPECT_EQ(path.bounds, lbounds(0, 0, 10, 5));
    EXPECT_EQ(path.start, pt(0, 0));
    EXPECT_EQ(path.contour_count, 0u);
    for (const auto& v : path.vertices) {
        EXPECT_EQ(v.st_position, (Point<float>{0, 1}));
        EXPECT_EQ(v.content_mask, ContentMask<Pixels>{});
    }

    // With no points there is no first one to start from, so the start falls back to the origin.
    ScenePath<Pixels> empty = path_from_triangles({}, {});
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_EQ(empty.start, pt(0, 0));

    // The start point counts toward the bounds even when no triangle uses it.
    const std::vector<Point<float>> far = {{-5, -5}, {0, 0}, {10, 0}, {0, 5}};
    // The unused first point stretches the bounds from -5 to 10 across and from -5 to 5 down,
    // hence 15 by 10.
    EXPECT_EQ(path_from_triangles(far, std::vector<std::uint16_t>{1, 2, 3}).bounds, lbounds(-5, -5, 15, 10));
}

TEST(PathFromTrianglesDeathTest, IndexPastTheVerticesStops)
{
    const std::vector<Point<float>> tri = {{0, 0}, {10, 0}, {0, 5}};
    EXPECT_DEATH(path_from_triangles(tri, std::vector<std::uint16_t>{0, 1, 7}), "index out of bounds");
}

TEST(PathBuilder, FillsCoverTheShapeUnderBothRules)
{
    struct Case {
        const char* name;
        PathBuilder builder;
        float area;
        Bounds<Pixels> bounds;
    };
    const Point<Pixels> outer[] = {pt(0, 0), pt(100, 0), pt(100, 50), pt(0, 50)};
    // Runs the opposite way round from the outer rectangle, while the next one covers the same
    // area in the same direction.
    const Point<Pixels> hole_ccw[] = {pt(10, 10), pt(10, 40), pt(90, 40), pt(90, 10)};
    const Point<Pixels> hole_cw[] = {pt(10, 10), pt(90, 10), pt(90, 40), pt(10, 40)};
    // The diagonals cross at (5, 5) and leave two triangles of 25 each, with opposite windings.
    const Point<Pixels> bowtie[] = {pt(0, 0), pt(10, 10), pt(10, 0), pt(0, 10)};
    std::vector<Case> cases;
    // The chain works on a temporary that ends with the statement, so the builder is moved out of
    // it into the case.
    cases.push_back({"rectangle", std::move(PathBuilder::fill().add_polygon(outer, true)), 5000, lbounds(0, 0, 100, 50)});
    // The hole is 80 * 30 = 2400, which leaves 2600. Inside it the windings cancel, 1 - 1 = 0, so
    // the non-zero rule leaves it empty.
    cases.push_back({"hole, non-zero, opposite winding",
                     std::move(PathBuilder::fill().add_polygon(outer, true).add_polygon(hole_ccw, true)), 2600,
                     lbounds(0, 0, 100, 50)});
    // Inside the hole the winding is now 2: filled under the non-zero rule, empty under even-odd.
    // The area is 5000 and not 7400, so the doubly covered part is emitted once.
    cases.push_back({"same winding, non-zero fills the hole",
                     std::move(PathBuilder::fill().add_polygon(outer, true).add_polygon(hole_cw, true)), 5000,
                     lbounds(0, 0, 100, 50)});
    cases.push_back({"same winding, even-odd keeps the hole",
                     std::move(PathBuilder::fill({FillRule::EvenOdd}).add_polygon(outer, true).add_polygon(hole_cw, true)),
                     2600, lbounds(0, 0, 100, 50)});
    cases.push_back({"self-intersecting", std::move(PathBuilder::fill().add_polygon(bowtie, true)), 50,
                     lbounds(0, 0, 10, 10)});
    for (auto& c : cases) {
        auto path = c.builder.build();
        ASSERT_TRUE(path) << c.name << ": " << path.error().message();
        EXPECT_NEAR(area(*path), c.area, 0.01f) << c.name;
        EXPECT_EQ(path->bounds, c.bounds) << c.name;
        EXPECT_EQ(path->vertices.size() % 3, 0u);
    }
}

TEST(PathBuilder, CurvesAndArcsFlattenWithinTolerance)
{
    // A circle of radius 20 from two arcs.
    auto circle = PathBuilder::fill({FillRule::NonZero, 0.05f})
                      .move_to(pt(20, 0))
                      .arc_to(pt(20, 20), 0, false, true, pt(-20, 0))
                      .arc_to(pt(20, 20), 0, false, true, pt(20, 0))
                      .close()
                      .build();
    ASSERT_TRUE(circle);
    // The exact area is about 1256.6. Flattening replaces arcs by chords, so the result may be off
    // by up to 4.
    EXPECT_NEAR(area(*circle), std::numbers::pi * 400, 400 * 0.01);
    EXPECT_NEAR(circle->bounds.size.width.value, 40, 0.1);

    // A rounded corner: a quadratic curve stays inside its control triangle.
    auto rounded = PathBuilder::fill()
                       .move_to(pt(0, 0))
                       .line_to(pt(10, 0))
                       .curve_to(pt(20, 10), pt(20, 0))
                       .line_to(pt(20, 20))
                       .line_to(pt(0, 20))
                       .close()
                       .build();
    ASSERT_TRUE(rounded);
    // The corner's control triangle has an area of 50, so the shape must keep more than 350 of the
    // square's 400; the exact curve keeps about 383.
    EXPECT_GT(area(*rounded), 400 - 100 / 2.0f);
    EXPECT_LT(area(*rounded), 400);

    auto cubic = PathBuilder::fill()
                     .move_to(pt(0, 0))
                     .cubic_bezier_to(pt(30, 0), pt(10, 30), pt(20, 30))
                     .close()
                     .build();
    ASSERT_TRUE(cubic);
    // The flattened curve stays inside its control hull.
    EXPECT_GT(area(*cubic), 0);
    EXPECT_LE(cubic->bounds.size.height.value, 30);
}

TEST(PathBuilder, StrokesCoverTheLineWidth)
{
    auto line = PathBuilder::stroke(Pixels(4)).move_to(pt(0, 10)).line_to(pt(100, 10)).build();
    ASSERT_TRUE(line);
    EXPECT_NEAR(area(*line), 400, 0.01);
    // The stroke reaches half its width, 2, to each side of y = 10 and by default stops level with
    // the end points.
    EXPECT_EQ(line->bounds, lbounds(0, 8, 100, 4));

    StrokeOptions square;
    square.line_width = 4;
    square.cap = LineCap::Square;
    auto capped = PathBuilder::stroke(square).move_to(pt(0, 10)).line_to(pt(100, 10)).build();
    ASSERT_TRUE(capped);
    // Square caps add half the width at each end: 2 + 100 + 2 = 104.
    EXPECT_EQ(capped->bounds, lbounds(-2, 8, 104, 4));

    // A closed square outline with mitred corners reaches the outer corners.
    const Point<Pixels> box[] = {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)};
    auto outline = PathBuilder::stroke(Pixels(2)).add_polygon(box, true).build();
    ASSERT_TRUE(outline);
    // Half the width, 1, lies outside the box on each side, so 10 becomes 12.
    EXPECT_EQ(outline->bounds, lbounds(-1, -1, 12, 12));

    StrokeOptions round;
    round.line_width = 2;
    round.join = LineJoin::Round;
    round.cap = LineCap::Round;
    auto rounded = PathBuilder::stroke(round).move_to(pt(0, 0)).line_to(pt(10, 0)).line_to(pt(10, 10)).build();
    ASSERT_TRUE(rounded);
    // The left edge comes from the cap at the start and the bottom from the cap at the end.
    // Flattened round caps may fall slightly short, hence the tolerance.
    EXPECT_NEAR(rounded->bounds.left().value, -1, 0.01);
    EXPECT_NEAR(rounded->bounds.bottom().value, 11, 0.01);
}

TEST(PathBuilder, RejectsBadParameters)
{
    struct Case {
        PathBuilder builder;
        std::string error;
    };
    std::vector<Case> cases;
    // The bad coordinate is accepted here and reported only by build.
    cases.push_back({std::move(PathBuilder::fill().move_to(pt(0, 0)).line_to(pt(NAN, 1)).line_to(pt(1, 1))),
                     "UnsupportedParamater(non-finite coordinate)"});
    cases.push_back({std::move(PathBuilder::stroke(Pixels(0)).move_to(pt(0, 0)).line_to(pt(1, 1))),
                     "UnsupportedParamater(line width 0)"});
    for (auto& c : cases) {
        auto result = c.builder.build();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.error);
    }
    // Two points enclose no area; that is no error but a path without triangles.
    auto nothing = PathBuilder::fill().move_to(pt(5, 5)).line_to(pt(6, 6)).build();
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->vertices.empty());
}

TEST(PathBuilder, PaintedPathsAreScaledMaskedAndFaded)
{
    Scene scene;
    PaintContext cx(scene, {Pixels(100), Pixels(100)}, 2.0f);
    cx.set_opacity(0.5f);
    const Point<Pixels> tri[] = {pt(0, 0), pt(10, 0), pt(0, 5)};
    auto path = PathBuilder::fill().add_polygon(tri, true).build();
    ASSERT_TRUE(path);
    cx.paint_path(*path, Fill::solid(Hsla{0, 1, 0.5f, 1}));
    ASSERT_EQ(scene.paths().size(), 1u);
    const auto& painted = scene.paths()[0];
    EXPECT_EQ(painted.order, 1u);
    // Painting converts to device pixels at scale 2: the width 10 becomes 20, and the window's 100
    // becomes a mask of 200.
    EXPECT_EQ(painted.bounds.size.width.value, 20);
    EXPECT_FLOAT_EQ(painted.fill.color.a, 0.5f);
    EXPECT_EQ(painted.content_mask.bounds.size.width.value, 200);
    // The built path carries no mask of its own; painting writes the current one into the vertices
    // as well as the path.
    EXPECT_EQ(painted.vertices[0].content_mask, painted.content_mask);
}
