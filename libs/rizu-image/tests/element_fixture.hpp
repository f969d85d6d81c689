/*
 * Lets tests inspect what an element draws without a screen. ElementFixture installs the image
 * assets, opens the window and then gives it an AtlasSurface, keeping a plain pointer to read
 * from. Drawing fills the window's scene and presenting hands it to the surface. The sprite lists
 * there are replaced with each scene, while builds and tiles pile up, so a test can tell how often
 * something was rasterised over many frames.
 */
#pragma once

// A window on the headless TestPlatform drawing a root element built by the
// test, into a surface whose sprite atlas hands out tiles and records what it
// built, and which keeps the sprites of the last scene.

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/scene.hpp>
#include <rizu/sprite_atlas.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include <rizu-image/image_assets.hpp>

namespace rizu_image_test {

using namespace rizu;

inline std::vector<std::uint8_t> fixture_bytes(const std::string& name)
{
    std::ifstream file(std::string(VOVUD_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Tiles are never dropped, so a key that was once built with success is not built again on the
// same surface.
class AtlasSurface final : public WindowSurface {
public:
    struct Build {
        SpriteAtlasKey key;
        SpritePixels pixels;
    };

    void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) override
    {
        m_request = std::move(callback);
    }
    void draw(const Scene& scene) override
    {
        // Copied, so tests can look at the sprites after the scene itself has changed or gone.
        mono = scene.monochrome_sprites();
        poly = scene.polychrome_sprites();
        quads = scene.quads();
    }
    std::optional<SpriteAtlas> sprite_atlas() override
    {
        // The returned function points back to this surface and must not outlive it.
        return [this](const SpriteAtlasKey& key, const SpriteBuild& build) -> xstd::Result<std::optional<AtlasTile>> {
            for (const auto& [stored, tile] : tiles)
                if (stored == key)
                    return tile;
            auto pixels = build();
            // Neither an error nor an empty build is stored, so the next request for the same key
            // runs the build again.
            if (!pixels)
                return std::unexpected(pixels.error());
            if (!*pixels)
                return std::nullopt;
            AtlasTile tile;
            // Numbered from 1 in build order, so the tile with id 3 belongs to builds[2].
            tile.tile_id = static_cast<std::uint32_t>(builds.size() + 1);
            // Each tile starts at the origin, as there is no real texture in which they could
            // overlap.
            tile.bounds = {{}, (*pixels)->size};
            builds.push_back({key, std::move(**pixels)});
            tiles.emplace_back(key, tile);
            return tile;
        };
    }

    std::vector<Build> builds;
    std::vector<std::pair<SpriteAtlasKey, AtlasTile>> tiles;
    std::vector<MonochromeSprite> mono;
    std::vector<PolychromeSprite> poly;
    std::vector<Quad> quads;

private:
    std::move_only_function<void(RequestFrameOptions)> m_request;
};

// Embedded assets from a map of names to bytes.
class MapAssets final : public rizu_image::AssetSource {
public:
    absl::flat_hash_map<std::string, std::vector<std::uint8_t>> assets;
    xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view path) override
    {
        if (auto it = assets.find(std::string(path)); it != assets.end())
            return it->second;
        // An unknown name gives an empty value and not an error, which is how paint_svg tells a
        // missing asset from a failed load.
        return std::nullopt;
    }
};

struct ElementFixture {
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> app = App::create(platform);
    std::shared_ptr<MapAssets> assets = std::make_shared<MapAssets>();
    // Owned by the window; the pointer holds only while that window keeps this surface.
    AtlasSurface* surface = nullptr;
    WindowHandle handle;

    explicit ElementFixture(std::function<AnyElement(Window&, App&)> build,
                            std::shared_ptr<http_client::HttpClient> http = nullptr,
                            rizu_image::ImageFetchLimits limits = {})
    {
        if (!http)
            http = std::make_shared<http_client::NoopHttpClient>();
        // Set before the window opens, since building the root element may already look the assets
        // up.
        app->update([&](App& cx) { cx.set_global(rizu_image::ImageAssets(http, assets, limits)); });
        handle = rizu_test::open_built_window(*app, 400, 300, std::move(build)).handle;
        auto owned = std::make_unique<AtlasSurface>();
        // The pointer has to be taken before ownership moves into the window below.
        surface = owned.get();
        app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::move(owned), cx); });
    }

    template <typename F>
    auto with_window(F&& f)
    {
        return app->update([&](App& cx) { return f(*cx.window(handle.id), cx); });
    }
    // Without the present, the surface would still show the sprites of the scene before.
    void draw()
    {
        with_window([](Window& w, App& cx) {
            w.draw(cx);
            w.present();
        });
    }
    // Colour sprites of the frame the window drew last, presented or not.
    std::size_t drawn_polychrome()
    {
        return with_window([](Window& w, App&) { return w.rendered_frame().scene.polychrome_sprites().size(); });
    }
    void advance(std::chrono::milliseconds by)
    {
        // Moving the test clock only makes timers due; the run after it lets their tasks go on, so
        // a loading delay passes without a real wait.
        platform->test_dispatcher()->advance_clock(by);
        platform->test_dispatcher()->run_until_parked();
    }
    // Runs loads and draws until `done` holds.
    template <typename F>
    void draw_until(F&& done)
    {
        // Gives up without a failure after 400 rounds, at least 2 seconds, so a test has to check
        // its condition again afterwards.
        for (int i = 0; i < 400; ++i) {
            platform->test_dispatcher()->run_until_parked();
            draw();
            if (done())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

} // namespace rizu_image_test
