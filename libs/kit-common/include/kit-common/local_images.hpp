#pragma once

// Pictures that message text names by "file://" address. Message text comes
// from outside (a model's reply may name any path), so only a regular file
// inside the files folder loads, no longer than the limit and in an image
// format told by its first bytes; it is read and decoded on a background
// thread, at most two at once.
//
// One entry per file, whatever spelling of its address names it: an address
// is first resolved to its canonical file, and every address of that file
// shares one load and one decoded picture. Decoded pictures are held within
// a byte budget: a picture a window shows stays; one that no window shows
// goes once it has been unshown for a minute, and sooner, least recently
// shown first, while the pictures held are over the budget; a picture just
// loaded stays until a frame has shown it, or for that minute. (Each window's
// atlas gives back the texture of a picture its frame no longer draws.) A
// failure is held the same way, so an address that failed is tried again
// once its entry has gone. Main thread only.

#include <chrono>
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

// The application global holding the folder, the limits and the pictures.
class LocalImages {
public:
    // What the decoded pictures held may take together: half the largest
    // picture one may decode to.
    static constexpr std::uint64_t default_budget_bytes = std::uint64_t{128} << 20;
    // How long a picture no window shows is kept, for a window that shows it
    // again soon (a scroll back, a conversation opened again).
    static constexpr std::chrono::seconds unshown_kept_for{60};

    explicit LocalImages(std::filesystem::path files_dir, std::uint64_t max_bytes = xfile::max_image_file_bytes,
                         std::uint64_t budget_bytes = default_budget_bytes);

    // The picture, its failure, or nothing while it loads. The first request
    // for an address starts its load; the current views of the windows that
    // asked meanwhile are notified at their next frame once it ends. A window
    // that paints the picture keeps it for as long as its frame shows it.
    std::optional<rizu_image::ImageResult> use(rizu::Window& window, rizu::App& app, const std::string& address);

    // What is held now, for tests and benches.
    struct Held {
        std::size_t pictures = 0;   // entries with a picture
        std::size_t failures = 0;   // entries with a failure
        std::size_t addresses = 0;  // addresses known, resolved or not
        std::uint64_t bytes = 0;    // decoded bytes of the pictures held
        std::uint64_t decodes = 0;  // files read and decoded since the start
    };
    Held held() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The application's, made for the data folder's "files" folder when the
// application has set none.
LocalImages& local_images(rizu::App& app);

} // namespace kit_common
