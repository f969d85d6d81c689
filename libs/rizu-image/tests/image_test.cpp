/*
 * Checks how encoded pictures turn into BGRA frames and how picture resources are fetched, limited
 * and remembered. The decoder tests are synchronous: fixture bytes go in, and sizes, delays and
 * pixels are compared. The loading tests run a real HTTP server on a loopback port in its own
 * thread, while the app runs on a test platform whose queued tasks move only when the test runs
 * them. A load therefore needs repeated rounds of asking, running tasks and a short sleep. The
 * last test follows the same path through a view, where the finished load has to cause the second
 * render by itself.
 */
#include <rizu-image/image_assets.hpp>
#include <rizu-image/render_image.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <default-http-client/default_http_client.hpp>
#include <gtest/gtest.h>
#include <httplib.h>
#include <xlog/capture.hpp>

#include <rizu-test/test_platform.hpp>
#include <rizu/color.hpp>
#include <rizu/elements/empty.hpp>
#include <rizu/view.hpp>

using namespace rizu_image;

namespace {

// Reads the whole file in binary mode, so no byte is translated on the way. A file that can't be
// opened gives an empty vector rather than an error, and the failure then shows up in the decode
// that follows.
std::vector<std::uint8_t> fixture(const std::string& name)
{
    std::ifstream file(std::string(VOVUD_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Dereferences the resource without a check, so the text has to be one that names a resource, such
// as an address or an asset path.
ImageResource from_text(std::string_view text)
{
    return *rizu::ImageSource::from_text(text).resource();
}

using Pixel = std::array<std::uint8_t, 4>;

// The index counts pixels, not bytes: in a 2 by 2 frame, i = 3 reads bytes 12 to 15. There is no
// bounds check, so callers first make sure the frame exists.
Pixel pixel(const ImageFrame& frame, std::size_t i)
{
    return {frame.bgra[i * 4], frame.bgra[i * 4 + 1], frame.bgra[i * 4 + 2], frame.bgra[i * 4 + 3]};
}

// Written in BGRA order, which is why red carries its 255 in the third place and blue in the
// first.
constexpr Pixel red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255};

} // namespace

TEST(ImageDecoderTest, EveryRasterFixtureDecodesToBgraFrames)
{
    struct Case {
        const char* file;
        Pixel last;
    };
    // Alpha is straight, not premultiplied: half transparent white keeps 255 in its colour
    // channels. The BMP case expects the same corner fully opaque.
    constexpr Pixel half_white{255, 255, 255, 128}, white{255, 255, 255, 255};
    for (const Case& c : {Case{"pixels.png", half_white}, Case{"pixels.webp", half_white},
                          Case{"pixels.tiff", half_white}, Case{"pixels.qoi", half_white},
                          Case{"pixels.exr", half_white}, Case{"pixels.ico", half_white},
                          Case{"pixels.bmp", white}}) {
        SCOPED_TRACE(c.file);
        auto image = decode_bytes(fixture(c.file));
        // Stops the test on a failed decode, because the lines below dereference the result and
        // its first frame.
        ASSERT_TRUE(image) << image.error().to_string();
        ASSERT_EQ(image->frames.size(), 1u);
        const ImageFrame& frame = image->frames[0];
        EXPECT_EQ(frame.width, 2u);
        EXPECT_EQ(frame.height, 2u);
        EXPECT_EQ(frame.delay.count(), 0);
        EXPECT_EQ(image->scale_factor, 1.0f);
        EXPECT_EQ(pixel(frame, 0), red);
        EXPECT_EQ(pixel(frame, 1), green);
        EXPECT_EQ(pixel(frame, 2), blue);
        EXPECT_EQ(pixel(frame, 3), c.last);
    }

    // JPEG is lossy, so the red pixel is checked within a margin of 10 instead of for equality.
    // Alpha has to be exactly 255, as the format carries none.
    auto jpeg = decode_bytes(fixture("red.jpg"));
    ASSERT_TRUE(jpeg);
    Pixel p = pixel(jpeg->frames[0], 0);
    EXPECT_LT(p[0], 10);
    EXPECT_GT(p[2], 245);
    EXPECT_EQ(p[3], 255);
}

TEST(ImageDecoderTest, AnimatedFormatsKeepEveryFrameWithItsDelay)
{
    auto gif = decode_bytes(fixture("three_frames.gif"));
    ASSERT_TRUE(gif) << gif.error().to_string();
    ASSERT_EQ(gif->frames.size(), 3u);
    // Three different delays show that timing is kept per frame; one shared value for the whole
    // animation would fail here.
    EXPECT_EQ(gif->frames[0].delay.count(), 100);
    EXPECT_EQ(gif->frames[1].delay.count(), 200);
    EXPECT_EQ(gif->frames[2].delay.count(), 300);
    EXPECT_EQ(pixel(gif->frames[0], 0), red);
    EXPECT_EQ(pixel(gif->frames[1], 3), green);
    EXPECT_EQ(pixel(gif->frames[2], 0), blue);

    auto webp = decode_bytes(fixture("animated.webp"));
    ASSERT_TRUE(webp) << webp.error().to_string();
    ASSERT_EQ(webp->frames.size(), 2u);
    EXPECT_EQ(webp->frames[0].delay.count(), 40);
    EXPECT_EQ(webp->frames[1].delay.count(), 60);
    EXPECT_EQ(pixel(webp->frames[1], 0), green);

    // A WebP held in memory is decoded as one image; ids grow per decode.
    auto still = decode_image(rizu::Image{rizu::ImageFormat::Webp, fixture("animated.webp"), 1});
    // The same bytes gave two frames through decode_bytes above, so the single frame here comes
    // from the entry point and not from the data.
    ASSERT_TRUE(still);
    EXPECT_EQ(still->frames.size(), 1u);
    EXPECT_GT(still->id, webp->id);
}

TEST(ImageDecoderTest, SvgRastersAtTwiceItsSizeWithStraightAlpha)
{
    auto svg = decode_bytes(fixture("half_red.svg"));
    ASSERT_TRUE(svg) << svg.error().to_string();
    EXPECT_EQ(svg->scale_factor, 2.0f);
    // The raster is 20 by 12 at a scale factor of 2, so the natural size is 20 / 2 = 10 by 12 / 2
    // = 6. Layout code needs the natural size, the atlas the raster size.
    EXPECT_EQ(svg->frames[0].width, 20u);
    EXPECT_EQ(svg->frames[0].height, 12u);
    EXPECT_EQ(svg->natural_width(), 10.0f);
    EXPECT_EQ(svg->natural_height(), 6.0f);
    EXPECT_EQ(pixel(svg->frames[0], 0), red);
    // Pixel 19 is the last of the 20 in the top row, on the side the drawing leaves empty, so it
    // must be fully transparent with zero colour.
    EXPECT_EQ(pixel(svg->frames[0], 19), (Pixel{0, 0, 0, 0}));

    // Two ways to fail: bytes that match no known format, and bytes that contradict the format
    // they are declared as. Both must give an error result instead of a picture.
    EXPECT_FALSE(decode_bytes(std::vector<std::uint8_t>{'n', 'o', 't'}));
    EXPECT_FALSE(decode_image(rizu::Image{rizu::ImageFormat::Png, {1, 2, 3}, 0}));
}

TEST(ImageDecoderTest, PixelConversions)
{
    // Three RGBA pixels for three cases. The half transparent one is divided by its alpha and
    // comes out as 254, not 255, so the rounding is pinned too. The one with alpha 0 stays all
    // zero, where a plain division would divide by zero. The opaque one only has its first and
    // third bytes swapped: 10, 20, 30 becomes 30, 20, 10.
    std::vector<std::uint8_t> premultiplied{128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255};
    ASSERT_TRUE(premultiplied_rgba_to_bgra(premultiplied));
    EXPECT_EQ(premultiplied, (std::vector<std::uint8_t>{0, 0, 254, 128, 0, 0, 0, 0, 30, 20, 10, 255}));

    // Five bytes are one whole pixel and a stray byte, which has to be reported and not silently
    // cut off.
    std::vector<std::uint8_t> odd{1, 2, 3, 4, 5};
    auto swapped = rizu::swap_r_and_b(odd);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().to_string(), "swap_r_and_b value must be a multiple of 4");
}

namespace {

// Holds an app with its image assets and a local server for one test. The counters are atomic
// because the handlers raise them on server threads while the test reads them on its own.
struct AssetFixture {
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<rizu::App> app = rizu::App::create(platform);
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> not_found_hits{0};
    std::atomic<int> pixel_hits{0};
    std::atomic<int> credential_headers{0};

