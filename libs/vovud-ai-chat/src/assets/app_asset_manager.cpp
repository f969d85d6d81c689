/*
 * Serves assets from data embedded in the program, by exact path or by prefix. A lookup tries the
 * app's own icons, then the fonts under their folder, then the four icon sets; the first hit wins,
 * so an app icon hides a file of the same path further down. Listings walk the sources in the same
 * order and keep duplicates.
 */
#include "vovud-ai-chat/assets/app_asset_manager.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <ai-icons/ai_icon.hpp>
#include <embedded-assets/embedded_set.hpp>
#include <embedded-fonts/embedded_fonts.hpp>
#include <lucide-icons/lucide_icon.hpp>
#include <radix-icons/radix_icon.hpp>
#include <tabler-icons/tabler_icon.hpp>

namespace vovud_ai_chat {

embedded_assets::EmbeddedSet app_icon_files();

namespace {

constexpr std::string_view fonts_prefix = "fonts/";

std::string normalized_asset_path(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::optional<std::span<const std::uint8_t>> find_font(std::string_view path)
{
    auto fonts = embedded_fonts::all();
    // The binary search relies on the font table being sorted by path; in an unsorted table a font
    // that is there could be missed.
    auto it = std::lower_bound(fonts.begin(), fonts.end(), path,
                               [](const embedded_fonts::EmbeddedFont& f, std::string_view p) { return f.path < p; });
    if (it == fonts.end() || it->path != path)
        return std::nullopt;
    return it->bytes;
}

// The font names as listed, with their folder; built once, never freed.
const std::vector<std::string>& listed_font_names()
{
    // Const once built, so the strings that names() passes to from_static never move.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& font : embedded_fonts::all())
            out.push_back(std::string(fonts_prefix) + std::string(font.path));
        return out;
    }();
    return names;
}

// The icon sets after the fonts, in search order.
std::array<embedded_assets::EmbeddedSet, 4> icon_sets()
{
    return {radix_icons::radix_icon_files(), lucide_icons::lucide_icon_files(), ai_icons::ai_icon_files(),
            tabler_icons::tabler_icon_files()};
}

void append_names(const embedded_assets::EmbeddedSet& set, std::string_view prefix,
                  std::vector<rizu::SharedString>& out)
{
    auto [first, last] = set.prefix_range(prefix);
    for (std::size_t i = first; i < last; ++i)
        out.push_back(rizu::SharedString::from_static(set[i].path));
}

} // namespace

xstd::Result<std::span<const std::uint8_t>> AppAssetManager::get(std::string_view path)
{
    std::string normalized = normalized_asset_path(path);
    if (auto bytes = app_icon_files().find(normalized))
        return *bytes;
    // The prefix is tested on the path as given: "fonts\..." is no font.
    if (path.starts_with(fonts_prefix)) {
        // The table holds paths without the folder, so "fonts/a.ttf" is searched as "a.ttf".
        // Backslashes after the prefix are still turned round, and a miss goes on to the icon
        // sets.
        if (auto bytes = find_font(normalized_asset_path(path.substr(fonts_prefix.size()))))
            return *bytes;
    }
    for (const auto& set : icon_sets())
        if (auto bytes = set.find(normalized))
            return *bytes;
    return xstd::errf("could not find asset at path \"{}\"", path);
}

std::vector<rizu::SharedString> AppAssetManager::names(std::string_view path)
{
    // The prefix is compared as given, with no change of backslashes. An empty one matches every
    // font.
    std::vector<rizu::SharedString> out;
    append_names(app_icon_files(), path, out);
    for (const auto& name : listed_font_names())
        if (std::string_view(name).starts_with(path))
            out.push_back(rizu::SharedString::from_static(name));
    for (const auto& set : icon_sets())
        append_names(set, path, out);
    return out;
}

xstd::Result<std::optional<std::vector<std::uint8_t>>> AppAssetManager::load(std::string_view path)
{
    // A failed lookup returns its error here, so on success the optional always holds a copy of
    // the bytes.
    auto bytes = XSTD_TRY(get(path));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

xstd::Result<std::vector<rizu::SharedString>> AppAssetManager::list(std::string_view path)
{
    return names(path);
}

} // namespace vovud_ai_chat
