/*
 * Looks up and lists the files compiled into the library by path. Two tables are served as one
 * tree: the library's own files under their stored paths, and the embedded fonts under a "fonts/"
 * folder that exists only here. Lookups return views of the table data, not copies.
 */
#include "syntax/syntax_assets.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "syntax_assets_data.hpp"

namespace syntax {

namespace syntax_assets_cpp {

template <typename Files>
auto find_sorted(const Files& files, std::string_view path)
{
    auto it = std::lower_bound(files.begin(), files.end(), path,
                               [](const auto& file, std::string_view p) { return std::string_view(file.path) < p; });
    // lower_bound stops at the first path not less than the wanted one, so a miss can land on a
    // neighbour; both tables must be sorted by path.
    return it != files.end() && std::string_view(it->path) == path ? it : files.end();
}

std::span<const std::uint8_t> as_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::string_view fonts_prefix = "fonts/";

} // namespace syntax_assets_cpp

xstd::Result<std::span<const std::uint8_t>> load_syntax_asset(std::string_view path)
{
    using namespace syntax_assets_cpp;
    std::string normal(path);
    std::replace(normal.begin(), normal.end(), '\\', '/');
    auto own = assets_data::own_files();
    if (auto it = find_sorted(own, normal); it != own.end())
        return as_bytes(it->contents);
    if (std::string_view(normal).starts_with(fonts_prefix)) {
        auto fonts = embedded_fonts::all();
        // Font paths are stored without the folder: "fonts\x.ttf" is normalised to "fonts/x.ttf"
        // and searched as "x.ttf".
        if (auto it = find_sorted(fonts, std::string_view(normal).substr(fonts_prefix.size())); it != fonts.end())
            return it->bytes;
    }
    return xstd::errf("could not find asset at path \"{}\"", normal);
}

std::vector<std::string> list_syntax_assets(std::string_view prefix)
{
    std::vector<std::string> paths;
    for (const auto& file : assets_data::own_files()) {
        if (file.path.starts_with(prefix))
            paths.emplace_back(file.path);
    }
    for (const auto& font : embedded_fonts::all()) {
        std::string path = fmt::format("{}{}", syntax_assets_cpp::fonts_prefix, font.path);
        if (path.starts_with(prefix))
            paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace syntax
