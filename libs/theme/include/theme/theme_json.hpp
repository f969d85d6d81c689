#pragma once

// How theme files spell colours and modes, for every reader of theme files
// (colour-theme packs here, code themes elsewhere). Heavy: include it only
// where records are read.
//
// A colour is a string "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (hex digits in
// either case, white space around it allowed) held as an `Hsla`; a mode is
// "LIGHT" or "DARK", or an object with that name as its one key and null as
// its value. Both codecs note the value they refuse (xstd/json/located.hpp).

#include "rizu/color.hpp"
#include "rizu/shared_string_json.hpp"
#include "xscale/scales.hpp"
#include "xstd/json/codec.hpp"
#include "xstd/json/located.hpp"

namespace theme {

// Reads one JSON colour value; the errors carry the colour rule's own texts.
xstd::Result<rizu::Hsla> parse_hex_color(const xstd::json::Value& v);

// Reads a "theme_mode" value.
xstd::Result<xscale::ThemeMode> read_theme_mode(const xstd::json::Value& v);

} // namespace theme

template <>
struct xstd::json::Codec<rizu::Hsla> {
    static xstd::Result<rizu::Hsla> read(const Value& v) { return theme::parse_hex_color(v); }
    static xstd::Result<Value> write(const rizu::Hsla& c);
    static void debug(std::string& out, const rizu::Hsla& c) { out += rizu::record_form(c); }
};

// Theme files are the only JSON that holds the light/dark mode.
template <>
struct xstd::json::Codec<xscale::ThemeMode> {
    static xstd::Result<xscale::ThemeMode> read(const Value& v) { return theme::read_theme_mode(v); }
    static xstd::Result<Value> write(xscale::ThemeMode mode);
    static void debug(std::string& out, xscale::ThemeMode mode);
};