    AssetFixture()
    {
        // The body has two lines, and the first ends in spaces. That lets a test tell whether an
        // error message takes just the first line and trims it.
        server.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
            ++not_found_hits;
            res.set_header("Connection", "close");
            res.status = 404;
            res.set_content("<h1>Not Found</h1>  \n<p>nothing here</p>\n", "text/html");
        });
        server.Get("/pixels.png", [this](const httplib::Request& req, httplib::Response& res) {
            ++pixel_hits;
            // Adds one per credential header found, so a single request can raise the counter by
            // up to four; the tests expect it to stay at zero.
            for (const char* name : {"Authorization", "Cookie", "x-api-key", "x-goog-api-key"})
                if (req.has_header(name))
                    ++credential_headers;
            auto bytes = fixture("pixels.png");
            res.set_header("Connection", "close");
            res.set_content(std::string(bytes.begin(), bytes.end()), "image/png");
        });
        // Binding picks a free port and comes before the thread starts, so the port is known when
        // the addresses and limits are built from it.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // The test server's port stands in for a public host.
        use_limits({.public_test_port = static_cast<std::uint16_t>(port)});
    }
    // Stopping makes listen_after_bind return, which lets the join finish. Without the join,
    // destroying a running std::thread would end the process, and the handlers still use this
    // object's counters.
    ~AssetFixture()
    {
        server.stop();
        thread.join();
    }
    // Replaces the global ImageAssets as a whole, so earlier answers are gone and the same address
    // is fetched again under the new limits. The asset source is empty, which makes every embedded
    // path fail.
    void use_limits(ImageFetchLimits limits)
    {
        app->update([&](rizu::App& cx) {
            cx.set_global(ImageAssets(std::make_shared<default_http_client::DefaultHttpClient>(),
                                      std::make_shared<EmptyAssetSource>(), limits));
        });
    }
    std::string url(const char* path) const { return fmt::format("http://127.0.0.1:{}{}", port, path); }

