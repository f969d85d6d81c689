/*
 * Draws svg elements in an ElementFixture and inspects what reaches its recording surface:
 * `builds` holds the rasters made for the sprite atlas, `mono` the sprites drawn from them. Assets
 * are put into the fixture after it has opened its window, and then a draw is asked for. The tests
 * follow an icon from its path and style to raster size, sprite bounds, colour and transformation.
 * They also cover loading from files and the cache that outlives a fixture.
 */
#include <rizu-image/svg.hpp>

#include <cmath>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include <rizu/div.hpp>

#include "element_fixture.hpp"

using namespace rizu_image;
using namespace rizu_image_test;

namespace {

// Absolute, so an icon's place doesn't depend on its siblings. The values are logical pixels,
// before the window's scale factor.
StyleRefinement placed(float x, float y, float w, float h)
{
    StyleRefinement style;
    style.position = Position::Absolute;
    style.inset.left = Length(Pixels(x));
    style.inset.top = Length(Pixels(y));
    style.size.width = Length(Pixels(w));
    style.size.height = Length(Pixels(h));
    return style;
}

// Icons placed in a 400 x 300 box.
template <typename... Icons>
AnyElement icons(Icons&&... children)
{
    // The comma fold adds the children to this one box from left to right; std::move is just a
    // cast, so the box can be used again until it is returned.
    Div box = div();
    box.style().size = {Length(Pixels(400)), Length(Pixels(300))};
    (static_cast<void>(std::move(box).child(std::forward<Icons>(children))), ...);
    return std::move(box).into_any_element();
}

// The square fills its picture, so the middle of any raster of it is opaque.
const char* square_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";

// A disc: anti-aliased edges.
const char* disc_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                       R"(<circle cx="5" cy="5" r="4" fill="#3080c0" fill-opacity="0.8"/></svg>)";

// Leaves out the terminating zero, which isn't part of the document.
std::vector<std::uint8_t> bytes_of(const char* text)
{
    return {text, text + std::strlen(text)};
}

} // namespace

TEST(SvgTest, RasterisesAtTwiceTheDeviceSizeAndDrawsAtHalfSizeCentred)
{
    ElementFixture f([](Window&, App&) {
        return icons(svg().path("icons/square.svg").with_style(placed(10, 20, 16, 16)));
    });
    f.assets->assets["icons/square.svg"] = bytes_of(square_svg);
    // Set before the draw: 16 logical pixels become 24 on the device, and twice that gives the 48
    // in the atlas key.
    f.with_window([](Window& w, App&) { w.set_scale_factor(1.5); });
    f.draw();
    ASSERT_EQ(f.surface->builds.size(), 1u);
    EXPECT_EQ(f.surface->builds[0].key, SpriteAtlasKey(SvgAtlasKey{"icons/square.svg", {DevicePixels(48), DevicePixels(48)}}));
    // One byte per pixel: the raster's alpha, opaque inside the square.
    EXPECT_EQ(f.surface->builds[0].pixels.bytes.size(), 48u * 48u);
    // Row 24, column 24: the middle of the raster.
    EXPECT_EQ(f.surface->builds[0].pixels.bytes[48 * 24 + 24], 255);
    ASSERT_EQ(f.surface->mono.size(), 1u);
    const MonochromeSprite& sprite = f.surface->mono[0];
    // The placement times 1.5: (10, 20) goes to (15, 30), and the side of 24 is half the raster's
    // 48.
    EXPECT_EQ(sprite.bounds.origin.x.value, 15.f);
    EXPECT_EQ(sprite.bounds.origin.y.value, 30.f);
    EXPECT_EQ(sprite.bounds.size.width.value, 24.f);
    // No text colour was set on the icon, so this is the default.
    EXPECT_EQ(sprite.color, Hsla::black());
    EXPECT_EQ(sprite.transformation, TransformationMatrix::identity());
}

TEST(SvgTest, OneRasterPerPathAndSizeWhateverTheColour)
{
    ElementFixture f([](Window&, App&) {
        // Same path, place and size as the first icon, so colour is the one difference between
        // them.
        StyleRefinement red = placed(0, 0, 16, 16);
        red.text.color = Hsla{0, 1, 0.5f, 1};
        return icons(svg().path("a.svg").with_style(placed(0, 0, 16, 16)), svg().path("a.svg").with_style(red),
                     svg().path("a.svg").with_style(placed(40, 0, 24, 24)));
    });
    f.assets->assets["a.svg"] = bytes_of(square_svg);
    f.draw();
    // Three sprites from two rasters: the 16-pixel icons share one and the 24-pixel icon needs its
    // own. The colour travels with the sprite, as the raster holds alpha alone.
    EXPECT_EQ(f.surface->builds.size(), 2u);
    ASSERT_EQ(f.surface->mono.size(), 3u);
    std::vector<Hsla> colors;
    for (const auto& s : f.surface->mono)
        colors.push_back(s.color);
    // Searched for, so the test doesn't depend on the order of the sprites.
    EXPECT_NE(std::find(colors.begin(), colors.end(), Hsla{0, 1, 0.5f, 1}), colors.end());
}

