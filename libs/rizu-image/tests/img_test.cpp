/*
 * Draws image elements in test windows and inspects what reaches the atlas surface: the sprites of
 * the last frame and the tiles built for them. Pictures made in memory have unique ids, so a test
 * can tell from an atlas key which picture was drawn and which of its frames. Time is moved by
 * hand through the fixture, which makes the loading delay and the animation steps exact. Further
 * tests load through HTTP, from memory and from a path, and check which cache is asked for a
 * resource. The last one repeats the upload check on the test platform's own window.
 */
#include <rizu-image/img.hpp>

#include <atomic>
#include <numbers>
#include <thread>

#include <default-http-client/default_http_client.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <rizu/div.hpp>

#include "element_fixture.hpp"

namespace img_test {

using namespace rizu_image;
using namespace rizu_image_test;

namespace {

// A picture of one colour and `frames` frames of `delay` each.
std::shared_ptr<const RenderImage> picture(std::uint32_t w, std::uint32_t h, float scale = 1, std::size_t frames = 1,
                                           std::chrono::milliseconds delay = std::chrono::milliseconds(100))
{
    // Raised for every picture across all tests, so two pictures never share an atlas key by
    // accident.
    static std::uint64_t next_id = 1'000'000;
    RenderImage image;
    image.id = ++next_id;
    image.scale_factor = scale;
    // Casting the width first keeps the byte count out of 32-bit arithmetic. Every byte is 200,
    // alpha included, as these tests look at sizes and keys and not at colours.
    for (std::size_t i = 0; i < frames; ++i)
        image.frames.push_back({w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 200), delay});
    return std::make_shared<const RenderImage>(std::move(image));
}

// Leaves the height unset, so the element has to work it out from the picture.
StyleRefinement width_px(float w)
{
    StyleRefinement style;
    style.size.width = Length(Pixels(w));
    return style;
}

// Strips the unit types so that a sprite can be compared with plain numbers.
Bounds<float> sprite_bounds(const PolychromeSprite& s)
{
    return {{s.bounds.origin.x.value, s.bounds.origin.y.value}, {s.bounds.size.width.value, s.bounds.size.height.value}};
}

// A sprite knows only its tile, so the frame is found by going back from the tile id to the atlas
// key. With no matching tile the result is the largest 64-bit value, which no expected frame index
// equals.
std::uint64_t frame_of(const AtlasSurface& surface, const PolychromeSprite& sprite)
{
    for (const auto& [key, tile] : surface.tiles)
        if (tile.tile_id == sprite.tile.tile_id)
            return std::get<ImageAtlasKey>(key).frame_index;
    return ~0ull;
}

} // namespace

TEST(ImgTest, TakesItsProportionsFromThePictureAndFitsIt)
{
    // The first picture is 400 by 200 with a set width of 100, so its height becomes 100 * 200 /
    // 400 = 50. The second has no size set and a scale factor of 2, so 300 by 150 pixels show at
    // 150 by 75.
    struct Case {
        std::shared_ptr<const RenderImage> image;
        StyleRefinement style;
        Bounds<float> expected;
    } cases[] = {
        {picture(400, 200), width_px(100), {{0, 0}, {100, 50}}},
        {picture(300, 150, 2), {}, {{0, 0}, {150, 75}}},
    };
    for (Case& c : cases) {
        ElementFixture f([&](Window&, App&) { return img(c.image).with_style(c.style).into_any_element(); });
        f.draw();
        ASSERT_EQ(f.surface->poly.size(), 1u);
        EXPECT_EQ(sprite_bounds(f.surface->poly[0]), c.expected);
        ASSERT_EQ(f.surface->builds.size(), 1u);
        EXPECT_EQ(f.surface->builds[0].key, SpriteAtlasKey(ImageAtlasKey{c.image->id, 0}));
        // The upload keeps the picture's own pixel width, 400 in the first case, even though the
        // sprite is drawn 100 wide.
        EXPECT_EQ(f.surface->builds[0].pixels.size.width.value, static_cast<std::int32_t>(c.image->frames[0].width));
    }

    // Cover in a fixed box reaches beyond it, centred; corners come from the
    // style, clamped to the picture.
    auto wide = picture(200, 100);
    ElementFixture f([&](Window&, App&) {
        StyleRefinement style = width_px(100);
        style.size.height = Length(Pixels(100));
        style.corner_radii.top_left = AbsoluteLength(Pixels(500));
        return img(wide).with_style(style).object_fit(ObjectFit::Cover).grayscale(true).into_any_element();
    });
    // Set before drawing, because sprite bounds and corner radii come out in device pixels.
    f.with_window([](Window& w, App&) { w.set_scale_factor(2); });
    f.draw();
    ASSERT_EQ(f.surface->poly.size(), 1u);
    // Cover picks the larger ratio of 100 / 200 and 100 / 100, which is 1, so the picture stays
    // 200 by 100 in a box 100 wide. Centring moves it left by (200 - 100) / 2 = 50, and the window
    // scale doubles everything: x = -100, size 400 by 200.
    EXPECT_EQ(sprite_bounds(f.surface->poly[0]), (Bounds<float>{{-100, 0}, {400, 200}}));
    EXPECT_EQ(f.surface->poly[0].grayscale, 1u);
    EXPECT_EQ(f.surface->poly[0].corner_radii.top_left.value, 100.f); // half of 100 px, doubled
}

