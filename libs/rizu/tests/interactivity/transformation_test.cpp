/*
 * Checks the matrix built from a style's rotation, scale and translation, the per-name stack of
 * group hitboxes, and the tab settings behind a focus handle. The matrix tests map known points
 * through the result. The other two change shared state step by step and read it back, so the
 * order of their calls matters.
 */
#include <cmath>
#include <memory>

#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/focus.hpp>
#include <rizu/interactivity/group_hitboxes.hpp>
#include <rizu/interactivity/transformation.hpp>

#include <gtest/gtest.h>

#include "test_geometry.hpp"

namespace rizu {
namespace {


TEST(ElementTransformationTest, NeutralSettingsPushNothing)
{
    Style style;
    // An unset style and one spelled out with neutral values both give no matrix, wherever the
    // element lies.
    EXPECT_FALSE(element_transformation(style, rect(0, 0, 10, 10), 2));
    style.rotation = Radians{0};
    style.scale = Size<float>{1, 1};
    style.translate = Point<Pixels>{px(0), px(0)};
    EXPECT_FALSE(element_transformation(style, rect(3, 7, 10, 10), 2));
}

TEST(ElementTransformationTest, RotatesAndScalesAboutTheOriginInDevicePixels)
{
    Style style;
    style.rotation = Radians{static_cast<float>(M_PI / 2)};
    auto m = element_transformation(style, rect(0, 0, 20, 20), 2);
    ASSERT_TRUE(m);
    // The centre (20, 20) in device pixels stays; (40, 20) turns to (20, 40).
    Point<float> centre = apply(*m, {20, 20});
    // The float nearest to pi/2 is not an exact quarter turn, so its cosine leaves a small residue
    // and the points need a tolerance.
    EXPECT_NEAR(centre.x, 20, 1e-4);
    EXPECT_NEAR(centre.y, 20, 1e-4);
    Point<float> edge = apply(*m, {40, 20});
    EXPECT_NEAR(edge.x, 20, 1e-4);
    EXPECT_NEAR(edge.y, 40, 1e-4);

    Style scaled;
    scaled.scale = Size<float>{2, 3};
    scaled.translate = Point<Pixels>{px(5), px(0)};
    scaled.transform_origin = Point<DefiniteLength>{DefiniteLength::fraction(0), DefiniteLength(Pixels(4))};
    // Origin x at the left edge (fraction 0), y at the centre (absolute length).
    auto s = element_transformation(scaled, rect(10, 0, 20, 20), 1);
    ASSERT_TRUE(s);
    Point<float> p = apply(*s, {20, 10});
    // The translation follows the scaling and is not multiplied by it: 10 + 2 * (20 - 10) + 5 =
    // 35. In y the pivot 10 maps to itself; a pivot at 4 would give 22.
    EXPECT_FLOAT_EQ(p.x, 10 + 2 * 10 + 5);
    EXPECT_FLOAT_EQ(p.y, 10);
}

TEST(ElementTransformationTest, ComposeAppliesTheInnerFirst)
{
    TransformationMatrix outer = scale(TransformationMatrix::identity(), 2, 2);
    TransformationMatrix inner = translate(TransformationMatrix::identity(), 3, 4);
    Point<float> p = apply(compose(outer, inner), {1, 1});
    // (1, 1) moves to (4, 5) and is then doubled; the other order would give (5, 6).
    EXPECT_FLOAT_EQ(p.x, 8);
    EXPECT_FLOAT_EQ(p.y, 10);
    EXPECT_EQ(compose(outer, TransformationMatrix::identity()), outer);
}

TEST(GroupHitboxesTest, TheInnermostPushedElementAnswers)
{
    auto app = App::create(std::make_shared<rizu_test::TestPlatform>());
    app->update([](App& cx) {
        EXPECT_FALSE(GroupHitboxes::get("row", cx));
        GroupHitboxes::push("row", HitboxId{1}, cx);
        GroupHitboxes::push("row", HitboxId{2}, cx);
        EXPECT_EQ(GroupHitboxes::get("row", cx), HitboxId{2});
        GroupHitboxes::pop("row", cx);
        EXPECT_EQ(GroupHitboxes::get("row", cx), HitboxId{1});
        GroupHitboxes::pop("row", cx);
        EXPECT_FALSE(GroupHitboxes::get("row", cx));
        // An emptied group may be popped again; a never-pushed one aborts.
        GroupHitboxes::pop("row", cx);
        // The death test runs its statement in a child process, so the abort does not end this
        // test.
        EXPECT_DEATH(GroupHitboxes::pop("other", cx), "never pushed");
    });
}

TEST(FocusHandleTest, TabSettingsTravelWithTheId)
{
    auto table = std::make_shared<FocusTable>();
    FocusHandle handle(table);
    EXPECT_EQ(handle.tab_index(), 0);
    EXPECT_FALSE(handle.tab_stop());
    handle.set_tab_index(-3).set_tab_stop(true);
    // This handle is built from the id and the table alone, so the settings it reports must be
    // reached through them.
    auto again = FocusHandle::for_id(handle.id(), table);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->tab_index(), -3);
    EXPECT_TRUE(again->tab_stop());
    FocusHandle copy = handle;
    EXPECT_TRUE(copy.tab_stop());
    EXPECT_EQ(handle.debug_form(),
              fmt::format("FocusHandle(FocusId {{ index: {}, version: {} }})", handle.id().index, handle.id().version));
}

} // namespace
} // namespace rizu
