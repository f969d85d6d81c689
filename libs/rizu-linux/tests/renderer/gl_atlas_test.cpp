/*
 * Exercises the glyph and image atlas against real textures, and the shelf packer with plain
 * numbers. Each atlas test passes a key and a build callback to get_or_insert_with. The callback
 * runs only when the key has no tile, so counting its runs shows whether a tile was cached,
 * evicted or never stored. The returned texture_id, a kind plus a slot index, is then used to look
 * up the texture and see whether it is still alive. Tests on the fixture start with an empty
 * atlas, so slot numbers count from zero.
 */
#include "renderer/render_fixture.hpp"
#include "renderer/shelf_allocator.hpp"

namespace rizu_linux::testing {
namespace {

// The callback copies its captures but holds calls as a raw pointer, so the counter must outlive
// it. Passing null skips the counting.
AtlasBuild pixels_of(std::int32_t w, std::int32_t h, std::size_t bytes_per_pixel, int* calls = nullptr)
{
    return [=]() -> xstd::Result<std::optional<AtlasPixels>> {
        if (calls)
            ++*calls;
        return AtlasPixels{{rizu::DevicePixels(w), rizu::DevicePixels(h)},
                           std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * bytes_per_pixel, 7)};
    };
}

// Keys differ only by id here, so repeating an id asks for the same tile.
rizu::RenderGlyphParams glyph(std::uint32_t id)
{
    rizu::RenderGlyphParams p;
    p.glyph_id = id;
    p.font_size = 12;
    return p;
}

class GlAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { shared_renderer(); }
    // Also runs after a failed ASSERT, so textures are released even when a test stops early.
    void TearDown() override { atlas.delete_textures(); }
    GlAtlas atlas;
};

