#pragma once

// Images loaded once per source for the whole application: the first
// request starts a background load, every later one shares its result
// (failures too), and the view that asked first is notified at the next
// frame once the load completes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <http-client/http_client.hpp>
#include <rizu/app.hpp>
#include <rizu/image.hpp>
#include <rizu/window.hpp>
#include <xstd/error.hpp>

#include <rizu-image/icon_cache.hpp>
#include <rizu-image/render_image.hpp>

namespace rizu_image {

using rizu::ImageResource;

struct ImageResourceHash {
    std::size_t operator()(const ImageResource& r) const { return absl::HashOf(r.kind, r.value); }
};

// The application's embedded assets.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The bytes, nothing when there is no such asset, or an error.
    virtual xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view path) = 0;
    // The names of the assets whose name begins with `path`; none by default.
    virtual xstd::Result<std::vector<rizu::SharedString>> list(std::string_view path)
    {
        (void)path;
        return std::vector<rizu::SharedString>{};
    }
};

// Answers nothing for every path.
class EmptyAssetSource final : public AssetSource {
public:
    xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view) override { return std::nullopt; }
};

using ImageResult = xstd::Result<std::shared_ptr<const RenderImage>>;
using BytesResult = xstd::Result<std::shared_ptr<const std::vector<std::uint8_t>>>;

// What fetching an image address may do. Addresses come from outside (a
// model's reply names any it likes), so a fetch reaches only public
// addresses, never this machine or its networks (checked on the address
// connected to, on every redirect), sends no key or cookie, and takes at
// most `max_bytes`.
struct ImageFetchLimits {
    std::uint64_t max_bytes = std::uint64_t{32} << 20;
    // Tests only: this port on 127.0.0.1 counts as public.
    std::optional<std::uint16_t> public_test_port;
};

// Reads, fetches or looks up the bytes and decodes them.
rizu::Task<ImageResult> load_image(ImageResource resource, std::shared_ptr<http_client::HttpClient> http,
                                   std::shared_ptr<AssetSource> source, ImageFetchLimits limits = {});

// The cache, kept as an application global.
class ImageAssets {
public:
    ImageAssets(std::shared_ptr<http_client::HttpClient> http, std::shared_ptr<AssetSource> source,
                ImageFetchLimits limits = {})
        : m_http(std::move(http)), m_source(std::move(source)), m_limits(limits)
    {
    }

    struct Slot {
        std::optional<ImageResult> output;
    };
    // The load's shared slot; the first request starts it, notifying
    // `view` in `window` at its next frame once it completes.
    std::pair<std::shared_ptr<Slot>, bool> fetch(rizu::App& app, const ImageResource& resource,
                                                 std::optional<rizu::WeakWindow> window,
                                                 std::optional<rizu::EntityId> view);
    // An encoded image in memory, decoded once per image id.
    std::shared_ptr<Slot> fetch_encoded(rizu::App& app, std::shared_ptr<const rizu::Image> image,
                                        std::optional<rizu::WeakWindow> window, std::optional<rizu::EntityId> view);
    struct BytesSlot {
        std::optional<BytesResult> output;
    };
    // A file's bytes, read once per path.
    std::shared_ptr<BytesSlot> fetch_file(rizu::App& app, const std::string& path,
                                          std::optional<rizu::WeakWindow> window, std::optional<rizu::EntityId> view);
    std::size_t len() const { return m_cache.size(); }
    AssetSource& asset_source() const { return *m_source; }
    // Where the embedded assets' icons are kept once rasterised; none by default.
    void set_icon_cache(IconCache cache) { m_icons = std::move(cache); }
    const IconCache& icon_cache() const { return m_icons; }

private:
    std::shared_ptr<http_client::HttpClient> m_http;
    std::shared_ptr<AssetSource> m_source;
    ImageFetchLimits m_limits;
    IconCache m_icons;
    absl::flat_hash_map<ImageResource, std::shared_ptr<Slot>, ImageResourceHash> m_cache;
    absl::flat_hash_map<std::uint64_t, std::shared_ptr<Slot>> m_encoded;
    absl::flat_hash_map<std::string, std::shared_ptr<BytesSlot>> m_files;
};

// The application's image cache, made with no HTTP client and no embedded
// assets when the application has not set one.
ImageAssets& image_assets(rizu::App& app);

// In a frame: the loaded image or its failure, or nothing while loading.
std::optional<ImageResult> use_image(rizu::Window& window, rizu::App& app, const ImageResource& resource);
std::optional<ImageResult> use_encoded_image(rizu::Window& window, rizu::App& app,
                                             const std::shared_ptr<const rizu::Image>& image);
std::optional<BytesResult> use_file_bytes(rizu::Window& window, rizu::App& app, const std::string& path);

} // namespace rizu_image
