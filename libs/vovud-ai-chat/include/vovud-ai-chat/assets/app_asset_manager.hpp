#pragma once

// The application's asset source: every icon and font the program shows,
// compiled into it in six sets searched in this order: the application's own
// icons ("icons/"), the fonts ("fonts/"), then the Radix, Lucide, AI and
// Tabler icon folders. Nothing is read from disk. Stateless and safe to use
// from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <rizu-image/image_assets.hpp>
#include <rizu/shared_string.hpp>
#include <xstd/error.hpp>

namespace vovud_ai_chat {

class AppAssetManager final : public rizu_image::AssetSource {
public:
    // The bytes stored under `path` ("\" read as "/"; fonts only with their
    // "fonts/" prefix), borrowed from the program's read-only data; an
    // error naming the path when no set has it.
    static xstd::Result<std::span<const std::uint8_t>> get(std::string_view path);
    // Every name that begins with `path` (a plain byte prefix), in search
    // order; the fonts listed with their "fonts/" prefix.
    static std::vector<rizu::SharedString> names(std::string_view path);

    // AssetSource: the same, for the framework's loaders.
    xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view path) override;
    xstd::Result<std::vector<rizu::SharedString>> list(std::string_view path) override;
};

} // namespace vovud_ai_chat
