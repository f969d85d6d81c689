/*
 * Builds and holds the highlighter of each language: its compiled query plus the queries for
 * languages embedded in it. The sources and theme are gathered first, then highlighters are
 * compiled from them, either all at once in init or one by one on first use after
 * init_in_background. In the second mode m_later holds the shared state: syntax() marks a language
 * as requested and starts a build, a background task compiles it, and the foreground installs the
 * result and redraws. Until then callers get null. Both ways add the code fonts before the manager
 * becomes the app's global.
 */
#include "syntax/syntax_manager.hpp"

#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "query.hpp"
#include "embedded-fonts/font_data.hpp"
#include "rizu/app.hpp"
#include "syntax/syntax_assets.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace syntax {

namespace syntax_manager_cpp {

constexpr std::string_view manager_target = "syntax::syntax_manager";

std::size_t slot(Language language)
{
    return static_cast<std::size_t>(language);
}

// Each text joined with a line feed, so that a trailing comment in one text
// cannot swallow the first line of the next.
std::string combined_source(const LanguageSource& source)
{
    std::string text;
    // The three texts compile into one query whose patterns are numbered in text order, so
    // injections come before highlights. The order matters: push_capture keeps the earlier name
    // when the same range is captured twice in a row.
    for (const auto* part : {&source.injections, &source.locals, &source.highlights}) {
        text += part->view();
        if (!part->view().empty() && part->view().back() != '\n')
            text += '\n';
    }
    return text;
}

xstd::Result<std::vector<rizu::FontData>> load_fonts()
{
    std::vector<rizu::FontData> fonts;
    for (const auto& path : list_syntax_assets("fonts")) {
        if (!path.ends_with(".ttf"))
            continue;
        // An embedded face goes with its description: it is read only once
        // code is drawn with it.
        constexpr std::string_view folder = "fonts/";
        if (path.starts_with(folder)) {
            // A font without a description here falls through and is loaded as plain bytes below.
            if (const auto* font = embedded_fonts::find(std::string_view(path).substr(folder.size()))) {
                fonts.push_back(embedded_fonts::font_data(*font));
                continue;
            }
        }
        auto bytes = load_syntax_asset(path);
        if (!bytes)
            return std::unexpected(std::move(bytes.error()));
        fonts.push_back(rizu::FontData::borrowed(*bytes));
    }
    return fonts;
}

} // namespace syntax_manager_cpp

Syntax::Syntax(Language language) : m_language(language) {}
// The special members are defined here because destroying the owned Query objects needs their
// complete type, which query.hpp supplies.
Syntax::Syntax(Syntax&&) noexcept = default;
Syntax& Syntax::operator=(Syntax&&) noexcept = default;
Syntax::~Syntax() = default;

// Null when the language was not injectable into this one or its query failed to compile; inject
// then adds no spans.
const Query* Syntax::injection_query(Language language) const
{
    return m_injection_queries[syntax_manager_cpp::slot(language)].get();
}

std::size_t Syntax::injection_query_count() const
{
    std::size_t n = 0;
    for (const auto& query : m_injection_queries)
        n += query != nullptr;
    return n;
}

SyntaxManager::SyntaxManager() = default;
SyntaxManager::SyntaxManager(SyntaxManager&&) noexcept = default;
SyntaxManager& SyntaxManager::operator=(SyntaxManager&&) noexcept = default;
SyntaxManager::~SyntaxManager() = default;

// The pointer refers into this manager's own storage, so it must not outlive the manager or be
// kept across a move.
const LanguageSource* SyntaxManager::language_source(Language language) const
{
    const auto& source = m_sources[syntax_manager_cpp::slot(language)];
    return source ? &*source : nullptr;
}

// Without m_later this is a plain lookup. With it, the first call for a language starts its build
// and usually returns null; later calls return null until the result is installed. The method is
// const yet changes the state behind m_later.
const Syntax* SyntaxManager::syntax(Language language) const
{
    const std::size_t i = syntax_manager_cpp::slot(language);
    if (!m_later)
        return m_syntaxes[i].get();
    if (!m_later->built[i] && !m_later->requested[i] && m_later->start_build) {
        // Set before the build starts so that repeated draws cannot start a second one. It stays
        // set after a failed build, so a null result is not retried.
        m_later->requested[i] = true;
        ++m_later->pending;
        m_later->start_build(language);
    }
    return m_later->built[i].get();
}