    // Asks in an update until the load has an answer.
    ImageResult wait_for(const ImageResource& resource)
    {
        // Gives up after 500 rounds of at least 10 ms, about five seconds. Asking again is
        // harmless, since a repeated request joins the load already begun. The sleep gives the
        // server thread time to answer between the runs of the app's tasks. A timeout comes back
        // as an error result, the same type as a failed load.
        for (int i = 0; i < 500; ++i) {
            std::optional<ImageResult> out;
            app->update([&](rizu::App& cx) {
                auto [slot, first] = cx.global<ImageAssets>().fetch(cx, resource, std::nullopt, std::nullopt);
                out = slot->output;
            });
            if (out)
                return *out;
            platform->test_dispatcher()->run_until_parked();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return xstd::err("timed out");
    }
};

} // namespace

TEST(ImageAssetsTest, BadStatusFailsWithTheFirstBodyLineAndIsAskedOnce)
{
    AssetFixture f;
    // Has to exist before the load starts, or the log record of the failure would be missed.
    xlog::LogCapture capture;
    auto resource = from_text(f.url("/missing.png"));
    ASSERT_EQ(resource.kind, ImageResource::Kind::Uri);
    auto first = f.wait_for(resource);
    ASSERT_FALSE(first);
    std::string message = first.error().to_string();
    EXPECT_NE(message.find("404"), std::string::npos) << message;
    EXPECT_NE(message.find("<h1>Not Found</h1>"), std::string::npos) << message;
    EXPECT_EQ(message.find("nothing here"), std::string::npos) << message;
    EXPECT_EQ(message.back(), '>') << "trailing white space removed";

    // The failure is remembered like a picture would be: the second request gets the same message,
    // the server sees no second hit and nothing more is logged.
    auto again = f.wait_for(resource);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().to_string(), message);
    EXPECT_EQ(f.not_found_hits.load(), 1);
    auto logged = capture.records(xlog::Level::Error, "rizu::asset::asset_logger");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "Failed to load asset: " + message);
}

TEST(ImageAssetsTest, RemoteAndFileImagesLoadAndMissingEmbeddedAssetsFail)
{
    AssetFixture f;
    auto remote = f.wait_for(from_text(f.url("/pixels.png")));
    ASSERT_TRUE(remote) << remote.error().to_string();
    EXPECT_EQ((*remote)->frames[0].width, 2u);

    auto file = f.wait_for(ImageResource{ImageResource::Kind::Path, std::string(VOVUD_TEST_FIXTURES) + "/three_frames.gif"});
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->frames.size(), 3u);

    auto missing_file = f.wait_for(ImageResource{ImageResource::Kind::Path, "/nonexistent/image.png"});
    EXPECT_FALSE(missing_file);

    // Text without a scheme is taken as the path of an embedded asset, and the error names that
    // path.
    auto embedded = f.wait_for(from_text("icons/x.svg"));
    ASSERT_FALSE(embedded);
    EXPECT_EQ(embedded.error().to_string(), "Embedded resource not found: icons/x.svg");
}