TEST(ImgTest, ShowsTheLoadingElementOnlyAfter200msAndTheFallbackOnFailure)
{
    auto spinner = picture(4, 4);
    auto fallback = picture(6, 6);
    // Empty stands for a load in progress. The source closures capture this by reference, so
    // changing it changes what the next draw is told.
    std::optional<ImageResult> answer;
    ElementFixture f([&](Window&, App&) {
        return img(rizu_image::ImageSource::Custom([&](Window&, App&) { return answer; }))
            .with_loading([&] { return img(spinner).into_any_element(); })
            .with_fallback([&] { return img(fallback).into_any_element(); })
            .w(px(50))
            .id("photo")
            .into_any_element();
    });
    f.draw();
    EXPECT_TRUE(f.surface->poly.empty());
    // 150 ms is still short of the 200 ms limit, so even a fresh draw must leave the place empty.
    f.advance(std::chrono::milliseconds(150));
    f.draw();
    EXPECT_TRUE(f.surface->poly.empty());

    // The 200 ms task redraws the view by itself.
    f.advance(std::chrono::milliseconds(60));
    // The clock now stands at 210 ms. The sprite is counted before the next explicit draw, which
    // shows that the delay's own task caused the redraw.
    EXPECT_EQ(f.drawn_polychrome(), 1u);
    f.draw();
    ASSERT_EQ(f.surface->poly.size(), 1u);
    // The newest tile built tells which picture was put on screen, as the spinner and the fallback
    // have different ids.
    EXPECT_EQ(std::get<ImageAtlasKey>(f.surface->builds.back().key).image_id, spinner->id);

    answer = xstd::err("no such picture");
    f.draw();
    ASSERT_EQ(f.surface->poly.size(), 1u);
    EXPECT_EQ(std::get<ImageAtlasKey>(f.surface->builds.back().key).image_id, fallback->id);

    // A load that arrives within 200 ms never shows the loading element.
    answer.reset();
    // A second window with its own element state, so its 200 ms start anew and the spinner shown
    // above can't affect the result.
    ElementFixture quick([&](Window&, App&) {
        return img(rizu_image::ImageSource::Custom([&](Window&, App&) { return answer; }))
            .with_loading([&] { return img(spinner).into_any_element(); })
            .id("quick")
            .into_any_element();
    });
    quick.draw();
    quick.advance(std::chrono::milliseconds(150));
    answer = ImageResult(picture(8, 8));
    quick.draw();
    // Moves the clock to 350 ms, well past the limit, to catch a delay task that still fires after
    // the picture has arrived. The check covers all tiles ever built, not only those of the last
    // draw.
    quick.advance(std::chrono::milliseconds(200));
    quick.draw();
    for (const auto& build : quick.surface->builds)
        EXPECT_NE(std::get<ImageAtlasKey>(build.key).image_id, spinner->id);
}

