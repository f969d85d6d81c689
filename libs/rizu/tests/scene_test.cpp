/*
 * Checks how a Scene records, orders, sorts, batches and replays primitives. The helpers build
 * quads and sprites under a mask of 1000 by 1000 unless a test narrows it. The tests insert into a
 * Scene and read the orders given at insertion from the per-kind arrays. Where primitives are to
 * be sorted or batched, finish() comes first, since batches are index ranges into the sorted
 * arrays.
 */
#include <algorithm>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "rizu/scene.hpp"

using namespace rizu;

namespace {

ScaledBounds scaled_rect(float x, float y, float w, float h)
{
    return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(w), ScaledPixels(h)}};
}

ScaledMask mask(float x, float y, float w, float h) { return ScaledMask::covering(scaled_rect(x, y, w, h)); }

Quad quad(ScaledBounds b, ScaledMask m = mask(0, 0, 1000, 1000))
{
    Quad q;
    q.bounds = b;
    q.content_mask = m;
    return q;
}

// Tile and texture are parameters because both steer the result: finish() sorts sprites of one
// order by tile id, and batches() starts a new range where the texture changes.
MonochromeSprite sprite(ScaledBounds b, std::uint32_t tile_id, std::uint32_t texture)
{
    MonochromeSprite s;
    s.bounds = b;
    s.content_mask = mask(0, 0, 1000, 1000);
    s.tile.tile_id = tile_id;
    s.tile.texture_id = {texture, 0};
    return s;
}

} // namespace

TEST(Scene, FullyClippedPrimitivesAreNotRecorded)
{
    Scene scene;
    scene.insert_primitive(quad(scaled_rect(200, 200, 10, 10), mask(0, 0, 100, 100)));
    // Starts at x = 100, just where the mask ends. A shared edge leaves an overlap of zero width,
    // which counts as clipped.
    scene.insert_primitive(quad(scaled_rect(100, 0, 10, 10), mask(0, 0, 100, 100)));
    scene.insert_primitive(quad(scaled_rect(10, 10, 0, 10), mask(0, 0, 100, 100)));
    EXPECT_EQ(scene.len(), 0u);
    EXPECT_TRUE(scene.quads().empty());
    EXPECT_FALSE(scene.draw_order_tree().root());

    // A shadow is clipped by its element, even where its blur would reach in.
    Shadow shadow;
    shadow.element_bounds = scaled_rect(110, 0, 10, 10);
    // Spans x from 90 to 130, so 10 pixels lie inside the mask and this rectangle alone would keep
    // the shadow. The element starts at 110 and is out.
    shadow.bounds = scaled_rect(90, 0, 40, 10);
    shadow.content_mask = mask(0, 0, 100, 100);
    scene.insert_primitive(shadow);
    EXPECT_EQ(scene.len(), 0u);

    // Covers 95 to 105 on both axes, so a 5 by 5 corner shows, which is enough to be recorded. It
    // gets order 1 because the four dropped primitives used up none.
    scene.insert_primitive(quad(scaled_rect(95, 95, 10, 10), mask(0, 0, 100, 100)));
    ASSERT_EQ(scene.quads().size(), 1u);
    EXPECT_EQ(scene.quads()[0].order, 1u);
    EXPECT_EQ(scene.len(), 1u);
}

TEST(Scene, LayersShareOneOrderAndOneTreeEntry)
{
    Scene scene;
    // The layer takes order 1 and the sprites inserted while it is open share it. They add no tree
    // entries of their own, hence the single node below.
    scene.push_layer(scaled_rect(0, 0, 100, 20));
    scene.insert_primitive(sprite(scaled_rect(0, 0, 10, 10), 1, 0));
    scene.insert_primitive(sprite(scaled_rect(50, 0, 10, 10), 2, 0));
    scene.pop_layer();
    ASSERT_EQ(scene.monochrome_sprites().size(), 2u);
    EXPECT_EQ(scene.monochrome_sprites()[0].order, 1u);
    EXPECT_EQ(scene.monochrome_sprites()[1].order, 1u);
    EXPECT_EQ(scene.draw_order_tree().nodes().size(), 1u);
    // len() counts operations, not primitives: the push, two sprites and the pop make 4. The stray
    // pop below is recorded too and makes 5.
    EXPECT_EQ(scene.len(), 4u);
    scene.pop_layer(); // unbalanced: only logged
    EXPECT_EQ(scene.len(), 5u);
}

