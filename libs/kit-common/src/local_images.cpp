#include "kit-common/local_images.hpp"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>
#include <xdirs/xdirs.hpp>
#include <xfile/file_in_folder.hpp>
#include <xfile/image_source.hpp>
#include <xlog/log.hpp>

#include <rizu/window.hpp>

namespace kit_common {

namespace local_images_cpp {

constexpr const char* local_images_target = "kit_common::local_images";

struct Slot {
    std::optional<rizu_image::ImageResult> output;
};

rizu::Task<rizu_image::ImageResult> load(std::string address, std::filesystem::path files_dir,
                                         std::uint64_t max_bytes)
{
    co_return read_local_image(address, files_dir, max_bytes);
}

rizu::Task<void> complete(std::shared_ptr<Slot> slot, rizu::Task<rizu_image::ImageResult> load,
                          std::optional<rizu::WeakWindow> window, std::optional<rizu::EntityId> view)
{
    rizu_image::ImageResult result = co_await std::move(load);
    // Not shown, as a broken link is not; the line says why.
    if (!result)
        XLOG_INFO(local_images_target, "image not shown: {}", result.error().to_string());
    slot->output = std::move(result);
    if (window && view) {
        rizu::EntityId id = *view;
        // A vanished application or window ends here quietly.
        (void)window->update([id](rizu::Window& w, rizu::App&) {
            w.on_next_frame([id](rizu::Window&, rizu::App& app) { app.notify(id); });
        });
    }
}

} // namespace local_images_cpp

rizu_image::ImageResult read_local_image(std::string_view address, const std::filesystem::path& files_dir,
                                         std::uint64_t max_bytes)
{
    auto fail = [&](const xstd::Error& error) { return xstd::errf("{}: {}", address, error.message()); };
    std::optional<std::string> path = xfile::file_address_path(address);
    if (!path)
        return xstd::errf("{}: not a file address", address);
    auto file = xfile::file_in_folder(*path, files_dir);
    if (!file)
        return fail(file.error());
    auto image = xfile::read_image_file(*file, max_bytes);
    if (!image)
        return fail(image.error());
    auto decoded = rizu_image::decode_image(**image);
    if (!decoded)
        return fail(decoded.error());
    return std::make_shared<const rizu_image::RenderImage>(std::move(*decoded));
}

struct LocalImages::State {
    std::filesystem::path files_dir;
    std::uint64_t max_bytes = 0;
    absl::flat_hash_map<std::string, std::shared_ptr<local_images_cpp::Slot>> slots;
};

LocalImages::LocalImages(std::filesystem::path files_dir, std::uint64_t max_bytes)
    : m_state(std::make_shared<State>(State{std::move(files_dir), max_bytes, {}}))
{
}

std::optional<rizu_image::ImageResult> LocalImages::use(rizu::Window& window, rizu::App& app,
                                                        const std::string& address)
{
    using namespace local_images_cpp;
    if (auto it = m_state->slots.find(address); it != m_state->slots.end())
        return it->second->output;
    auto slot = std::make_shared<Slot>();
    m_state->slots.emplace(address, slot);
    auto loading = app.background_executor().spawn(load(address, m_state->files_dir, m_state->max_bytes));
    app.foreground_executor()
        .spawn(complete(slot, std::move(loading), window.to_async(app), window.current_view()))
        .detach();
    return std::nullopt;
}

LocalImages& local_images(rizu::App& app)
{
    if (!app.has_global<LocalImages>())
        app.set_global(LocalImages(xdirs::data_dir() / "files"));
    return app.global<LocalImages>();
}

} // namespace kit_common