TEST(ImgTest, AnimatedPicturesAdvanceOneFrameAtATimeCarryingTheRemainder)
{
    auto animated = picture(4, 4, 1, 3, std::chrono::milliseconds(100));
    ElementFixture f([&](Window&, App&) { return img(animated).id("anim").into_any_element(); });
    // Drawn every 16 ms: the index moves at 112 ms (12 ms late, carried) and
    // again at 208 ms, each shown from the frame after.
    std::vector<std::uint64_t> shown;
    // Makes 16 draws, from 0 to 240 ms. The clock moves after the draw, so entry i of the list is
    // what was shown at i * 16 ms.
    for (int t = 0; t <= 240; t += 16) {
        f.draw();
        shown.push_back(frame_of(*f.surface, f.surface->poly.at(0)));
        f.advance(std::chrono::milliseconds(16));
    }
    // Draws 0 to 7 show frame 0, 8 to 13 frame 1, and 14 and 15 frame 2; the second loop
    // overwrites the end of the first. Draw 14 proves the carried 12 ms: counting anew from 112
    // ms, the second step would be due at 212 ms, be noticed at 224 ms and show only at 240 ms.
    std::vector<std::uint64_t> expected(16, 0);
    for (std::size_t i = 8; i < 16; ++i)
        expected[i] = 1; // 128 ms on
    for (std::size_t i = 14; i < 16; ++i)
        expected[i] = 2; // 224 ms on
    EXPECT_EQ(shown, expected);

    // Without an id there is no state: the first frame stays.
    ElementFixture still([&](Window&, App&) { return img(animated).into_any_element(); });
    // The ten draws span 450 ms, several times the 100 ms a frame lasts, so an index that could
    // move would have done so.
    for (int i = 0; i < 10; ++i) {
        still.draw();
        EXPECT_EQ(frame_of(*still.surface, still.surface->poly.at(0)), 0u);
        still.advance(std::chrono::milliseconds(50));
    }
}