bool SyntaxManager::highlighters_ready() const
{
    // True means no build is outstanding, not that every language is built: it holds before the
    // first request, turns false when one is made, and with two requested it needs both installs
    // (2, 1, 0).
    return !m_later || m_later->pending == 0;
}

// The copy is a snapshot without m_later, so its syntax() only looks up. Languages finished
// afterwards stay null in it; a caller that wants them must take a new copy.
std::shared_ptr<const SyntaxManager> SyntaxManager::share_for_worker() const
{
    SyntaxManager copy;
    copy.m_sources = m_sources;
    // Only what is built so far: a worker copy never starts a build.
    copy.m_syntaxes = m_later ? m_later->built : m_syntaxes;
    copy.syntax_theme = syntax_theme;
    copy.code_font_family = code_font_family;
    return std::make_shared<const SyntaxManager>(std::move(copy));
}

SyntaxManager SyntaxManager::build_without_highlighters()
{
    using namespace syntax_manager_cpp;
    SyntaxManager manager;
    for (Language language : all_languages())
        manager.m_sources[slot(language)] = syntax::language_source(language);

    // The first embedded theme becomes the default, so an empty list cannot be recovered from and
    // panics.
    auto themes = embedded_syntax_themes();
    if (themes.empty())
        xstd::panic("syntax themes should have at least one theme");
    manager.syntax_theme = *clone_option_syntax_theme(&themes.front());
    return manager;
}

// Compiles one language, reading nothing but the given sources, which lets it run on a background
// thread. Every failure inside the lambda ends as a logged warning and a null result, so one bad
// language does not stop the others. A language without a grammar is no failure: it yields a
// Syntax with no query.
std::unique_ptr<Syntax> SyntaxManager::build_highlighter(const SyntaxManager& sources, Language language)
{
    using namespace syntax_manager_cpp;
    auto built = [&]() -> xstd::Result<std::unique_ptr<Syntax>> {
        const LanguageSource* source = sources.language_source(language);
        if (!source)
            return xstd::errf("Syntax is not found in `SyntaxManager`, syntax_name={}", debug_name(language));
        auto syntax = std::make_unique<Syntax>(language);
        // Without a grammar the language is shown as plain text.
        if (!source->grammar)
            return syntax;
        // This parser is only a test that the runtime accepts the grammar and is dropped again;
        // highlight_spans makes its own for each text.
        auto parser = make_parser(source->grammar());
        if (!parser)
            return std::unexpected(std::move(parser.error()).context("Parser cannot set language"));
        auto query = Query::create(source->grammar(), combined_source(*source));
        if (!query)
            return std::unexpected(std::move(query.error()).context("Tree sitter query cannot initialize"));
        syntax->m_query = std::make_unique<Query>(std::move(*query));
        // Looked up once here rather than by name for every match. It stays empty when the query
        // has no such capture, and highlight_spans then injects nothing.
        syntax->m_injection_content_index = syntax->m_query->capture_index("injection.content");
        for (Language injected : injectable_languages(language)) {
            const LanguageSource* injected_source = sources.language_source(injected);
            if (!injected_source || !injected_source->grammar)
                continue;
            // Only the highlights text is used, so injected code does not inject further
            // languages. A failure costs just this injection, and the host language still works.
            auto injection = Query::create(injected_source->grammar(), injected_source->highlights.view());
            if (!injection) {
                XLOG_ERROR("syntax::syntax", "failed to build injection query for {}: {}", debug_name(injected),
                           injection.error().to_string());
                continue;
            }
            syntax->m_injection_queries[slot(injected)] = std::make_unique<Query>(std::move(*injection));
        }
        return syntax;
    }();
    if (!built) {
        XLOG_WARN(manager_target, "syntax should be initialized");
        XLOG_WARN(manager_target, "syntax_name={}", debug_name(language));
        XLOG_WARN(manager_target, "error={}", built.error().debug_string());
        return nullptr;
    }
    return std::move(*built);
}

SyntaxManager::Highlighters SyntaxManager::build_highlighters(const SyntaxManager& sources)
{
    Highlighters highlighters;
    for (Language language : all_languages())
        highlighters[syntax_manager_cpp::slot(language)] = build_highlighter(sources, language);
    return highlighters;
}

