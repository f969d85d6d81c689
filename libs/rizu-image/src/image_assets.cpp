/*
 * Loads images and raw file bytes in the background and keeps one shared slot per key, empty until
 * the work ends and then holding the result or the error. On a miss, a fetch method stores a new
 * slot, starts the load on the background executor, and starts a completion on the foreground one
 * that fills the slot and notifies the asking view. The use_ functions do this for the current
 * window and view and return whatever the slot holds at that moment, so a view may draw once
 * without its image and find it on a later draw.
 */
#include <rizu-image/image_assets.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <http-client/http_body.hpp>
#include <xlog/log.hpp>

namespace rizu_image {

namespace {

constexpr const char* asset_logger_target = "rizu::asset::asset_logger";

xstd::Result<std::vector<std::uint8_t>> read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return xstd::errf("failed to read {}: {}", path, std::strerror(errno));
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return xstd::errf("failed to read {}", path);
    return bytes;
}

// Cuts an error body down for a message: "Not found\r\nmore" gives "Not found". Without a newline,
// find returns npos and the whole text stays, less its trailing space.
std::string first_line(const std::vector<std::uint8_t>& body)
{
    std::string text(body.begin(), body.end());
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments.
rizu::Task<xstd::Result<std::vector<std::uint8_t>>> fetch_uri(std::string uri,
                                                              std::shared_ptr<http_client::HttpClient> http,
                                                              ImageFetchLimits limits)
{
    // A bare GET: no key and no cookie go with it.
    http_client::Request request;
    // Copied rather than moved, as the error messages below still quote the address.
    request.uri = uri;
    request.extensions.redirect_policy = http_client::RedirectPolicy::limit(10);
    request.extensions.public_addresses_only = true;
    request.extensions.public_test_port = limits.public_test_port;
    request.extensions.max_body_bytes = limits.max_bytes;
    auto response = co_await http->send(std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()).context(fmt::format("request to {} failed", uri)));
    std::uint16_t status = response->status;
    // The body is read before the status is judged, because the message for a bad status quotes
    // its first line.
    auto body = co_await http_client::read_to_end(std::move(response->body));
    if (!body)
        co_return std::unexpected(body.error());
    if (status < 200 || status > 299)
        co_return xstd::errf("unexpected status {} from {}: {}", status, uri, first_line(*body));
    co_return std::move(*body);
}

// Awaits a load that runs in the background and publishes its result from the foreground. Being a
// template over slot and result, it serves images and raw bytes alike; the shared_ptr keeps the
// slot alive until it is filled.
template <typename SlotT, typename R>
rizu::Task<void> complete(std::shared_ptr<SlotT> slot, rizu::Task<R> load, std::optional<rizu::WeakWindow> window,
                          std::optional<rizu::EntityId> view)
{
    R result = co_await std::move(load);
    if (!result)
        XLOG_ERROR(asset_logger_target, "Failed to load asset: {}", result.error().to_string());
    // Errors are stored too, so later requests find the failure in the slot instead of starting
    // over. The output is set before the view is notified, so the redraw finds it.
    slot->output = std::move(result);
    if (window && view) {
        rizu::EntityId id = *view;
        // A vanished application or window ends here quietly.
        (void)window->update([id](rizu::Window& w, rizu::App&) {
            w.on_next_frame([id](rizu::Window&, rizu::App& app) { app.notify(id); });
        });
    }
}

} // namespace

// The kinds differ only in where the bytes come from; decode_bytes then works out the format from
// the content. Only the Uri branch awaits: the other two block their thread, which is why fetch
// spawns this in the background.
rizu::Task<ImageResult> load_image(ImageResource resource, std::shared_ptr<http_client::HttpClient> http,
                                   std::shared_ptr<AssetSource> source, ImageFetchLimits limits)
{
    std::vector<std::uint8_t> bytes;
    switch (resource.kind) {
    case ImageResource::Kind::Path: {
        auto read = read_file(resource.value);
        if (!read)
            co_return std::unexpected(read.error());
        bytes = std::move(*read);
        break;
    }
    case ImageResource::Kind::Uri: {
        auto fetched = co_await fetch_uri(resource.value, http, limits);
        if (!fetched)
            co_return std::unexpected(fetched.error());
        bytes = std::move(*fetched);
        break;
    }
    case ImageResource::Kind::Embedded: {
        auto loaded = source->load(resource.value);
        // A failed load and an unknown path give the same message. The result is tested first
        // because the second test looks inside it.
        if (!loaded || !*loaded)
            co_return xstd::errf("Embedded resource not found: {}", resource.value);
        bytes = std::move(**loaded);
        break;
    }
    }
    auto image = decode_bytes(bytes);
    if (!image)
        co_return std::unexpected(image.error());
    co_return std::make_shared<const RenderImage>(std::move(*image));
}

