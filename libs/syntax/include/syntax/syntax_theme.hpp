#pragma once

// Code themes: how highlighted code is drawn. A theme gives an optional style
// for each of the 40 highlight captures and 20 optional editor colours; themes
// come in packs, one JSON file each. The embedded packs are read once into a
// process-wide list that never changes afterwards.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/color.hpp"
#include "rizu/shared_string.hpp"
#include "xstd/error.hpp"
#include "xstd/theme_mode.hpp"

namespace syntax {

// "LIGHT" and "DARK" in theme files; shared with the colour themes.
using ThemeMode = xstd::LightDarkMode;

// "NORMAL", "ITALIC", "OBLIQUE", "UNDERLINE" in theme files.
enum class SyntaxFontStyle : std::uint8_t { Normal, Italic, Oblique, Underline };

struct SyntaxItemStyle {
    std::optional<rizu::Hsla> color;
    std::optional<SyntaxFontStyle> font_style;
    std::optional<float> font_weight;

    bool operator==(const SyntaxItemStyle&) const = default;
};

// X(field): the editor colours in field order. `color` and `background` are
// the code text and code block colours; the others are kept and copied only.
#define SYNTAX_THEME_EDITOR_COLORS(X)                                                                          \
    X(color)                                                                                                   \
    X(background)                                                                                              \
    X(active_line_background)                                                                                  \
    X(line_number_color)                                                                                       \
    X(line_number_active_color)                                                                                \
    X(notice_color)                                                                                            \
    X(notice_background)                                                                                       \
    X(notice_border)                                                                                           \
    X(danger_color)                                                                                            \
    X(danger_background)                                                                                       \
    X(danger_border)                                                                                           \
    X(warning_color)                                                                                           \
    X(warning_background)                                                                                      \
    X(warning_border)                                                                                          \
    X(success_color)                                                                                           \
    X(success_background)                                                                                      \
    X(success_border)                                                                                          \
    X(hint_color)                                                                                              \
    X(hint_background)                                                                                         \
    X(hint_border)

// X(field, json key, capture name): the capture styles in the order of the
// highlight capture table.
#define SYNTAX_THEME_CAPTURE_STYLES(X)                                                                         \
    X(attribute, "attribute", "attribute")                                                                     \
    X(boolean, "boolean", "boolean")                                                                           \
    X(comment, "comment", "comment")                                                                           \
    X(comment_doc, "comment_doc", "comment.doc")                                                               \
    X(constant, "constant", "constant")                                                                        \
    X(constructor, "constructor", "constructor")                                                               \
    X(embedded, "embedded", "embedded")                                                                        \
    X(emphasis, "emphasis", "emphasis")                                                                        \
    X(emphasis_strong, "emphasis_strong", "emphasis.strong")                                                   \
    X(enum_, "enum", "enum")                                                                                   \
    X(function, "function", "function")                                                                        \
    X(hint, "hint", "hint")                                                                                    \
    X(keyword, "keyword", "keyword")                                                                           \
    X(label, "label", "label")                                                                                 \
    X(link_text, "link_text", "link_text")                                                                     \
    X(link_uri, "link_uri", "link_uri")                                                                        \
    X(number, "number", "number")                                                                              \
    X(operator_, "operator", "operator")                                                                       \
    X(predictive, "predictive", "predictive")                                                                  \
    X(preproc, "preproc", "preproc")                                                                           \
    X(primary, "primary", "primary")                                                                           \
    X(property, "property", "property")                                                                        \
    X(punctuation, "punctuation", "punctuation")                                                               \
    X(punctuation_bracket, "punctuation_bracket", "punctuation.bracket")                                       \
    X(punctuation_delimiter, "punctuation_delimiter", "punctuation.delimiter")                                 \
    X(punctuation_list_marker, "punctuation_list_marker", "punctuation.list_marker")                           \
    X(punctuation_special, "punctuation_special", "punctuation.special")                                       \
    X(string, "string", "string")                                                                              \
    X(string_escape, "string_escape", "string.escape")                                                         \
    X(string_regex, "string_regex", "string.regex")                                                            \
    X(string_special, "string_special", "string.special")                                                      \
    X(string_special_symbol, "string_special_symbol", "string.special.symbol")                                 \
    X(tag, "tag", "tag")                                                                                       \
    X(tag_doctype, "tag_doctype", "tag.doctype")                                                               \
    X(text_literal, "text_literal", "text.literal")                                                            \
    X(title, "title", "title")                                                                                 \
    X(type_, "type", "type")                                                                                   \
    X(variable, "variable", "variable")                                                                        \
    X(variable_special, "variable_special", "variable.special")                                                \
    X(variant, "variant", "variant")

inline constexpr std::size_t editor_color_count = 20;
inline constexpr std::size_t capture_style_count = 40;

struct SyntaxTheme {
    rizu::SharedString name;
    ThemeMode theme_mode = ThemeMode::Light;
#define SYNTAX_THEME_COLOR_FIELD(field) std::optional<rizu::Hsla> field;
    SYNTAX_THEME_EDITOR_COLORS(SYNTAX_THEME_COLOR_FIELD)
#undef SYNTAX_THEME_COLOR_FIELD
#define SYNTAX_THEME_STYLE_FIELD(field, key, capture) std::optional<SyntaxItemStyle> field;
    SYNTAX_THEME_CAPTURE_STYLES(SYNTAX_THEME_STYLE_FIELD)
#undef SYNTAX_THEME_STYLE_FIELD

    // The capture style at index i of the highlight capture table (0..39).
    const std::optional<SyntaxItemStyle>& capture_style(std::size_t i) const;
    std::optional<SyntaxItemStyle>& capture_style(std::size_t i);

    bool operator==(const SyntaxTheme&) const = default;
};

struct SyntaxThemePack {
    std::string name;
    std::optional<std::string> author;
    std::optional<std::string> url;
    std::vector<SyntaxTheme> syntax_themes;
};

// Reads one pack file: strict JSON; unlisted keys skipped; a listed key given
// twice, a missing required member, a wrong type or an unknown enumerator
// fails the whole pack. Each record may also be written as an array of its
// members in field order (4, 62 and 3 elements).
xstd::Result<SyntaxThemePack> load_syntax_theme_pack(std::string_view text);

// A deep copy, none for none.
std::optional<SyntaxTheme> clone_option_syntax_theme(const SyntaxTheme* theme);

// Diagnostic forms: the record name, then every field by name in field order.
std::string debug_form(const SyntaxItemStyle& style);
std::string debug_form(const SyntaxTheme& theme);
std::string debug_form(const SyntaxThemePack& pack);
std::string_view debug_name(SyntaxFontStyle style);

// The themes of the embedded packs, packs in file-name byte order and themes
// in file order; built on first use (any thread), never changed afterwards.
std::span<const SyntaxTheme> embedded_syntax_themes();
// The first theme whose name equals the text byte for byte.
const SyntaxTheme* find_syntax_theme(std::string_view name);
// "macOS Classic Light" and "macOS Classic Dark", copied once.
const SyntaxTheme& default_light_syntax_theme();
const SyntaxTheme& default_dark_syntax_theme();

inline constexpr std::string_view default_light_syntax_theme_name = "macOS Classic Light";
inline constexpr std::string_view default_dark_syntax_theme_name = "macOS Classic Dark";

// The list built from the given files (contents of pack files in order): a
// file that is not UTF-8 or does not read is skipped whole.
std::vector<SyntaxTheme> build_syntax_theme_list(std::span<const std::string_view> files);

} // namespace syntax
