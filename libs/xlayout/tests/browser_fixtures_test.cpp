// Compares the engine with the rectangles headless Chromium gave for the same
// trees (tests/reference/make_reference.py writes fixtures/layouts.json).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xlayout/layout_tree.hpp>

#include "css_style.hpp"
#include "text_measure.hpp"

namespace xlayout {
namespace {

using nlohmann::json;

// Parses the reference file on the first call and keeps it for the whole run. Test registration
// and each test body share this one copy, so the names handed out as parameters can be found again
// in the same data.
const json& fixtures_file()
{
    static const json data = [] {
        // XLAYOUT_LAYOUTS points at another reference file, e.g. generated trees.
        const char* other = std::getenv("XLAYOUT_LAYOUTS");
        std::ifstream in(other ? std::string(other) : std::string(VOVUD_TEST_FIXTURES) + "/layouts.json");
        return json::parse(in);
    }();
    return data;
}

// Builds a subtree and records its ids in pre-order: a node goes into `order` before its children.
// A root with children A and B, where A holds A1, gives root, A, A1, B. The expected rectangles
// are matched by this index, so the push must stay ahead of the recursion.
NodeId build(LayoutTree& tree, const json& node, float scrollbar, std::vector<NodeId>& order)
{
    Style style = testing::parse_css(node["style"].get<std::string>(), scrollbar);
    NodeId id;
    // A measured node is a leaf: it returns here, before "children" is read.
    if (node.contains("measure")) {
        const json& m = node["measure"];
        id = tree.new_leaf_with_measure(style, testing::TextMeasure{m["n"].get<int>(), m["w"].get<float>(),
                                                                     m["h"].get<float>()});
        order.push_back(id);
        return id;
    }
    id = tree.new_leaf(style);
    order.push_back(id);
    std::vector<NodeId> children;
    for (const json& c : node["children"])
        children.push_back(build(tree, c, scrollbar, order));
    tree.set_children(id, children);
    return id;
}

AvailableSpace space(const json& v)
{
    // Any string other than "min-content" counts as max-content; a number is a definite length.
    if (v.is_string())
        return v == "min-content" ? AvailableSpace::min_content() : AvailableSpace::max_content();
    return AvailableSpace::definite(v.get<float>());
}

struct Absolute {
    float x, y, w, h;
};

// Absolute boxes from the per-parent layouts, in the order nodes were built.
std::vector<Absolute> absolute_boxes(const LayoutTree& tree, const std::vector<NodeId>& order, bool rounded)
{
    std::vector<Absolute> out;
    for (NodeId id : order) {
        const Layout& l = rounded ? tree.layout(id) : tree.unrounded_layout(id);
        Absolute a{l.location.x, l.location.y, l.size.width, l.size.height};
        // A location is relative to the parent, so the ancestors' locations are added up to the
        // root: a root at (8, 8) with a child at (10, 5) puts the child at (18, 13).
        for (auto p = tree.parent(id); p; p = tree.parent(*p)) {
            const Layout& pl = rounded ? tree.layout(*p) : tree.unrounded_layout(*p);
            a.x += pl.location.x;
            a.y += pl.location.y;
        }
        out.push_back(a);
    }
    return out;
}

class BrowserFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(BrowserFixture, MatchesChromium)
{
    const json* fixture = nullptr;
    for (const json& f : fixtures_file()["fixtures"])
        if (f["name"] == GetParam())
            fixture = &f;
    ASSERT_NE(fixture, nullptr);
    if (fixture->contains("differs"))
        GTEST_SKIP() << "expected to differ: " << (*fixture)["differs"].get<std::string>();

    float scrollbar = fixtures_file()["scrollbar_width"].get<float>();
    LayoutTree tree;
    std::vector<NodeId> order;
    NodeId root = build(tree, (*fixture)["root"], scrollbar, order);
    tree.compute_layout(root, {space((*fixture)["width"]), space((*fixture)["height"])});

    const json& expected = (*fixture)["expected"];
    // The loops below index both lists with the same `i`, so a length mismatch has to end the test
    // here.
    ASSERT_EQ(expected.size(), order.size());
    std::vector<Absolute> exact = absolute_boxes(tree, order, false);
    std::vector<Absolute> rounded = absolute_boxes(tree, order, true);
    float tolerance = fixture->value("tolerance", 0.01f);
    if (std::getenv("XLAYOUT_DUMP")) {
        for (std::size_t i = 0; i < order.size(); ++i)
            std::printf("%zu: expected %s got [%g,%g,%g,%g]\n", i, expected[i].dump().c_str(), exact[i].x, exact[i].y,
                        exact[i].w, exact[i].h);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A null entry leaves its node unchecked but still takes up an index, which keeps later
        // nodes aligned.
        if (expected[i].is_null())
            continue;
        float ex = expected[i][0], ey = expected[i][1], ew = expected[i][2], eh = expected[i][3];
        SCOPED_TRACE("node " + std::to_string(i) + " expected " + expected[i].dump());
        EXPECT_NEAR(exact[i].x, ex, tolerance);
        EXPECT_NEAR(exact[i].y, ey, tolerance);
        EXPECT_NEAR(exact[i].w, ew, tolerance);
        EXPECT_NEAR(exact[i].h, eh, tolerance);
        // Rounded edges: the browser's exact edges rounded the way the engine
        // rounds. An edge within the tolerance of a half may round either way.
        auto expect_edge = [&](float got, float edge) {
            float r = std::round(edge);
            // With a tolerance of 0.01, an edge at 10.495 is 0.005 from the half, so 10 and 11
            // both pass; an edge at 10.3 must give exactly 10. The outer `abs` makes negative
            // edges work alike.
            bool tie = std::abs(std::abs(edge - std::trunc(edge)) - 0.5f) <= tolerance;
            if (tie)
                EXPECT_TRUE(got == std::floor(edge) || got == std::ceil(edge)) << got << " for " << edge;
            else
                EXPECT_EQ(got, r) << "edge " << edge;
        };
        expect_edge(rounded[i].x, ex);
        expect_edge(rounded[i].y, ey);
        // Right and bottom edges are compared instead of sizes, because a rounded size is the
        // difference of two rounded edges. A box at 0.4 with width 1.2 ends at 1.6, so its rounded
        // width is 2, not 1.
        expect_edge(rounded[i].x + rounded[i].w, ex + ew);
        expect_edge(rounded[i].y + rounded[i].h, ey + eh);
    }
}

std::vector<std::string> fixture_names()
{
    std::vector<std::string> names;
    for (const json& f : fixtures_file()["fixtures"])
        names.push_back(f["name"].get<std::string>());
    return names;
}

// The fixture's name becomes the test's name suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chromium, BrowserFixture, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

// Each fixture yields one test, so a reference file with few entries would otherwise pass while
// checking little.
TEST(BrowserFixtures, CoverEnoughCases) { EXPECT_GE(fixture_names().size(), 60u); }

} // namespace
} // namespace xlayout
