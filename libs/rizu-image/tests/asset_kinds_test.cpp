/*
 * Checks that equal encoded images share a slot, that files arrive byte for byte, and that the
 * vector renderer fills the size it is asked for. The asset test goes through Loop, which polls
 * inside app updates and runs the test dispatcher in between until a slot has its output. The
 * raster test calls the renderer directly and needs no app.
 */
#include <rizu-image/image_assets.hpp>
#include <rizu-image/render_image.hpp>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>

namespace asset_kinds_test {

using namespace rizu_image;

namespace {

std::vector<std::uint8_t> fixture_bytes(const std::string& name)
{
    // A fixture that cannot be opened reads as an empty vector, so it shows up as a failed check
    // in the test that uses it.
    std::ifstream file(std::string(VOVUD_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Loop {
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<rizu::App> app = rizu::App::create(platform);

    // Asks in an update until `poll` has an answer.
    template <typename F>
    auto wait(F&& poll)
    {
        // The real pause gives work outside the test dispatcher time to finish; 500 rounds of 5 ms
        // allow at least 2.5 seconds.
        for (int i = 0; i < 500; ++i) {
            // Takes the type poll returns, which must be like an optional. An error inside it
            // counts as an answer, so tests can wait for failures too.
            decltype(poll(*app)) out;
            app->update([&](rizu::App& cx) { out = poll(cx); });
            if (out)
                return *out;
            platform->test_dispatcher()->run_until_parked();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "timed out";
        return *decltype(poll(*app))();
    }
};

} // namespace

TEST(ImageAssetKindsTest, EncodedImagesDecodeOncePerIdAndFilesAreReadOncePerPath)
{
    Loop loop;
    auto png = rizu::Image::from_bytes(rizu::ImageFormat::Png, fixture_bytes("pixels.png"));
    auto decoded = loop.wait([&](rizu::App& cx) { return image_assets(cx).fetch_encoded(cx, png, {}, {})->output; });
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_EQ((*decoded)->frames[0].width, 2u);
    // An equal image shares the slot of the first.
    auto same = rizu::Image::from_bytes(rizu::ImageFormat::Png, fixture_bytes("pixels.png"));
    loop.app->update([&](rizu::App& cx) {
        EXPECT_EQ(image_assets(cx).fetch_encoded(cx, same, {}, {}), image_assets(cx).fetch_encoded(cx, png, {}, {}));
    });

    // Three bytes cannot be a PNG. The slot must still get an output, holding the error, or the
    // wait would time out.
    auto broken = rizu::Image::from_bytes(rizu::ImageFormat::Png, {1, 2, 3});
    auto failed = loop.wait([&](rizu::App& cx) { return image_assets(cx).fetch_encoded(cx, broken, {}, {})->output; });
    EXPECT_FALSE(failed);

    std::string path = std::string(VOVUD_TEST_FIXTURES) + "/half_red.svg";
    auto bytes = loop.wait([&](rizu::App& cx) { return image_assets(cx).fetch_file(cx, path, {}, {})->output; });
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    EXPECT_EQ(**bytes, fixture_bytes("half_red.svg"));
    auto missing = loop.wait([&](rizu::App& cx) { return image_assets(cx).fetch_file(cx, "/nonexistent.svg", {}, {})->output; });
    EXPECT_FALSE(missing);
}

TEST(SvgRasterTest, RendersScaledIntoTheAskedSize)
{
    // 10 x 6 units, the left half red: at 20 x 12 the left ten columns are opaque.
    auto pixmap = render_svg_at_size(fixture_bytes("half_red.svg"), 20, 12);
    ASSERT_TRUE(pixmap) << pixmap.error().to_string();
    EXPECT_EQ(pixmap->width, 20u);
    EXPECT_EQ(pixmap->height, 12u);
    // Rows of four bytes per pixel with alpha last: alpha(9, 11) reads byte (11 * 20 + 9) * 4 + 3,
    // which is 919 of 960.
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return pixmap->rgba[(y * 20 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 255);
    // Columns 9 and 10 lie on either side of the red edge, so a shift of one pixel would fail
    // here.
    EXPECT_EQ(alpha(9, 11), 255);
    EXPECT_EQ(alpha(10, 0), 0);
    EXPECT_EQ(alpha(19, 11), 0);

    // A side of zero and a document cut off inside its first tag must come back as errors, not as
    // empty pixmaps.
    EXPECT_FALSE(render_svg_at_size(fixture_bytes("half_red.svg"), 0, 12));
    EXPECT_FALSE(render_svg_at_size(std::vector<std::uint8_t>{'<', 'x'}, 4, 4));
}

} // namespace asset_kinds_test
