/*
 * Reads JSON theme packs into SyntaxTheme values, prints them in a debug form and keeps the
 * embedded themes for lookup by name. Text goes through load_syntax_theme_pack to read_pack,
 * read_theme and read_style, which share read_record for the object and array layouts and pass the
 * first error up. The color_keys and style_keys tables tie theme fields to JSON keys, and reading,
 * printing and capture_style all work through them. build_syntax_theme_list leaves out files that
 * fail to load and joins the rest; the embedded list is built on first use, and the default themes
 * are copied from it.
 */
#include "syntax/syntax_theme.hpp"

#include <array>
#include <mutex>

#include <fmt/format.h>

#include "syntax_assets_data.hpp"
#include "xlog/log.hpp"
#include "xstd/json/codec.hpp"
#include "xstd/json/parse.hpp"
#include "xstd/panic.hpp"
#include "xstd/utf8.hpp"

namespace syntax {

namespace syntax_theme_cpp {

using xstd::json::Value;

template <typename T>
using Result = xstd::Result<T>;

constexpr std::string_view log_target = "syntax::syntax_theme::syntax_theme";

using ColorField = std::optional<rizu::Hsla> SyntaxTheme::*;
using StyleField = std::optional<SyntaxItemStyle> SyntaxTheme::*;

struct ColorKey {
    std::string_view key;
    ColorField field;
};
struct StyleKey {
    std::string_view key;
    StyleField field;
};

// The field name itself becomes the JSON key, so renaming a colour field also changes the key that
// packs must use.
constexpr ColorKey color_keys[] = {
#define SYNTAX_THEME_COLOR_KEY(field) {#field, &SyntaxTheme::field},
    SYNTAX_THEME_EDITOR_COLORS(SYNTAX_THEME_COLOR_KEY)
#undef SYNTAX_THEME_COLOR_KEY
};
// Here the key comes from the list and may differ from the field name. An entry's position is the
// index that capture_style takes.
constexpr StyleKey style_keys[] = {
#define SYNTAX_THEME_STYLE_KEY(field, key, capture) {key, &SyntaxTheme::field},
    SYNTAX_THEME_CAPTURE_STYLES(SYNTAX_THEME_STYLE_KEY)
#undef SYNTAX_THEME_STYLE_KEY
};
constexpr std::string_view style_field_names[] = {
#define SYNTAX_THEME_STYLE_NAME(field, key, capture) #field,
    SYNTAX_THEME_CAPTURE_STYLES(SYNTAX_THEME_STYLE_NAME)
#undef SYNTAX_THEME_STYLE_NAME
};
// The counts size the theme_keys array and bound the loops over these tables, so a count out of
// step with its list would read past a table or leave keys out.
static_assert(std::size(color_keys) == editor_color_count);
static_assert(std::size(style_keys) == capture_style_count);

// A record read as an object or as an array of its members in field order.
// `read_member(i, value)` reads member i; required members are checked by the
// caller from `seen`.
template <typename ReadMember>
Result<std::vector<bool>> read_record(const Value& value, std::size_t member_count,
                                      std::span<const std::string_view> keys, std::string_view name,
                                      ReadMember&& read_member)
{
    // In array form each entry ends up true; in object form just those whose key was present, even
    // if the value was null.
    std::vector<bool> seen(member_count, false);
    if (value.is_array()) {
        const auto& items = value.as_array();
        // Position alone tells the members apart, so a shorter or longer array is refused rather
        // than filled in. A style needs three items, for instance ["#ff0000", null, 700].
        if (items.size() != member_count) {
            return std::unexpected(
                xstd::json::invalid_length(items.size(), fmt::format("{} with {} elements", name, member_count)));
        }
        for (std::size_t i = 0; i < member_count; ++i) {
            if (auto read = read_member(i, items[i]); !read)
                return std::unexpected(std::move(read.error()));
            seen[i] = true;
        }
        return seen;
    }
    if (!value.is_object())
        return std::unexpected(xstd::json::invalid_type(value, name));
    for (const auto& [key, member] : value.as_object()) {
        // A key that matches none of the names falls out of this loop and is ignored, so packs may
        // carry extra members.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != key)
                continue;
            // Tested before reading, so a repeated known key fails the record instead of
            // overwriting the first value.
            if (seen[i])
                return std::unexpected(xstd::json::duplicate_field(key));
            if (auto read = read_member(i, member); !read)
                return std::unexpected(std::move(read.error()));
            seen[i] = true;
            break;
        }
    }
    return seen;
}

// Null is a success with no colour, a valid hex string gives a colour, and anything else is an
// error that fails the whole pack.
Result<std::optional<rizu::Hsla>> read_color(const Value& value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        return std::unexpected(xstd::json::invalid_type(value, "a string in the format #rrggbb or #rrggbbaa"));
    auto rgba = rizu::Rgba::parse_hex(value.as_string());
    if (!rgba)
        return std::unexpected(std::move(rgba.error()));
    return rizu::rgba_to_hsla(*rgba);
}

// An enumerator as "NAME" or {"NAME": null}.
template <typename E, std::size_t N>
Result<E> read_enum(const Value& value, const std::array<std::string_view, N>& names, std::string_view what)
{
    const std::string* text = nullptr;
    if (value.is_string()) {
        text = &value.as_string();
    } else if (value.is_object() && value.as_object().size() == 1 && value.as_object()[0].second.is_null()) {
        text = &value.as_object()[0].first;
    } else {
        return std::unexpected(xstd::json::invalid_type(value, what));
    }
    // The position in names becomes the enumerator, so names must follow the enumerators' numeric
    // order from 0: "OBLIQUE" is found at 2 and gives static_cast<E>(2). Case must match exactly.
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == *text)
            return static_cast<E>(i);
    }
    return std::unexpected(xstd::json::unknown_variant(*text, names));
}

