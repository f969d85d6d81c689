/*
 * Fixed tables about the languages and the lookups over them: from a name written in text to a
 * language, from a language to its printed names, and from a host to the languages that may be
 * injected into it. The tables are constexpr data, so the spans and string views handed out stay
 * valid for the whole run and no set-up is needed before a lookup.
 */
#include "syntax/language.hpp"

#include <string>
#include <utility>

namespace syntax {

namespace language_cpp {

using enum Language;

constexpr std::array<Language, language_count> all = {
    Json, Plain, Bash, C,     CMake, CSharp, Cpp,        Css,    Diff,           Ejs,   Elixir,
    Erb,  Go,    GraphQL, Html, Java, JavaScript, JsDoc, Make,   Markdown,       MarkdownInline,
    Proto, Python, Ruby, Rust, Scala, Sql,  Swift,      Toml,   Tsx,            TypeScript, Yaml, Zig,
};

// debug_name indexes this by the enumerator's numeric value, so the order must follow the enum's
// declaration. A name put in the wrong place gives other languages the wrong name without a
// compile error.
constexpr std::array<std::string_view, language_count> debug_names = {
    "Json",  "Plain",  "Bash",  "C",     "CMake", "CSharp",     "Cpp",            "Css",   "Diff",
    "Ejs",   "Elixir", "Erb",   "Go",    "GraphQL", "Html",     "Java",           "JavaScript",
    "JsDoc", "Make",   "Markdown", "MarkdownInline", "Proto",   "Python",         "Ruby",  "Rust",
    "Scala", "Sql",    "Swift", "Toml",  "Tsx",   "TypeScript", "Yaml",           "Zig",
};

// Lookup order matters only in that the first equal name wins.
constexpr std::pair<std::string_view, Language> names[] = {
    {"bash", Bash},
    {"sh", Bash},
    {"c", C},
    {"cmake", CMake},
    {"cpp", Cpp},
    {"c++", Cpp},
    {"csharp", CSharp},
    {"cs", CSharp},
    {"css", Css},
    {"scss", Css},
    {"diff", Diff},
    {"ejs", Ejs},
    {"elixir", Elixir},
    {"ex", Elixir},
    {"erb", Erb},
    {"go", Go},
    {"graphql", GraphQL},
    {"html", Html},
    {"java", Java},
    {"javascript", JavaScript},
    {"js", JavaScript},
    {"jsdoc", JsDoc},
    {"json", Json},
    {"jsonc", Json},
    {"make", Make},
    {"makefile", Make},
    {"markdown", Markdown},
    {"md", Markdown},
    {"mdx", Markdown},
    {"markdown_inline", MarkdownInline},
    {"markdown-inline", MarkdownInline},
    {"proto", Proto},
    {"protobuf", Proto},
    {"python", Python},
    {"py", Python},
    {"ruby", Ruby},
    {"rb", Ruby},
    {"rust", Rust},
    {"rs", Rust},
    {"scala", Scala},
    {"sql", Sql},
    {"swift", Swift},
    {"toml", Toml},
    {"tsx", Tsx},
    {"typescript", TypeScript},
    {"ts", TypeScript},
    {"yaml", Yaml},
    {"yml", Yaml},
    {"zig", Zig},
    {"plain", Plain},
};

constexpr Language ecma_injections[] = {JsDoc, Json, Css, Html, Sql, TypeScript, JavaScript, Tsx, Yaml, GraphQL};
constexpr Language markdown_injections[] = {MarkdownInline, Html, Toml, Yaml};
// A host may list itself: here Rust code found inside Rust is parsed again as Rust.
constexpr Language rust_injections[] = {Rust};
constexpr Language html_injections[] = {JavaScript, Css};

} // namespace language_cpp

std::span<const Language> all_languages()
{
    return language_cpp::all;
}

std::string_view debug_name(Language language)
{
    return language_cpp::debug_names.at(static_cast<std::size_t>(language));
}

std::string_view display_label(Language language)
{
    // Only the languages listed here get a label of their own; the rest show the debug name with
    // its capitals, so Json gives "Json" while CMake gives "cmake".
    switch (language) {
    case Language::CMake: return "cmake";
    case Language::CSharp: return "csharp";
    case Language::GraphQL: return "graphql";
    case Language::JavaScript: return "javascript";
    case Language::JsDoc: return "jsdoc";
    case Language::TypeScript: return "typescript";
    default: return debug_name(language);
    }
}

std::optional<Language> languages_table(std::string_view name)
{
    // Folds ASCII letters only, which keeps the result independent of the locale: "C++" becomes
    // "c++" and finds Cpp. Nothing is trimmed, so "js " with a trailing space finds nothing.
    // Entries in the names table must be lower case, or they can never match.
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [accepted, language] : language_cpp::names) {
        if (lower == accepted)
            return language;
    }
    return std::nullopt;
}

// No name and an unknown name give the same answer, so a caller cannot tell them apart here.
std::optional<Language> languages_table(const std::optional<std::string_view>& name)
{
    if (!name)
        return std::nullopt;
    return languages_table(*name);
}

std::span<const Language> injectable_languages(Language host)
{
    // JavaScript and TypeScript share one list. Hosts without a case get an empty span, Tsx among
    // them, although Tsx can itself be injected into the other two.
    switch (host) {
    case Language::JavaScript:
    case Language::TypeScript: return language_cpp::ecma_injections;
    case Language::Markdown: return language_cpp::markdown_injections;
    case Language::Rust: return language_cpp::rust_injections;
    case Language::Html: return language_cpp::html_injections;
    default: return {};
    }
}

} // namespace syntax