TEST(SvgTest, ZeroSizesAreLoggedAndMissingAssetsDrawNothingQuietly)
{
    ElementFixture f([](Window&, App&) {
        // Three ways to draw nothing: a height of zero, a path with no asset behind it, and no
        // path at all.
        return icons(svg().path("a.svg").with_style(placed(0, 0, 16, 0)),
                     svg().path("missing.svg").with_style(placed(0, 0, 16, 16)), svg().with_style(placed(0, 0, 16, 16)));
    });
    f.assets->assets["a.svg"] = bytes_of(square_svg);
    // Only this frame: the window drew once already when it opened.
    xlog::LogCapture capture;
    f.draw();
    EXPECT_TRUE(f.surface->mono.empty());
    auto logged = capture.records(xlog::Level::Error, "rizu::components::svg");
    // One record for three icons: the zero height is reported, and the other two add no error
    // under this target.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "can't render at a zero size");
}

TEST(SvgTest, FilesLoadInTheBackgroundAndTransformationsTurnAboutTheCentre)
{
    std::string path = std::string(VOVUD_TEST_FIXTURES) + "/half_red.svg";
    SvgTransformation quarter_turn;
    quarter_turn.rotation = std::numbers::pi_v<float> / 2;
    // The callback holds `path` and `quarter_turn` by reference and runs at every draw, so both
    // are declared before the fixture and outlive it.
    ElementFixture f([&](Window&, App&) {
        return icons(
            svg().external_path(path).with_style(placed(10, 10, 20, 20)).with_transformation(quarter_turn));
    });
    f.draw();
    EXPECT_TRUE(f.surface->mono.empty()); // still reading
    // The file arrives at no fixed frame, so drawing goes on until a sprite appears.
    f.draw_until([&] { return !f.surface->mono.empty(); });
    ASSERT_EQ(f.surface->mono.size(), 1u);
    const TransformationMatrix& m = f.surface->mono[0].transformation;
    // A quarter turn about (20, 20): the centre stays, (30, 20) goes to (20, 30).
    auto apply = [&](float x, float y) {
        return std::pair(m.rotation_scale[0][0] * x + m.rotation_scale[0][1] * y + m.translation[0],
                         m.rotation_scale[1][0] * x + m.rotation_scale[1][1] * y + m.translation[1]);
    };
    auto [cx, cy] = apply(20, 20);
    // A near comparison, since the cosine of a float quarter turn isn't exactly zero.
    EXPECT_NEAR(cx, 20, 1e-4);
    EXPECT_NEAR(cy, 20, 1e-4);
    auto [px_, py_] = apply(30, 20);
    EXPECT_NEAR(px_, 20, 1e-4);
    EXPECT_NEAR(py_, 30, 1e-4);
}

TEST(SvgTest, AssetIconsAreKeptForTheNextStartAndFilesNever)
{
    // mkdtemp writes the final name over the X's, so it needs a string it can change.
    std::string pattern = (std::filesystem::temp_directory_path() / "rizu-svg-icons-XXXXXX").string();
    // The test doesn't create `dir`; the listing further down throws unless the cache has made it.
    const std::filesystem::path root = ::mkdtemp(pattern.data()), dir = root / "icons";
    const std::string external = std::string(VOVUD_TEST_FIXTURES) + "/half_red.svg";
    // Each call opens a fresh fixture, as a new start would, and the icon cache in `dir` is what
    // the two calls share. It returns the pixels of the first raster built.
    auto icon_pixels = [&](bool with_file) {
        ElementFixture f([&](Window&, App&) {
            Div box = div();
            box.style().size = {Length(Pixels(400)), Length(Pixels(300))};
            StyleRefinement style;
            style.size = {Length(Pixels(16)), Length(Pixels(16))};
            std::move(box).child(svg().path("icons/disc.svg").with_style(style));
            if (with_file)
                std::move(box).child(svg().external_path(external).with_style(style));
            return std::move(box).into_any_element();
        });
        f.assets->assets["icons/disc.svg"] = bytes_of(disc_svg);
        // The cache has to be in place before the first draw that finds the asset, or that raster
        // wouldn't go through it.
        f.app->update([&](App& cx) { image_assets(cx).set_icon_cache(IconCache(dir)); });
        // With the file there are two rasters to wait for, and the file's comes later because it
        // is read in the background.
        f.draw_until([&] { return f.surface->builds.size() == (with_file ? 2u : 1u); });
        EXPECT_EQ(f.surface->builds.size(), with_file ? 2u : 1u);
        // The check above doesn't stop the test, so an empty list must be handled before taking
        // its first entry.
        return f.surface->builds.empty() ? std::vector<std::uint8_t>{} : f.surface->builds[0].pixels.bytes;
    };
    // The count may already have been raised by earlier tests, so differences are compared.
    const std::uint64_t before = svg_module_renders();
    const auto first = icon_pixels(true);
    EXPECT_EQ(svg_module_renders(), before + 2);
    // A 16-pixel icon at scale 1, rasterised at twice the size.
    EXPECT_EQ(first, *IconCache().render(bytes_of(disc_svg), 32, 32, IconCache::Channels::Alpha));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "the asset's raster only";

    // Read again because the direct render above may have raised the count too.
    const std::uint64_t second_start = svg_module_renders();
    EXPECT_EQ(icon_pixels(false), first);
    // No new render, though the pixels are the same: the raster came from the directory.
    EXPECT_EQ(svg_module_renders(), second_start);
    // The checks in this test body don't end it when they fail, so the directory is still removed.
    std::filesystem::remove_all(root);
}