constexpr std::array<std::string_view, 4> font_style_names = {"NORMAL", "ITALIC", "OBLIQUE", "UNDERLINE"};
constexpr std::array<std::string_view, 2> theme_mode_names = {"LIGHT", "DARK"};

// Null means no style at all, whereas {} gives a style that is present with three empty fields,
// since no member is required.
Result<std::optional<SyntaxItemStyle>> read_style(const Value& value)
{
    if (value.is_null())
        return std::nullopt;
    static constexpr std::string_view keys[] = {"color", "font_style", "font_weight"};
    SyntaxItemStyle style;
    auto seen = read_record(value, 3, keys, "struct SyntaxItemStyle", [&](std::size_t i, const Value& v) -> Result<void> {
        switch (i) {
        case 0:
            style.color = XSTD_TRY(read_color(v));
            return {};
        case 1:
            // read_enum rejects null, so null is caught here and leaves the field empty.
            if (!v.is_null())
                style.font_style = XSTD_TRY(read_enum<SyntaxFontStyle>(v, font_style_names, "enum SyntaxFontStyle"));
            return {};
        default:
            if (v.is_null())
                return {};
            if (!v.is_number())
                return std::unexpected(xstd::json::invalid_type(v, "f32"));
            // The accessor has to match the kind the number was parsed as. Both 700 and 700.0 end
            // up as 700.0f, and no range is enforced.
            style.font_weight = static_cast<float>(v.kind() == Value::Kind::Float ? v.as_float()
                                                   : v.kind() == Value::Kind::Int ? static_cast<double>(v.as_int())
                                                                                  : static_cast<double>(v.as_uint()));
            return {};
        }
    });
    if (!seen)
        return std::unexpected(std::move(seen.error()));
    return style;
}

Result<std::string> read_string(const Value& value)
{
    if (!value.is_string())
        return std::unexpected(xstd::json::invalid_type(value, "a string"));
    return value.as_string();
}

Result<std::optional<std::string>> read_optional_string(const Value& value)
{
    if (value.is_null())
        return std::nullopt;
    return read_string(value);
}

constexpr std::size_t theme_member_count = 2 + editor_color_count + capture_style_count;

// Lists the keys in the layout read_theme decodes: name and theme_mode, then the colours from 2,
// then the styles from 2 + editor_color_count. Changing the order here without changing read_theme
// would put values in the wrong fields.
const std::array<std::string_view, theme_member_count>& theme_keys()
{
    static const auto keys = [] {
        std::array<std::string_view, theme_member_count> k{};
        k[0] = "name";
        k[1] = "theme_mode";
        for (std::size_t i = 0; i < editor_color_count; ++i)
            k[2 + i] = color_keys[i].key;
        for (std::size_t i = 0; i < capture_style_count; ++i)
            k[2 + editor_color_count + i] = style_keys[i].key;
        return k;
    }();
    return keys;
}

Result<SyntaxTheme> read_theme(const Value& value)
{
    SyntaxTheme theme;
    auto seen = read_record(value, theme_member_count, theme_keys(), "struct SyntaxTheme",
                            [&](std::size_t i, const Value& v) -> Result<void> {
                                if (i == 0) {
                                    theme.name = rizu::SharedString(XSTD_TRY(read_string(v)));
                                } else if (i == 1) {
                                    theme.theme_mode = XSTD_TRY(read_enum<ThemeMode>(v, theme_mode_names, "enum ThemeMode"));
                                } else if (i < 2 + editor_color_count) {
                                    // Index 2 is color_keys[0]; the first index past the colours,
                                    // 2 + editor_color_count, is style_keys[0] in the branch
                                    // below.
                                    theme.*color_keys[i - 2].field = XSTD_TRY(read_color(v));
                                } else {
                                    theme.*style_keys[i - 2 - editor_color_count].field = XSTD_TRY(read_style(v));
                                }
                                return {};
                            });
    if (!seen)
        return std::unexpected(std::move(seen.error()));
    // Colours and styles may be absent, but name and theme_mode may not. The array form has
    // already marked each member seen, so these checks matter for objects.
    if (!(*seen)[0])
        return std::unexpected(xstd::json::missing_field("name"));
    if (!(*seen)[1])
        return std::unexpected(xstd::json::missing_field("theme_mode"));
    return theme;
}

