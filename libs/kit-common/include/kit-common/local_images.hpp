#pragma once

// Pictures that message text names by "file://" address. Message text comes
// from outside (a model's reply may name any path), so only a regular file
// inside the files folder loads, no longer than the limit and in an image
// format told by its first bytes. Each address is read and decoded once, on
// a background thread; its result, a failure too, is kept for the
// application's life and shared by every element that shows it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <rizu-image/image_assets.hpp>
#include <xfile/image_source.hpp>

namespace kit_common {

// Reads and decodes the picture at `address` on the calling thread: the
// checks above, then the decode. Errors name the address and the reason.
rizu_image::ImageResult read_local_image(std::string_view address, const std::filesystem::path& files_dir,
                                         std::uint64_t max_bytes);

// The application global holding the folder, the limit and the loads.
class LocalImages {
public:
    explicit LocalImages(std::filesystem::path files_dir, std::uint64_t max_bytes = xfile::max_image_file_bytes);

    // The picture, its failure, or nothing while it loads. The first request
    // for an address starts its load; `window`'s current view is notified at
    // the next frame once it ends.
    std::optional<rizu_image::ImageResult> use(rizu::Window& window, rizu::App& app, const std::string& address);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The application's, made for the data folder's "files" folder when the
// application has set none.
LocalImages& local_images(rizu::App& app);

} // namespace kit_common