namespace {

// Holding the shared_ptr by value keeps the encoded bytes alive until decoding ends.
rizu::Task<ImageResult> decode_encoded(std::shared_ptr<const rizu::Image> image)
{
    auto decoded = decode_image(*image);
    if (!decoded)
        co_return std::unexpected(decoded.error());
    co_return std::make_shared<const RenderImage>(std::move(*decoded));
}

rizu::Task<BytesResult> read_file_bytes(std::string path)
{
    auto bytes = read_file(path);
    if (!bytes)
        co_return std::unexpected(bytes.error());
    co_return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

} // namespace

// The bool is true only for the request that started the load. The window and view that came with
// that request are the ones the completion notifies.
std::pair<std::shared_ptr<ImageAssets::Slot>, bool> ImageAssets::fetch(rizu::App& app, const ImageResource& resource,
                                                                       std::optional<rizu::WeakWindow> window,
                                                                       std::optional<rizu::EntityId> view)
{
    if (auto it = m_cache.find(resource); it != m_cache.end())
        return {it->second, false};
    auto slot = std::make_shared<Slot>();
    // Stored before the load is started, so a second request made while it runs gets this same
    // slot and no second load.
    m_cache.emplace(resource, slot);
    auto load = app.background_executor().spawn(load_image(resource, m_http, m_source, m_limits));
    // Detached because the result travels through the slot, not through the task.
    app.foreground_executor().spawn(complete(slot, std::move(load), std::move(window), view)).detach();
    return {slot, true};
}

std::shared_ptr<ImageAssets::Slot> ImageAssets::fetch_encoded(rizu::App& app, std::shared_ptr<const rizu::Image> image,
                                                              std::optional<rizu::WeakWindow> window,
                                                              std::optional<rizu::EntityId> view)
{
    // Keyed by id, not content: equal bytes under two ids are decoded twice.
    if (auto it = m_encoded.find(image->id); it != m_encoded.end())
        return it->second;
    auto slot = std::make_shared<Slot>();
    // The id is read here, before image is moved into the load.
    m_encoded.emplace(image->id, slot);
    auto load = app.background_executor().spawn(decode_encoded(std::move(image)));
    app.foreground_executor().spawn(complete(slot, std::move(load), std::move(window), view)).detach();
    return slot;
}

std::shared_ptr<ImageAssets::BytesSlot> ImageAssets::fetch_file(rizu::App& app, const std::string& path,
                                                                std::optional<rizu::WeakWindow> window,
                                                                std::optional<rizu::EntityId> view)
{
    // Keyed by path alone, so while the entry stands a request gets the bytes first read, even if
    // the file has changed since.
    if (auto it = m_files.find(path); it != m_files.end())
        return it->second;
    auto slot = std::make_shared<BytesSlot>();
    m_files.emplace(path, slot);
    auto load = app.background_executor().spawn(read_file_bytes(path));
    app.foreground_executor().spawn(complete(slot, std::move(load), std::move(window), view)).detach();
    return slot;
}

// Installs a default with an EmptyAssetSource on first use; a global set earlier is left as it is.
ImageAssets& image_assets(rizu::App& app)
{
    if (!app.has_global<ImageAssets>())
        app.set_global(ImageAssets(std::make_shared<http_client::NoopHttpClient>(),
                                   std::make_shared<EmptyAssetSource>()));
    return app.global<ImageAssets>();
}

// Empty while the load is running, then the image or its error. Calling it on every draw is cheap,
// since after the first call it is a lookup.
std::optional<ImageResult> use_image(rizu::Window& window, rizu::App& app, const ImageResource& resource)
{
    auto [slot, first] = image_assets(app).fetch(app, resource, window.to_async(app), window.current_view());
    (void)first;
    return slot->output;
}

std::optional<ImageResult> use_encoded_image(rizu::Window& window, rizu::App& app,
                                             const std::shared_ptr<const rizu::Image>& image)
{
    return image_assets(app).fetch_encoded(app, image, window.to_async(app), window.current_view())->output;
}

std::optional<BytesResult> use_file_bytes(rizu::Window& window, rizu::App& app, const std::string& path)
{
    return image_assets(app).fetch_file(app, path, window.to_async(app), window.current_view())->output;
}

} // namespace rizu_image