Result<SyntaxThemePack> read_pack(const Value& value)
{
    static constexpr std::string_view keys[] = {"name", "author", "url", "syntax_themes"};
    SyntaxThemePack pack;
    auto seen = read_record(value, 4, keys, "struct SyntaxThemePack", [&](std::size_t i, const Value& v) -> Result<void> {
        switch (i) {
        case 0: pack.name = XSTD_TRY(read_string(v)); return {};
        case 1: pack.author = XSTD_TRY(read_optional_string(v)); return {};
        case 2: pack.url = XSTD_TRY(read_optional_string(v)); return {};
        default:
            if (!v.is_array())
                return std::unexpected(xstd::json::invalid_type(v, "a sequence"));
            // The first theme that fails ends the loop and fails the pack, so one bad theme also
            // loses its valid neighbours.
            for (const auto& item : v.as_array())
                pack.syntax_themes.push_back(XSTD_TRY(read_theme(item)));
            return {};
        }
    });
    if (!seen)
        return std::unexpected(std::move(seen.error()));
    if (!(*seen)[0])
        return std::unexpected(xstd::json::missing_field("name"));
    if (!(*seen)[3])
        return std::unexpected(xstd::json::missing_field("syntax_themes"));
    return pack;
}

void debug_optional_color(std::string& out, const std::optional<rizu::Hsla>& color)
{
    if (!color) {
        out += "None";
        return;
    }
    out += "Some(";
    out += rizu::record_form(*color);
    out += ')';
}

void debug_optional_text(std::string& out, const std::optional<std::string>& text)
{
    if (!text) {
        out += "None";
        return;
    }
    out += "Some(";
    xstd::json::debug_quoted(out, *text);
    out += ')';
}

// Unset fields are printed as None rather than skipped, so each theme shows the same fields in the
// same order.
void append_theme(std::string& out, const SyntaxTheme& theme)
{
    out += "SyntaxTheme { name: ";
    xstd::json::debug_quoted(out, theme.name.view());
    out += ", theme_mode: ";
    out += xstd::display_name(theme.theme_mode);
    for (const auto& key : color_keys) {
        out += ", ";
        out += key.key;
        out += ": ";
        debug_optional_color(out, theme.*key.field);
    }
    for (std::size_t i = 0; i < capture_style_count; ++i) {
        out += ", ";
        out += style_field_names[i];
        out += ": ";
        const auto& style = theme.*style_keys[i].field;
        if (!style) {
            out += "None";
        } else {
            out += "Some(";
            out += debug_form(*style);
            out += ')';
        }
    }
    out += " }";
}

} // namespace syntax_theme_cpp

// The index must be below capture_style_count, as it goes straight into the table.
const std::optional<SyntaxItemStyle>& SyntaxTheme::capture_style(std::size_t i) const
{
    return this->*syntax_theme_cpp::style_keys[i].field;
}

std::optional<SyntaxItemStyle>& SyntaxTheme::capture_style(std::size_t i)
{
    return this->*syntax_theme_cpp::style_keys[i].field;
}

xstd::Result<SyntaxThemePack> load_syntax_theme_pack(std::string_view text)
{
    auto value = xstd::json::parse(text);
    if (!value)
        return std::unexpected(std::move(value.error()));
    return syntax_theme_cpp::read_pack(*value);
}

std::optional<SyntaxTheme> clone_option_syntax_theme(const SyntaxTheme* theme)
{
    if (!theme)
        return std::nullopt;
    return *theme;
}

std::string_view debug_name(SyntaxFontStyle style)
{
    switch (style) {
    case SyntaxFontStyle::Normal: return "Normal";
    case SyntaxFontStyle::Italic: return "Italic";
    case SyntaxFontStyle::Oblique: return "Oblique";
    case SyntaxFontStyle::Underline: return "Underline";
    }
    return "Normal";
}

std::string debug_form(const SyntaxItemStyle& style)
{
    std::string out = "SyntaxItemStyle { color: ";
    syntax_theme_cpp::debug_optional_color(out, style.color);
    out += ", font_style: ";
    if (style.font_style)
        out += fmt::format("Some({})", debug_name(*style.font_style));
    else
        out += "None";
    out += ", font_weight: ";
    if (style.font_weight)
        out += fmt::format("Some({})", xstd::json::format_f32(*style.font_weight));
    else
        out += "None";
    out += " }";
    return out;
}