TEST(Scene, FinishSortsByOrderThenTile)
{
    Scene scene;
    scene.push_layer(scaled_rect(0, 0, 10, 10));      // order 1
    scene.push_layer(scaled_rect(0, 0, 10, 10));      // order 2
    scene.insert_primitive(quad(scaled_rect(0, 0, 5, 5)));
    scene.insert_primitive(sprite(scaled_rect(0, 0, 5, 5), 9, 0));
    // Closing the inner layer brings back order 1, so the arrays are out of order until finish():
    // the sprites come in as (2, 9), (1, 3), (1, 1) by order and tile.
    scene.pop_layer();
    scene.insert_primitive(quad(scaled_rect(0, 0, 6, 6)));
    scene.insert_primitive(sprite(scaled_rect(0, 0, 5, 5), 3, 0));
    scene.insert_primitive(sprite(scaled_rect(0, 0, 5, 5), 1, 0));
    scene.pop_layer();
    scene.finish();
    ASSERT_EQ(scene.quads().size(), 2u);
    EXPECT_EQ(scene.quads()[0].order, 1u);
    EXPECT_EQ(scene.quads()[0].bounds.size.width.value, 6);
    EXPECT_EQ(scene.quads()[1].order, 2u);
    std::vector<std::uint32_t> tiles;
    for (const auto& s : scene.monochrome_sprites())
        tiles.push_back(s.tile.tile_id);
    EXPECT_EQ(tiles, (std::vector<std::uint32_t>{1, 3, 9}));
}

TEST(Scene, FinishIsAStableSortOfAShuffledTextScene)
{
    // Lines of glyphs, each line a layer, every third with a nested one in
    // its middle (a link): a layer's glyphs share its order, the line's
    // glyphs after the link come after the link's higher order, tiles repeat
    // within an order, and each glyph's place tells it apart.
    Scene scene;
    std::uint32_t seed = 7;
    // A linear congruential generator with a fixed seed, wrapping at 32 bits, so each run builds
    // the same scene. The shift leaves values from 0 to 65535.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Tiles close together on most lines, far apart on every fifth, and
    // lines short and long.
    auto glyph = [&](int line, int at) {
        // The remainder gives ids 0 to 15, so a line of 25 or 100 glyphs must repeat some, and
        // such ties are what can show stability. The product is at most 65535 * 7919 = 518971665
        // and fits 32 bits.
        const std::uint32_t tile = line % 5 == 0 ? next() * 7919u : next() % 16;
        // The last glyph of a long line, at = 99, ends at x = 998, still inside the mask, so none
        // is dropped by clipping.
        scene.insert_primitive(
            sprite(scaled_rect(static_cast<float>(at * 10), static_cast<float>(line * 14), 8, 12), tile, 0));
    };
    for (int line = 0; line < 40; ++line) {
        scene.push_layer(scaled_rect(0, static_cast<float>(line * 14), 1000, 14));
        // Both lengths exceed 14, so a nested layer opened before glyph 10 is always closed after
        // glyph 14.
        for (int at = 0; at < (line % 2 == 0 ? 25 : 100); ++at) {
            const bool link = line % 3 == 0;
            if (link && at == 10)
                scene.push_layer(scaled_rect(100, static_cast<float>(line * 14), 50, 14));
            glyph(line, at);
            if (link && at == 14)
                scene.pop_layer();
        }
        scene.pop_layer();
    }
    auto by_order_then_tile = [](const auto& a, const auto& b) {
        return std::tie(a.order, a.tile.tile_id) < std::tie(b.order, b.tile.tile_id);
    };
    // Copied while the array still has insertion order. The two checks below prove that there is
    // something to sort; without them a finish() that did nothing could pass.
    std::vector<MonochromeSprite> expected = scene.monochrome_sprites();
    ASSERT_FALSE(std::is_sorted(expected.begin(), expected.end(), by_order_then_tile));
    ASSERT_FALSE(std::is_sorted(expected.begin(), expected.end(),
                                [](const auto& a, const auto& b) { return a.order < b.order; }));
    std::stable_sort(expected.begin(), expected.end(), by_order_then_tile);
    scene.finish();
    const auto& sorted = scene.monochrome_sprites();
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted[i].order, expected[i].order) << i;
        EXPECT_EQ(sorted[i].tile.tile_id, expected[i].tile.tile_id) << i;
        // Order and tile would agree after an unstable sort as well. The origin shows whether
        // glyphs with equal keys were swapped.
        EXPECT_EQ(sorted[i].bounds.origin.x.value, expected[i].bounds.origin.x.value) << i;
        EXPECT_EQ(sorted[i].bounds.origin.y.value, expected[i].bounds.origin.y.value) << i;
    }
}

