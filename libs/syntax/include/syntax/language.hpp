#pragma once

// The languages the code highlighter knows: their names, labels and which
// languages each may embed. Pure data; no state.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>

namespace syntax {

// One byte; the numeric value is the position in this list, which is also the
// iteration order. An optional language uses the value 33 for "none".
enum class Language : std::uint8_t {
    Json,
    Plain,
    Bash,
    C,
    CMake,
    CSharp,
    Cpp,
    Css,
    Diff,
    Ejs,
    Elixir,
    Erb,
    Go,
    GraphQL,
    Html,
    Java,
    JavaScript,
    JsDoc,
    Make,
    Markdown,
    MarkdownInline,
    Proto,
    Python,
    Ruby,
    Rust,
    Scala,
    Sql,
    Swift,
    Toml,
    Tsx,
    TypeScript,
    Yaml,
    Zig,
};

inline constexpr std::size_t language_count = 33;

// Every language in list order, Json first and Zig last.
std::span<const Language> all_languages();

// The value name, as log records show it ("TypeScript").
std::string_view debug_name(Language language);
// What the code block's header shows: the value name, except six lower-case
// labels ("cmake", "csharp", "graphql", "javascript", "jsdoc", "typescript").
std::string_view display_label(Language language);

// The language of a code fence's info string or an injection's name: ASCII
// A-Z folded to lower case, nothing trimmed, compared whole.
std::optional<Language> languages_table(std::string_view name);
std::optional<Language> languages_table(const std::optional<std::string_view>& name);

// The languages a host prepares injection queries for, in order; empty for
// most languages.
std::span<const Language> injectable_languages(Language host);

} // namespace syntax

template <>
struct fmt::formatter<syntax::Language> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(syntax::Language language, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(syntax::debug_name(language), ctx);
    }
};