std::string debug_form(const SyntaxTheme& theme)
{
    std::string out;
    syntax_theme_cpp::append_theme(out, theme);
    return out;
}

std::string debug_form(const SyntaxThemePack& pack)
{
    std::string out = "SyntaxThemePack { name: ";
    xstd::json::debug_quoted(out, pack.name);
    out += ", author: ";
    syntax_theme_cpp::debug_optional_text(out, pack.author);
    out += ", url: ";
    syntax_theme_cpp::debug_optional_text(out, pack.url);
    out += ", syntax_themes: [";
    for (std::size_t i = 0; i < pack.syntax_themes.size(); ++i) {
        if (i)
            out += ", ";
        syntax_theme_cpp::append_theme(out, pack.syntax_themes[i]);
    }
    out += "] }";
    return out;
}

// One bad file does not stop the others: text that is not UTF-8 or does not load is left out, and
// a load error shows up in the debug log alone. The order of files, and of themes within each, is
// kept, which decides the theme find_syntax_theme meets first when names repeat.
std::vector<SyntaxTheme> build_syntax_theme_list(std::span<const std::string_view> files)
{
    using syntax_theme_cpp::log_target;
    std::vector<SyntaxThemePack> packs;
    for (std::string_view text : files) {
        if (!xstd::is_utf8(text))
            continue;
        // Read once more for the debug record alone, as long as debug records are formatted at all.
        if (xlog::level_enabled(xlog::Level::Debug)) {
            auto for_log = load_syntax_theme_pack(text);
            XLOG_DEBUG(log_target, "syntax_theme_pack={}",
                       for_log ? debug_form(*for_log) : fmt::format("Err({})", for_log.error().to_string()));
        }
        auto pack = load_syntax_theme_pack(text);
        if (pack)
            packs.push_back(std::move(*pack));
    }
    if (xlog::level_enabled(xlog::Level::Debug)) {
        std::string all = "[";
        for (std::size_t i = 0; i < packs.size(); ++i) {
            if (i)
                all += ", ";
            all += debug_form(packs[i]);
        }
        all += ']';
        XLOG_DEBUG(log_target, "syntax_theme_packs={}", all);
    }
    std::vector<SyntaxTheme> themes;
    // Runs after the packs have been logged, because moving the themes out leaves the packs' own
    // copies hollow.
    for (auto& pack : packs) {
        for (auto& theme : pack.syntax_themes)
            themes.push_back(std::move(theme));
    }
    XLOG_DEBUG(log_target, "syntax_themes.len={}", themes.size());
    return themes;
}

// The list is built on the first call, once even with concurrent callers, and is not changed
// afterwards. Spans and pointers into it therefore stay valid while the program runs.
std::span<const SyntaxTheme> embedded_syntax_themes()
{
    static const std::vector<SyntaxTheme> themes = [] {
        std::vector<std::string_view> files;
        for (const auto& file : assets_data::own_files()) {
            if (!file.path.starts_with("syntax_theme_packs/"))
                continue;
            XLOG_DEBUG(syntax_theme_cpp::log_target, "path={}", file.path);
            files.push_back(file.contents);
        }
        return build_syntax_theme_list(files);
    }();
    return themes;
}

// Scans for an exact match; the first theme of that name wins, and null means there is none. The
// pointer refers into the embedded list, so the caller does not own it.
const SyntaxTheme* find_syntax_theme(std::string_view name)
{
    for (const auto& theme : embedded_syntax_themes()) {
        if (theme.name == name)
            return &theme;
    }
    return nullptr;
}

namespace syntax_theme_cpp {

// Meant for names the embedded packs have to contain: a miss goes to xstd::panic instead of coming
// back as null.
const SyntaxTheme& default_theme(std::string_view name)
{
    const SyntaxTheme* theme = find_syntax_theme(name);
    if (!theme)
        xstd::panic(fmt::format("{} syntax theme must be provided", name));
    return *theme;
}

} // namespace syntax_theme_cpp

// Holds its own copy of the embedded theme, so later calls skip the search and its address differs
// from the one find_syntax_theme returns.
const SyntaxTheme& default_light_syntax_theme()
{
    static const SyntaxTheme theme = syntax_theme_cpp::default_theme(default_light_syntax_theme_name);
    return theme;
}

const SyntaxTheme& default_dark_syntax_theme()
{
    static const SyntaxTheme theme = syntax_theme_cpp::default_theme(default_dark_syntax_theme_name);
    return theme;
}

} // namespace syntax