TEST(ImgTest, RemoteAndEncodedPicturesLoadInTheBackground)
{
    httplib::Server server;
    server.Get("/pixels.png", [](const httplib::Request&, httplib::Response& res) {
        auto bytes = fixture_bytes("pixels.png");
        res.set_header("Connection", "close");
        res.set_content(std::string(bytes.begin(), bytes.end()), "image/png");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    {
        // The inner scope ends the window and its HTTP client before the server is stopped.
        std::string url = fmt::format("http://127.0.0.1:{}/pixels.png", port);
        // The port is named in the limits because a loopback address is refused by default.
        ElementFixture f([&](Window&, App&) { return img(rizu::ImageSource::from_text(url)).into_any_element(); },
                         std::make_shared<default_http_client::DefaultHttpClient>(),
                         rizu_image::ImageFetchLimits{.public_test_port = static_cast<std::uint16_t>(port)});
        f.draw_until([&] { return !f.surface->poly.empty(); });
        ASSERT_EQ(f.surface->poly.size(), 1u);
        const auto& pixels = f.surface->builds.at(0).pixels;
        EXPECT_EQ(pixels.size.width.value, 2);
        // Rows are packed without padding: width 2 times the height times 4 bytes per pixel.
        EXPECT_EQ(pixels.bytes.size(), 2u * pixels.size.height.value * 4);
    }
    server.stop();
    thread.join();

    // The bytes are already in memory, so only decoding is left to do, yet the picture may still
    // need several draws to appear.
    auto encoded = rizu::Image::from_bytes(rizu::ImageFormat::Gif, fixture_bytes("three_frames.gif"));
    ElementFixture f([&](Window&, App&) { return img(encoded).into_any_element(); });
    f.draw_until([&] { return !f.surface->poly.empty(); });
    EXPECT_EQ(f.surface->poly.size(), 1u);

    // A file that does not exist shows nothing without a fallback.
    ElementFixture missing([&](Window&, App&) {
        return img(ImageResource{ImageResource::Kind::Path, "/nonexistent/x.png"}).into_any_element();
    });
    // Runs the queued tasks before drawing, so the failed load has had its chance to be reported;
    // the element must stay empty while loading and after the failure.
    for (int i = 0; i < 20; ++i) {
        missing.platform->test_dispatcher()->run_until_parked();
        missing.draw();
    }
    EXPECT_TRUE(missing.surface->poly.empty());
}

TEST(ImgTest, ImageStyleDebugForm)
{
    ImageStyle style;
    style.grayscale = true;
    style.object_fit = ObjectFit::ScaleDown;
    // Pins the exact text, with the fit written as its bare name and without a type prefix.
    EXPECT_EQ(style.debug(), "ImageStyle { grayscale: true, object_fit: ScaleDown }");
}

namespace {
// Answers every resource with one picture and records what it was asked.
struct RecordingCache final : ImageCache {
    std::shared_ptr<const RenderImage> answer;
    // Keeps the order and the repeats, so a test can see when a resource was asked for as well as
    // whether it was.
    std::vector<std::string> asked;
    std::optional<ImageResult> load(const ImageResource& resource, Window&, App&) override
    {
        // Answers at once and never with an empty optional, so no loading state comes in between
        // and a single draw is enough.
        asked.push_back(resource.value);
        return ImageResult(answer);
    }
};
} // namespace

TEST(ImgTest, ResourcesComeFromTheImagesOwnCacheElseTheInnermostProvidedCache)
{
    auto outer = std::make_shared<RecordingCache>();
    outer->answer = picture(2, 2);
    auto inner = std::make_shared<RecordingCache>();
    inner->answer = picture(4, 4);
    auto own = std::make_shared<RecordingCache>();
    own->answer = picture(6, 6);
    ElementFixture f([&](Window&, App&) {
        // The provider hands back the same cache on each call, which keeps the record in one place
        // from frame to frame.
        auto provide = [](std::shared_ptr<RecordingCache> cache) {
            return [cache](Window&, App&) -> std::shared_ptr<AnyImageCache> { return cache; };
        };
        auto path = [](const char* p) { return img(ImageResource{ImageResource::Kind::Path, p}); };
        // Four pictures for four cases: directly under the outer cache, below a provider that
        // yields nothing, below an inner cache, and with a cache of its own. The last also sits
        // under the outer provider, yet must not appear in the outer record.
        return div()
            .image_cache_provider(provide(outer))
            .child(path("outer.png"))
            // A provider that yields no cache leaves the outer one in force.
            .child(div()
                       .image_cache_provider([](Window&, App&) { return std::shared_ptr<AnyImageCache>(); })
                       .child(path("still-outer.png")))
            .child(div().image_cache_provider(provide(inner)).child(path("inner.png")))
            .child(path("own.png").image_cache(own))
            .into_any_element();
    });
    // Opening the window may already have asked the caches, so the records are emptied to count a
    // single draw.
    outer->asked.clear();
    inner->asked.clear();
    own->asked.clear();
    f.draw();
    // Asked at layout and again at paint.
    EXPECT_EQ(outer->asked, (std::vector<std::string>{"outer.png", "still-outer.png", "outer.png", "still-outer.png"}));
    EXPECT_EQ(inner->asked, (std::vector<std::string>{"inner.png", "inner.png"}));
    EXPECT_EQ(own->asked, (std::vector<std::string>{"own.png", "own.png"}));
    EXPECT_EQ(f.surface->poly.size(), 4u);
    // A provided cache is in force only while its subtree is being handled; one left on the window
    // would leak into elements outside it.
    EXPECT_FALSE(f.with_window([](Window& w, App&) { return bool(w.image_cache()); }));
}

TEST(ImgTest, TheTestPlatformsOwnWindowUploadsEachFrameOnce)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> app = App::create(platform);
    std::shared_ptr<const RenderImage> shown = picture(3, 2);
    const WindowHandle handle =
        rizu_test::open_built_window(*app, 100, 100, [&](Window&, App&) { return img(shown).into_any_element(); })
            .handle;
    // Returns the number of sprites in the finished frame, so a draw that reuses the uploaded tile
    // still counts as showing the picture.
    auto draw = [&] {
        return app->update([&](App& cx) {
            Window& w = *cx.window(handle.id);
            w.draw(cx);
            return w.rendered_frame().scene.polychrome_sprites().size();
        });
    };
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(draw(), 1u);
    const rizu_test::TestWindow* window = platform->window(handle);
    // Both draws showed a sprite but just one tile was built, so the second draw found the first
    // one's tile by its key of picture id and frame index.
    ASSERT_EQ(window->sprite_tiles.size(), 1u);
    const auto& built = window->sprite_tiles[0];
    EXPECT_EQ(std::get<ImageAtlasKey>(built.key), (ImageAtlasKey{shown->id, 0}));
    // 3 by 2 pixels at 4 bytes make 24 bytes, the whole frame in one upload.
    EXPECT_EQ(built.pixels.bytes.size(), 3u * 2 * 4);
    EXPECT_EQ(built.tile.texture_id.kind, 1u);
}

} // namespace img_test