TEST(Scene, BatchesFollowOrderKindAndTexture)
{
    // start and end index the array of the batch's own kind, with end one past the last: {Quad, 0,
    // 2} covers quads 0 and 1.
    struct Expected {
        PrimitiveKind kind;
        std::uint32_t start, end;
    };
    auto check = [](const Scene& scene, std::vector<Expected> expected) {
        auto batches = scene.batches();
        ASSERT_EQ(batches.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(batches[i].kind, expected[i].kind) << i;
            EXPECT_EQ(batches[i].start, expected[i].start) << i;
            EXPECT_EQ(batches[i].end, expected[i].end) << i;
        }
    };

    Scene empty;
    check(empty, {});

    // Equal orders: the quad (kind 1) before the sprite (kind 5).
    Scene same_order;
    same_order.push_layer(scaled_rect(0, 0, 100, 100));
    same_order.insert_primitive(sprite(scaled_rect(0, 0, 10, 10), 1, 0));
    same_order.insert_primitive(quad(scaled_rect(0, 0, 10, 10)));
    same_order.pop_layer();
    same_order.finish();
    check(same_order, {{PrimitiveKind::Quad, 0, 1}, {PrimitiveKind::MonochromeSprite, 0, 1}});

    // Three sprites of one order, the middle one on another texture.
    Scene textures;
    textures.push_layer(scaled_rect(0, 0, 100, 100));
    textures.insert_primitive(sprite(scaled_rect(0, 0, 10, 10), 1, 0));
    textures.insert_primitive(sprite(scaled_rect(10, 0, 10, 10), 2, 1));
    // Has the first sprite's texture, but tile 2 sorts between them. Batches keep the sorted
    // sequence, so the two are not joined and three ranges come out.
    textures.insert_primitive(sprite(scaled_rect(20, 0, 10, 10), 3, 0));
    textures.pop_layer();
    textures.finish();
    auto texture_batches = textures.batches();
    check(textures, {{PrimitiveKind::MonochromeSprite, 0, 1},
                     {PrimitiveKind::MonochromeSprite, 1, 2},
                     {PrimitiveKind::MonochromeSprite, 2, 3}});
    EXPECT_EQ(texture_batches[1].texture_id, (AtlasTextureId{1, 0}));

    // Runs merge until another kind's order comes between them.
    Scene runs;
    runs.insert_primitive(quad(scaled_rect(0, 0, 10, 10)));
    runs.insert_primitive(quad(scaled_rect(20, 0, 10, 10)));
    Shadow shadow;
    shadow.element_bounds = scaled_rect(0, 0, 10, 10);
    shadow.content_mask = mask(0, 0, 1000, 1000);
    runs.insert_primitive(shadow);
    // Touches nothing inserted before it, yet is expected after the shadow. Its order must
    // therefore be higher than the shadow's, which ends the first run at two quads.
    runs.insert_primitive(quad(scaled_rect(40, 0, 10, 10)));
    runs.finish();
    check(runs, {{PrimitiveKind::Quad, 0, 2}, {PrimitiveKind::Shadow, 0, 1}, {PrimitiveKind::Quad, 2, 3}});
}

TEST(Scene, ReplayReinsertsWithFreshOrdersAndClipping)
{
    Scene previous;
    previous.insert_primitive(quad(scaled_rect(0, 0, 10, 10)));
    previous.push_layer(scaled_rect(0, 0, 50, 50));
    previous.insert_primitive(sprite(scaled_rect(0, 0, 10, 10), 1, 0));
    previous.pop_layer();
    Underline underline;
    underline.bounds = scaled_rect(0, 20, 30, 2);
    underline.content_mask = mask(0, 0, 1000, 1000);
    previous.insert_primitive(underline);

    Scene next;
    next.insert_primitive(quad(scaled_rect(500, 500, 10, 10)));
    // Five operations are replayed: quad, push, sprite, pop, underline. Their orders in previous
    // were 1, 2 and 3; here the quad already in next holds 1, so they become 2, 3 and 4.
    next.replay(0, previous.len(), previous);
    EXPECT_EQ(next.len(), 1 + previous.len());
    ASSERT_EQ(next.quads().size(), 2u);
    EXPECT_EQ(next.quads()[1].order, 2u);
    ASSERT_EQ(next.monochrome_sprites().size(), 1u);
    EXPECT_EQ(next.monochrome_sprites()[0].order, 3u);
    ASSERT_EQ(next.underlines().size(), 1u);
    EXPECT_EQ(next.underlines()[0].order, 4u);
    EXPECT_EQ(next.layer_depth(), 0u);

    Scene partial;
    // The range is half open and takes operations 1 and 2, the push and the sprite. The pop is
    // operation 3, so the layer stays open.
    partial.replay(1, 3, previous);
    EXPECT_EQ(partial.len(), 2u);
    EXPECT_EQ(partial.layer_depth(), 1u);
}

TEST(SceneDeathTest, ReplayPastTheEndStops)
{
    Scene previous;
    previous.insert_primitive(quad(scaled_rect(0, 0, 10, 10)));
    Scene next;
    EXPECT_DEATH(next.replay(0, 2, previous), "range end index 2 out of range for slice of length 1");
}

TEST(Scene, ClearKeepsNothingAndRestartsOrders)
{
    Scene scene;
    scene.insert_primitive(quad(scaled_rect(0, 0, 10, 10)));
    scene.push_layer(scaled_rect(0, 0, 10, 10));
    // A layer is still open here. Had it survived, the quad below would take its order, 2, instead
    // of a fresh 1.
    scene.clear();
    EXPECT_EQ(scene.len(), 0u);
    EXPECT_EQ(scene.layer_depth(), 0u);
    scene.insert_primitive(quad(scaled_rect(0, 0, 10, 10)));
    EXPECT_EQ(scene.quads()[0].order, 1u);
}
