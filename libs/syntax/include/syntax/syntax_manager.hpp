#pragma once

// The code highlighter's application global. `init` registers the embedded
// fonts with the text system, builds one ready highlighter (`Syntax`) per
// language, takes the first embedded code theme as the current one and
// installs the global, replacing any earlier one. Afterwards it is read on
// the main thread by every code block render; only the current code theme
// changes, written by the application state when the user picks a theme.
// Workers never read the global: they get a copy from `share_for_worker`.
// `init_in_background` installs the global at once without highlighters and
// compiles a language's highlighter on a background thread when code of that
// language is first asked for: the grammars' parse tables are tens of
// megabytes that a program showing no code never reads. Such code shows in
// the code font, uncoloured, until its highlighter arrives.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "rizu/shared_string.hpp"
#include "syntax/language.hpp"
#include "syntax/syntax_theme.hpp"
#include "xstd/error.hpp"

struct TSLanguage;

namespace rizu {
class App;
}

namespace syntax {

class Query;

// A language's grammar and its three query texts (empty when absent). The
// grammar is null for the languages that have none here: they show as plain
// text. It is the grammar's accessor, called only when a parser or query is
// built, so a language never used leaves its grammar's code unread.
struct LanguageSource {
    using Grammar = const TSLanguage* (*)();

    rizu::SharedString highlights;
    rizu::SharedString injections;
    rizu::SharedString locals;
    Grammar grammar = nullptr;
    Language language = Language::Plain;
};

// The registry's record for a language.
LanguageSource language_source(Language language);

// One language's compiled highlighter: the combined query (injections, locals
// and highlights texts in that order) and, per injectable language, a query of
// that language's highlights alone, so injected code never injects further.
class Syntax {
public:
    explicit Syntax(Language language);
    Syntax(Syntax&&) noexcept;
    Syntax& operator=(Syntax&&) noexcept;
    ~Syntax();

    Language language() const { return m_language; }
    // Null for a language without a grammar.
    const Query* query() const { return m_query.get(); }
    std::optional<std::uint32_t> injection_content_index() const { return m_injection_content_index; }
    const Query* injection_query(Language language) const;
    std::size_t injection_query_count() const;

private:
    friend class SyntaxManager;
    Language m_language;
    std::unique_ptr<Query> m_query;
    std::optional<std::uint32_t> m_injection_content_index;
    std::array<std::unique_ptr<Query>, language_count> m_injection_queries;
};

class SyntaxManager {
public:
    // Builds and installs the global; fails when a font cannot be loaded or
    // the text system refuses them. A language whose highlighter fails is
    // logged and left without a `Syntax`.
    static xstd::Result<void> init(rizu::App& app);
    // As `init`, but each language's highlighter is built off the main
    // thread the first time `syntax` is asked for it, and swapped in when
    // ready; every window then redraws.
    static xstd::Result<void> init_in_background(rizu::App& app);
    // Stops the process when `init` has not run.
    static const SyntaxManager& global(rizu::App& app);
    // Everything `init` builds except the fonts, not installed anywhere.
    static SyntaxManager build();

    SyntaxManager(SyntaxManager&&) noexcept;
    SyntaxManager& operator=(SyntaxManager&&) noexcept;
    ~SyntaxManager();

    const LanguageSource* language_source(Language language) const;
    // None when the language's highlighter could not be built, or (built in
    // the background) is not built yet: the first such call starts its build.
    // Main thread.
    const Syntax* syntax(Language language) const;
    // False while a background build of a highlighter runs.
    bool highlighters_ready() const;
    // A copy for a worker thread: the sources and the current code theme
    // copied, the highlighters built so far shared. A built highlighter is
    // never changed, and its compiled queries may run on several threads at
    // once (each call makes its own parser and query cursor).
    std::shared_ptr<const SyntaxManager> share_for_worker() const;

    // The current code theme, replaced through the application's mutable
    // global access.
    SyntaxTheme syntax_theme;
    rizu::SharedString code_font_family = rizu::SharedString::from_static("Lilex");

    using Highlighters = std::array<std::shared_ptr<const Syntax>, language_count>;

private:
    SyntaxManager();
    // The sources and the first code theme, without highlighters.
    static SyntaxManager build_without_highlighters();
    // One highlighter per language of `sources`; failures are logged.
    static Highlighters build_highlighters(const SyntaxManager& sources);
    // The highlighter of one language; a failure is logged and gives none.
    static std::unique_ptr<Syntax> build_highlighter(const SyntaxManager& sources, Language language);

    // The highlighters built in the background, filled in on the main thread
    // as each arrives; shared with the builds, which outlive no manager's use.
    struct Later {
        Highlighters built;
        std::array<bool, language_count> requested{};
        std::size_t pending = 0;
        std::function<void(Language)> start_build;
    };

    std::array<std::optional<LanguageSource>, language_count> m_sources;
    Highlighters m_syntaxes;
    std::shared_ptr<Later> m_later;
};

} // namespace syntax
