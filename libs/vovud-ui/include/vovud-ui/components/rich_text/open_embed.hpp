#pragma once

// Opening an attachment of a message with the desktop's default program.
// Message markdown comes from outside (a model's reply may carry any
// address in an image or embed tag), so only three kinds of address open:
// http and https addresses as they are, and "file://" addresses naming a
// regular file inside the data folder's "files" folder, where attachments
// and generated files live. Anything else is refused: logged, and told to
// the window the click came from when the application asks to hear of it.

#include <filesystem>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include <rizu/shared_string.hpp>
#include <rizu/window_handle.hpp>
#include <xstd/error.hpp>

namespace rizu {
class App;
}

namespace vovud_ui {

// A checked address: a web address, or the canonical path of a file.
struct EmbedTarget {
    enum class Kind : std::uint8_t { Address, File };
    Kind kind = Kind::Address;
    std::string value;

    bool operator==(const EmbedTarget&) const = default;
};

// Checks `url` against the rules above; `files_dir` is the data folder's
// "files" folder. Reads the file system.
xstd::Result<EmbedTarget> embed_target(std::string_view url, const std::filesystem::path& files_dir);

// The application global that says where attachments live and how a checked
// target is opened. Without it, files come from the data folder's "files"
// and targets go to the platform's opener.
struct EmbedOpener {
    std::filesystem::path files_dir;
    // Runs on a background thread; empty means the platform's opener.
    std::function<xstd::Result<void>(const EmbedTarget&)> open;
    // Runs on the main thread with a refusal or a failure to open, and the
    // window clicked in; empty: the log alone hears of it.
    std::function<void(const xstd::Error&, rizu::WindowId, rizu::App&)> refused;
};

// Checks and opens `url` in a detached task on the background executor; a
// refusal or a failure writes one error line naming `at`, and goes to the
// opener's `refused` with `window`, when both are there.
void open_embed(rizu::SharedString url, rizu::App& app, std::optional<rizu::WindowId> window = std::nullopt,
                std::source_location at = std::source_location::current());

} // namespace vovud_ui
