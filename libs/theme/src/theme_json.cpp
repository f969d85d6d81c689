/*
 * Converts colours and theme modes between JSON values and their C++ types. The readers note the
 * value they were given before they return an error, so a caller that holds the document can say
 * where it lies.
 */
#include "theme/theme_json.hpp"

#include <array>

#include <fmt/format.h>

namespace theme {

xstd::Result<rizu::Hsla> parse_hex_color(const xstd::json::Value& v)
{
    if (!v.is_string()) {
        xstd::json::note_read_failure(v);
        return std::unexpected(xstd::json::invalid_type(v, "a string in the format #rrggbb or #rrggbbaa"));
    }
    // A string can still be malformed. The parser's message is kept, rewrapped in the error type
    // of the JSON layer.
    auto rgba = rizu::Rgba::parse_hex(v.as_string());
    if (!rgba) {
        xstd::json::note_read_failure(v);
        return std::unexpected(xstd::Error(rgba.error().message()));
    }
    return rizu::rgba_to_hsla(*rgba);
}

xstd::Result<xscale::ThemeMode> read_theme_mode(const xstd::json::Value& v)
{
    static constexpr std::array<std::string_view, 2> names = {"LIGHT", "DARK"};
    // Notes the whole value passed in, even when the fault is in the object's inner member.
    auto fail = [&](xstd::Error e) -> xstd::Result<xscale::ThemeMode> {
        xstd::json::note_read_failure(v);
        return std::unexpected(std::move(e));
    };
    // Names match exactly, so "dark" in lower case is refused as unknown.
    auto by_name = [&](std::string_view name) -> xstd::Result<xscale::ThemeMode> {
        if (name == names[0])
            return xscale::ThemeMode::Light;
        if (name == names[1])
            return xscale::ThemeMode::Dark;
        return fail(xstd::json::unknown_variant(name, names));
    };
    if (v.is_string())
        return by_name(v.as_string());
    // The object form of an enum value is accepted too: {"DARK": null} reads the same as "DARK".
    if (v.is_object()) {
        const auto& members = v.as_object();
        if (members.size() != 1)
            return fail(xstd::json::invalid_value(v, "map with a single key"));
        const auto& [name, unit] = members.front();
        if (!unit.is_null())
            return fail(xstd::json::invalid_type(unit, "unit variant"));
        return by_name(name);
    }
    return fail(xstd::json::invalid_type(v, "string or map"));
}

} // namespace theme

// Pads to eight digits, so leading zeros stay and alpha is written for opaque colours too: the
// packed value 0xff becomes #000000ff.
xstd::Result<xstd::json::Value> xstd::json::Codec<rizu::Hsla>::write(const rizu::Hsla& c)
{
    return Value(fmt::format("#{:08x}", rizu::hsla_to_rgba(c).to_u32()));
}

// These spellings must stay equal to the ones read_theme_mode accepts, or written modes could not
// be read back.
xstd::Result<xstd::json::Value> xstd::json::Codec<xscale::ThemeMode>::write(xscale::ThemeMode mode)
{
    return Value(xscale::is_dark(mode) ? "DARK" : "LIGHT");
}

void xstd::json::Codec<xscale::ThemeMode>::debug(std::string& out, xscale::ThemeMode mode)
{
    out += xscale::is_dark(mode) ? "DARK" : "LIGHT";
}
