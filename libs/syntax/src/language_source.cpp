/*
 * Assembles, for a given language, the grammar entry point and the texts of its highlight,
 * injection and locals queries. Query texts come from two embedded sets, reached through own and
 * published, and both panic when a path is absent. A field that a language does not set keeps the
 * default of LanguageSource, so the switch is the one place that decides what a language supports.
 * Nothing is parsed or compiled here.
 */
#include <string>

#include <fmt/format.h>

#include "syntax/syntax_manager.hpp"
#include "syntax_assets_data.hpp"
#include "xstd/panic.hpp"

extern "C" {
// Entry points of the tree-sitter grammars, declared by hand. They are C functions, so without the
// extern "C" block the names would be mangled and would not link. A grammar used in the switch
// below needs its declaration here and its library in the build.
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_elixir();
const TSLanguage* tree_sitter_embedded_template();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_graphql();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_jsdoc();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_make();
const TSLanguage* tree_sitter_markdown();
const TSLanguage* tree_sitter_markdown_inline();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_scala();
const TSLanguage* tree_sitter_sql();
const TSLanguage* tree_sitter_swift();
const TSLanguage* tree_sitter_toml();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_zig();
}

namespace syntax {

namespace language_source_cpp {

// Query files are found by path; a missing one is a build fault.
rizu::SharedString own(std::string_view path)
{
    // The path must match byte for byte, including the "queries/" prefix that the paths passed to
    // this function carry.
    for (const auto& file : assets_data::own_files()) {
        if (file.path == path)
            return rizu::SharedString::from_static(file.contents);
    }
    // Stopping here makes a mistyped or unpacked path show up the first time its language is asked
    // for, instead of as code that quietly loses its colours.
    xstd::panic(fmt::format("embedded query file {} is missing", path));
}

// The same search over the other embedded set. Its paths start at the grammar's directory, as in
// "json/highlights.scm", without a "queries/" prefix, so a path cannot simply be moved from one
// function to the other.
rizu::SharedString published(std::string_view path)
{
    for (const auto& file : assets_data::published_queries()) {
        if (file.path == path)
            return rizu::SharedString::from_static(file.contents);
    }
    xstd::panic(fmt::format("published query file {} is missing", path));
}

} // namespace language_source_cpp

LanguageSource language_source(Language language)
{
    using language_source_cpp::own;
    using language_source_cpp::published;
    LanguageSource s;
    s.language = language;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a language added to the enum but not here. Without a case, such a language would come
    // back with no grammar and no queries.
    switch (language) {
    case Language::Json:
        // The function itself is stored, not its result; the grammar is not fetched until someone
        // calls it.
        s.grammar = tree_sitter_json;
        s.highlights = published("json/highlights.scm");
        break;
    // Plain borrows the JSON grammar but sets no query, so it has a grammar to parse with and
    // nothing that captures.
    case Language::Plain: s.grammar = tree_sitter_json; break;
    case Language::Bash:
        s.grammar = tree_sitter_bash;
        s.highlights = own("queries/bash/highlights.scm");
        break;
    case Language::C:
        s.grammar = tree_sitter_c;
        s.highlights = own("queries/c/highlights.scm");
        break;
    // No installable grammar: shown as plain text.
    case Language::CMake:
    case Language::Diff:
    case Language::Proto: break;
    // A grammar without any query. Css, Go, MarkdownInline and Swift are set up in the same way.
    case Language::CSharp: s.grammar = tree_sitter_c_sharp; break;
    case Language::Cpp:
        s.grammar = tree_sitter_cpp;
        s.highlights = own("queries/cpp/highlights.scm");
        break;
    case Language::Css: s.grammar = tree_sitter_css; break;
    case Language::Ejs:
    // Both template languages use one grammar and the same two queries; only the language field
    // tells the results apart.
    case Language::Erb:
        s.grammar = tree_sitter_embedded_template;
        s.highlights = published("embedded_template/highlights.scm");
        s.injections = published("embedded_template/injections.scm");
        break;
    case Language::Elixir:
        s.grammar = tree_sitter_elixir;
        // Elixir has an injection query but no highlight query of its own here.
        s.injections = published("elixir/injections.scm");
        break;
    case Language::Go: s.grammar = tree_sitter_go; break;
    case Language::GraphQL:
        s.grammar = tree_sitter_graphql;
        s.highlights = own("queries/graphql/highlights.scm");
        break;
    case Language::Html:
        s.grammar = tree_sitter_html;
        s.highlights = own("queries/html/highlights.scm");
        s.injections = own("queries/html/injections.scm");
        break;
    case Language::Java:
        s.grammar = tree_sitter_java;
        s.highlights = published("java/highlights.scm");
        break;
    case Language::JavaScript:
        s.grammar = tree_sitter_javascript;
        s.highlights = published("javascript/highlights.scm");
        // This text is shared with TypeScript below. A tree-sitter query fails to compile if it
        // names a node type or field the grammar lacks, so an edit to it has to suit both
        // grammars.
        s.injections = own("queries/javascript/injections.scm");
        s.locals = published("javascript/locals.scm");
        break;
    case Language::JsDoc:
        s.grammar = tree_sitter_jsdoc;
        s.highlights = published("jsdoc/highlights.scm");
        break;
    case Language::Make:
        s.grammar = tree_sitter_make;
        s.highlights = published("make/highlights.scm");
        break;
    case Language::Markdown:
        s.grammar = tree_sitter_markdown;
        s.highlights = own("queries/markdown/highlights.scm");
        break;
    case Language::MarkdownInline: s.grammar = tree_sitter_markdown_inline; break;
    case Language::Python:
        s.grammar = tree_sitter_python;
        s.highlights = own("queries/python/highlights.scm");
        break;
    case Language::Ruby:
        s.grammar = tree_sitter_ruby;
        s.highlights = published("ruby/highlights.scm");
        s.locals = published("ruby/locals.scm");
        break;
    case Language::Rust:
        s.grammar = tree_sitter_rust;
        s.highlights = own("queries/rust/highlights.scm");
        s.injections = own("queries/rust/injections.scm");
        break;
    case Language::Scala:
        s.grammar = tree_sitter_scala;
        // The highlights come from the own set and the locals from the published one, yet both
        // have to fit the same grammar. When the grammar is updated, check the own query against
        // its new node names.
        s.highlights = own("queries/scala/highlights.scm");
        s.locals = published("scala/locals.scm");
        break;
    case Language::Sql:
        s.grammar = tree_sitter_sql;
        s.highlights = published("sql/highlights.scm");
        break;
    case Language::Swift: s.grammar = tree_sitter_swift; break;
    case Language::Toml:
        s.grammar = tree_sitter_toml;
        s.highlights = published("toml/highlights.scm");
        break;
    case Language::Tsx:
        s.grammar = tree_sitter_tsx;
        // Tsx reuses TypeScript's highlight and locals queries on its own grammar, so these must
        // compile against both. Unlike TypeScript, it sets no injections.
        s.highlights = published("typescript/highlights.scm");
        s.locals = published("typescript/locals.scm");
        break;
    case Language::TypeScript:
        s.grammar = tree_sitter_typescript;
        s.highlights = published("typescript/highlights.scm");
        s.injections = own("queries/javascript/injections.scm");
        s.locals = published("typescript/locals.scm");
        break;
    case Language::Yaml:
        s.grammar = tree_sitter_yaml;
        s.highlights = own("queries/yaml/highlights.scm");
        break;
    case Language::Zig:
        s.grammar = tree_sitter_zig;
        s.highlights = own("queries/zig/highlights.scm");
        s.injections = own("queries/zig/injections.scm");
        break;
    }
    return s;
}

} // namespace syntax