TEST(ImageAssetsTest, AddressesReachOnlyPublicHostsWithoutCredentialsAndWithinTheLimit)
{
    AssetFixture f;
    auto shown = f.wait_for(from_text(f.url("/pixels.png")));
    ASSERT_TRUE(shown) << shown.error().to_string();
    EXPECT_EQ(f.credential_headers.load(), 0);

    // By default this machine is out of reach, by any name.
    f.use_limits({});
    // Three spellings of this machine: an IPv4 literal, a host name, and an IPv6 literal behind an
    // upper-case scheme. None may slip past the address check.
    for (std::string url : {f.url("/pixels.png"), fmt::format("http://localhost:{}/pixels.png", f.port),
                            fmt::format("HTTP://[::1]:{}/pixels.png", f.port)}) {
        auto refused = f.wait_for(from_text(url));
        ASSERT_FALSE(refused) << url;
        EXPECT_NE(refused.error().to_string().find("is a local or private address"), std::string::npos)
            << refused.error().to_string();
    }
    // The count is still the one from the allowed load, so the refused addresses caused no request
    // to this handler.
    EXPECT_EQ(f.pixel_hits.load(), 1);

    // A body of exactly the limit is taken; one byte more is not.
    const std::uint64_t size = fixture("pixels.png").size();
    for (std::uint64_t limit : {std::uint64_t{16}, size - 1, size}) {
        SCOPED_TRACE(limit);
        // The port has to be given again because the limits are replaced as a whole; without it
        // the load would be refused as a local address before the size mattered.
        f.use_limits({.max_bytes = limit, .public_test_port = static_cast<std::uint16_t>(f.port)});
        auto capped = f.wait_for(from_text(f.url("/pixels.png")));
        if (limit == size) {
            EXPECT_TRUE(capped) << capped.error().to_string();
            continue;
        }
        ASSERT_FALSE(capped);
        EXPECT_NE(capped.error().to_string().find(fmt::format("larger than {} bytes", limit)), std::string::npos)
            << capped.error().to_string();
    }
}

namespace {
// The view belongs to the app, so it reports through pointers to the test's own variables: how
// often it rendered and what the latest render saw.
struct Picture {
    std::string url;
    int* renders;
    std::optional<ImageResult>* seen;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<Picture>& cx)
    {
        ++*renders;
        *seen = use_image(window, cx.app, from_text(url));
        return rizu::AnyElement::from(rizu::Empty{});
    }
};
} // namespace

TEST(ImageAssetsTest, TheFirstRequestingViewIsNotifiedAtTheNextFrameOnceLoaded)
{
    AssetFixture f;
    int renders = 0;
    std::optional<ImageResult> seen;
    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed({{rizu::Pixels(0), rizu::Pixels(0)}, {rizu::Pixels(100), rizu::Pixels(100)}});
    auto handle = f.app->open_window<Picture>(options, [&](rizu::Window& window, rizu::App& cx) {
        auto picture = cx.new_entity<Picture>([&] { return Picture{f.url("/pixels.png"), &renders, &seen}; });
        window.set_root_view(rizu::AnyView::from(picture));
        return picture;
    });
    ASSERT_TRUE(handle);
    EXPECT_EQ(renders, 1);
    // Empty means the load is still under way, which differs from a result holding an error.
    EXPECT_FALSE(seen);
    // Loops until a render has seen an answer. The test never asks for a render of the view
    // itself; it only runs tasks and frame requests, so the second render has to come from the
    // load.
    for (int i = 0; i < 500 && !seen; ++i) {
        f.platform->test_dispatcher()->run_until_parked();
        // The platform's frame request runs the window's next-frame callbacks.
        f.app->update([&](rizu::App& cx) {
            cx.update_window(*handle, [](rizu::Window& w, rizu::App& app) {
                w.request_frame({}, app);
            });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(seen);
    EXPECT_TRUE(*seen);
    // One render for opening and one for the finished load: the frames requested while waiting
    // must not render the view again.
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(f.app->global<ImageAssets>().len(), 1u);
}