TEST_F(GlAtlasTest, FirstGlyphCreatesOneMonochromeTextureInSlotZeroAndIsCached)
{
    int calls = 0;
    auto tile = atlas.get_or_insert_with(glyph(1), pixels_of(10, 12, 1, &calls));
    // The result has two layers: the outer one is false on error, the inner one is empty when the
    // build had no pixels.
    ASSERT_TRUE(tile && *tile);
    EXPECT_EQ((*tile)->texture_id, (rizu::AtlasTextureId{0, 0}));
    EXPECT_EQ((*tile)->bounds.size.width.value, 10);
    auto texture = atlas.texture((*tile)->texture_id);
    ASSERT_TRUE(texture);
    // A 10x12 item still gets the 1024 minimum on both axes.
    EXPECT_EQ(texture->width, 1024);
    EXPECT_EQ(texture->height, 1024);

    auto again = atlas.get_or_insert_with(glyph(1), pixels_of(10, 12, 1, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ((*again)->tile_id, (*tile)->tile_id);
    // A second glyph shares the texture.
    auto other = atlas.get_or_insert_with(glyph(2), pixels_of(10, 12, 1));
    EXPECT_EQ((*other)->texture_id, (*tile)->texture_id);
    EXPECT_NE((*other)->tile_id, (*tile)->tile_id);
}

TEST_F(GlAtlasTest, TextureSizeFollowsLargeItemsAndOversizedItemsFail)
{
    auto image = atlas.get_or_insert_with(RenderImageParams{1, 0}, pixels_of(2000, 300, 4));
    ASSERT_TRUE(image && *image);
    auto texture = atlas.texture((*image)->texture_id);
    // Each axis grows on its own: 2000 exceeds 1024 and is kept, while 300 is raised to 1024.
    EXPECT_EQ(texture->width, 2000);
    EXPECT_EQ(texture->height, 1024);
    EXPECT_EQ((*image)->texture_id.kind, static_cast<std::uint32_t>(AtlasTextureKind::Polychrome));

    auto huge = atlas.get_or_insert_with(RenderImageParams{2, 0}, pixels_of(20000, 10, 4));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message(), "failed to allocate");
}

TEST_F(GlAtlasTest, RemovingTheLastTileReleasesTheTextureAndItsSlotIsReused)
{
    auto a = atlas.get_or_insert_with(glyph(1), pixels_of(4, 4, 1));
    // Too tall for the first texture: a second one in slot 1.
    auto b = atlas.get_or_insert_with(glyph(2), pixels_of(4, 1500, 1));
    ASSERT_EQ((*b)->texture_id.index, 1u);
    // Slot 0 held only this tile, so its texture goes, but glyph 2 must keep index 1: slots are
    // emptied, not shifted down.
    atlas.remove(glyph(1));
    EXPECT_FALSE(atlas.texture((*a)->texture_id));
    // Removing an absent key must do nothing.
    atlas.remove(glyph(1));
    // The newest texture is tried first, then a new one takes the freed slot.
    auto c = atlas.get_or_insert_with(glyph(3), pixels_of(4, 4, 1));
    EXPECT_EQ((*c)->texture_id.index, 1u);
    // At 1100 wide this cannot fit the 1024-wide texture in slot 1, which forces a new texture.
    auto d = atlas.get_or_insert_with(glyph(4), pixels_of(1100, 10, 1));
    EXPECT_EQ((*d)->texture_id.index, 0u);
    EXPECT_EQ(atlas.texture((*d)->texture_id)->width, 1100);
    EXPECT_EQ(atlas.texture_slot_count(AtlasTextureKind::Monochrome), 2u);
}

// A picture no longer drawn gives its texture back; one drawn in any frame of
// its animation keeps every frame, and glyphs stay whatever is drawn.
TEST_F(GlAtlasTest, ImagesTheFrameDoesNotDrawGiveTheirTexturesBack)
{
    auto sprite = [](const rizu::AtlasTile& tile) {
        rizu::PolychromeSprite s;
        s.tile = tile;
        return s;
    };
    // This picture fills its 2000x1500 texture completely, so the small tiles below land in
    // another one and its eviction shows as a deleted texture.
    auto big = atlas.get_or_insert_with(RenderImageParams{1, 0}, pixels_of(2000, 1500, 4));
    auto first = atlas.get_or_insert_with(RenderImageParams{2, 0}, pixels_of(8, 8, 4));
    auto second = atlas.get_or_insert_with(RenderImageParams{2, 1}, pixels_of(8, 8, 4));
    rizu::RenderGlyphParams emoji = glyph(5);
    emoji.is_emoji = true;
    auto smile = atlas.get_or_insert_with(emoji, pixels_of(8, 8, 4));
    ASSERT_TRUE(big && first && second && smile);
    ASSERT_TRUE(atlas.texture((*big)->texture_id));

    // Only frame 1 of image 2 is listed. The sprites carry tiles, not keys, so the atlas has to
    // trace a tile back to its image to spare frame 0.
    const rizu::PolychromeSprite drawn[] = {sprite(**second), sprite(**smile)};
    atlas.forget_images_not_drawn(drawn);
    EXPECT_FALSE(atlas.texture((*big)->texture_id)) << "the picture's own texture is deleted";
    int builds = 0;
    auto again = atlas.get_or_insert_with(RenderImageParams{2, 0}, pixels_of(8, 8, 4, &builds));
    EXPECT_EQ(builds, 0) << "the other frame of the drawn animation stays";
    EXPECT_EQ((*again)->tile_id, (*first)->tile_id);

    // Each call judges by its own list alone: having been drawn or looked up earlier does not
    // protect image 2.
    atlas.forget_images_not_drawn({});
    (void)atlas.get_or_insert_with(RenderImageParams{2, 1}, pixels_of(8, 8, 4, &builds));
    (void)atlas.get_or_insert_with(emoji, pixels_of(8, 8, 4, &builds));
    EXPECT_EQ(builds, 1) << "the animation is built again, the emoji glyph is not";
}

TEST_F(GlAtlasTest, BuildsWithoutPixelsAreNotCachedAndErrorsPassThrough)
{
    int calls = 0;
    AtlasBuild nothing = [&]() -> xstd::Result<std::optional<AtlasPixels>> {
        ++calls;
        return std::optional<AtlasPixels>{};
    };
    // The dereference opens the outer result, so this checks for an empty optional, not an error.
    EXPECT_FALSE(*atlas.get_or_insert_with(glyph(9), nothing));
    EXPECT_FALSE(*atlas.get_or_insert_with(glyph(9), nothing));
    EXPECT_EQ(calls, 2);

    auto failed = atlas.get_or_insert_with(glyph(10), []() -> xstd::Result<std::optional<AtlasPixels>> {
        return xstd::err("glyph bounds are empty");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "glyph bounds are empty");
    // Pixels shorter than their size are refused, not read past.
    auto short_pixels = atlas.get_or_insert_with(glyph(11), []() -> xstd::Result<std::optional<AtlasPixels>> {
        // A 4x4 monochrome tile needs 16 bytes and gets 3.
        return AtlasPixels{{rizu::DevicePixels(4), rizu::DevicePixels(4)}, std::vector<std::uint8_t>(3)};
    });
    EXPECT_FALSE(short_pixels);
}

TEST_F(GlAtlasTest, KeysPickTheirTextureKind)
{
    // The same glyph id maps to three kinds, decided by the flags alone.
    rizu::RenderGlyphParams emoji = glyph(1);
    emoji.is_emoji = true;
    rizu::RenderGlyphParams subpixel = glyph(1);
    subpixel.subpixel = true;
    EXPECT_EQ(texture_kind_of(glyph(1)), AtlasTextureKind::Monochrome);
    EXPECT_EQ(texture_kind_of(emoji), AtlasTextureKind::Polychrome);
    EXPECT_EQ(texture_kind_of(subpixel), AtlasTextureKind::Subpixel);
    EXPECT_EQ(texture_kind_of(RenderSvgParams{1, {}}), AtlasTextureKind::Monochrome);
    EXPECT_EQ(texture_kind_of(RenderImageParams{1, 0}), AtlasTextureKind::Polychrome);
}

TEST_F(GlAtlasTest, DeviceLossForgetsEveryTile)
{
    int calls = 0;
    ASSERT_TRUE(atlas.get_or_insert_with(glyph(1), pixels_of(4, 4, 1, &calls)));
    atlas.delete_textures();
    atlas.handle_device_lost();
    // Unlike remove, which leaves an empty slot behind, device loss drops the slots themselves.
    EXPECT_EQ(atlas.texture_slot_count(AtlasTextureKind::Monochrome), 0u);
    ASSERT_TRUE(atlas.get_or_insert_with(glyph(1), pixels_of(4, 4, 1, &calls)));
    EXPECT_EQ(calls, 2);
}

TEST(ShelfAllocator, PacksRowsOfSimilarHeightsAndRefusesWhatDoesNotFit)
{
    ShelfAllocator allocator(100, 40);
    auto a = allocator.allocate(60, 10);
    auto b = allocator.allocate(40, 12);
    auto c = allocator.allocate(10, 10);
    ASSERT_TRUE(a && b && c);
    // The 12-tall item joins the row opened by a 10-tall one, so rows are made taller than the
    // item that starts them.
    EXPECT_EQ(b->y, a->y);
    EXPECT_EQ(b->x, 60);
    // The first row is full at 60 + 40 = 100, so c opens the next one at 16, not at 12.
    EXPECT_EQ(c->y, 16);
    // Too wide, too tall and zero-sized requests are refused, and must not use up any height.
    EXPECT_FALSE(allocator.allocate(101, 1));
    EXPECT_FALSE(allocator.allocate(1, 41));
    EXPECT_FALSE(allocator.allocate(0, 5));
    // This fits only if c's row is at most 16 tall: 16 + 16 + 8 = 40.
    EXPECT_TRUE(allocator.allocate(100, 8));
    // Full height: smaller items still go into shelves with room.
    auto d = allocator.allocate(30, 5);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->y, 16);
    // No height is left for a new row, and neither existing row with items has 100 free across.
    EXPECT_FALSE(allocator.allocate(100, 8));
}

} // namespace
} // namespace rizu_linux::testing