SyntaxManager SyntaxManager::build()
{
    SyntaxManager manager = build_without_highlighters();
    // The highlighters are built completely from the manager's sources before the assignment
    // changes it.
    manager.m_syntaxes = build_highlighters(manager);
    return manager;
}

namespace syntax_manager_cpp {

// The code fonts join the platform's text system before any code is drawn.
xstd::Result<void> add_code_fonts(rizu::App& app)
{
    auto fonts = load_fonts();
    if (!fonts)
        return std::unexpected(std::move(fonts.error()));
    if (!app.text_system())
        return xstd::err("the platform has no text system to add the fonts to");
    return app.text_system()->add_fonts(std::move(*fonts));
}

} // namespace syntax_manager_cpp

// Compiles every language before returning. If the fonts cannot be added, the error is returned
// and no global is set.
xstd::Result<void> SyntaxManager::init(rizu::App& app)
{
    if (auto added = syntax_manager_cpp::add_code_fonts(app); !added)
        return added;
    app.set_global(build());
    XLOG_INFO("syntax::xinit", "syntax is initialized");
    return {};
}

namespace syntax_manager_cpp {

// The background build reads its own copy of the sources, so nothing it
// touches is shared with the main thread until the result is handed over.
using BuildOne = std::unique_ptr<Syntax> (*)(const SyntaxManager&, Language);

// The coroutine takes the shared pointer by value, so its frame keeps the sources alive while the
// build runs.
rizu::Task<std::unique_ptr<Syntax>> build_off_main(std::shared_ptr<const SyntaxManager> sources, Language language,
                                                   BuildOne build)
{
    co_return build(*sources, language);
}

// Waits for the background build, then runs install through cx with access to the app. Parameters
// are taken by value because the frame must own them across the suspension.
rizu::Task<void> build_later(rizu::BackgroundExecutor background, std::shared_ptr<const SyntaxManager> sources,
                             Language language, BuildOne build, rizu::AsyncApp cx,
                             std::move_only_function<void(rizu::App&, std::unique_ptr<Syntax>)> install)
{
    std::unique_ptr<Syntax> syntax =
        co_await background.spawn(build_off_main(std::move(sources), language, build));
    (void)cx.update([&](rizu::App& app) { install(app, std::move(syntax)); });
}

} // namespace syntax_manager_cpp

xstd::Result<void> SyntaxManager::init_in_background(rizu::App& app)
{
    if (auto added = syntax_manager_cpp::add_code_fonts(app); !added)
        return added;
    SyntaxManager manager = build_without_highlighters();
    manager.m_later = std::make_shared<Later>();
    // A separate manager without m_later, kept alive by the closure and each running build.
    auto sources = std::make_shared<const SyntaxManager>(build_without_highlighters());
    // The closure is stored inside the Later object it refers to; a strong pointer would form a
    // cycle and never free it.
    manager.m_later->start_build = [weak = std::weak_ptr<Later>(manager.m_later), sources,
                                    foreground = app.foreground_executor(), background = app.background_executor(),
                                    cx = app.to_async()](Language language) {
        auto install = [weak, language](rizu::App& app, std::unique_ptr<Syntax> syntax) {
            // The manager may be gone by the time the build ends; the result is then dropped.
            auto later = weak.lock();
            if (!later)
                return;
            // A failed build arrives here as null and still lowers the count, so
            // highlighters_ready can become true again.
            later->built[syntax_manager_cpp::slot(language)] = std::move(syntax);
            --later->pending;
            // Code drawn meanwhile is drawn again, coloured.
            app.refresh_windows();
            XLOG_INFO("syntax::xinit", "syntax is initialized, syntax_name={}", debug_name(language));
        };
        foreground
            .spawn(syntax_manager_cpp::build_later(background, sources, language, &SyntaxManager::build_highlighter, cx,
                                                   std::move(install)))
            .detach();
    };
    // No highlighter has been started yet; the first syntax() call for a language does that.
    app.set_global(std::move(manager));
    return {};
}

// One of the two init functions must have succeeded first, since they are what sets this global.
const SyntaxManager& SyntaxManager::global(rizu::App& app)
{
    return app.global<SyntaxManager>();
}

} // namespace syntax
