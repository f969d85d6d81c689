/*
 * Exercises the manager from building through highlighting, sharing with threads and installing as
 * an app global, plus the embedded assets it draws on. Building compiles the queries for each
 * listed language, and highlighting then combines a language's queries with the theme currently
 * set on the manager. The theme is a plain mutable member, so the tests set it before they take
 * reference output or a worker copy. Asset lookups are checked on their own, by folder and by full
 * path.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <rizu-test/test_platform.hpp>
#include <rizu-test/test_text_system.hpp>
#include <rizu/app_core.hpp>

#include "query.hpp"
#include "syntax/syntax_assets.hpp"
#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_parser.hpp"
#include "syntax/syntax_theme.hpp"
#include "syntax_assets_data.hpp"
#include "xlog/capture.hpp"

namespace syntax {
namespace {

TEST(SyntaxManager, BuildsEveryLanguageWithoutAWarning)
{
    // The capture has to exist before the build, or records logged while building would be missed.
    xlog::LogCapture capture;
    SyntaxManager manager = SyntaxManager::build();
    // A record passes only if its level compares greater than Warn, so one at Warn itself fails.
    for (const auto& record : capture.records())
        EXPECT_GT(record.level, xlog::Level::Warn) << record.target << ": " << record.message;

    for (Language language : all_languages()) {
        const Syntax* syntax = manager.syntax(language);
        ASSERT_NE(syntax, nullptr) << debug_name(language);
        EXPECT_EQ(syntax->language(), language);
        const LanguageSource* source = manager.language_source(language);
        ASSERT_NE(source, nullptr);
        // Only the languages without an installable grammar lack a query.
        bool plain_text =
            language == Language::CMake || language == Language::Diff || language == Language::Proto;
        EXPECT_EQ(syntax->query() == nullptr, plain_text) << debug_name(language);
    }
    // The counts 10 for JavaScript and 4 for Markdown equal the sizes of their
    // injectable_languages lists; a smaller number would mean that an injection query was lost in
    // the build.
    EXPECT_EQ(manager.syntax(Language::JavaScript)->injection_query_count(), 10u);
    EXPECT_EQ(manager.syntax(Language::TypeScript)->injection_query_count(), 10u);
    EXPECT_EQ(manager.syntax(Language::Markdown)->injection_query_count(), 4u);
    EXPECT_EQ(manager.syntax(Language::Html)->injection_query_count(), 2u);
    EXPECT_EQ(manager.syntax(Language::Rust)->injection_query_count(), 1u);
    EXPECT_EQ(manager.syntax(Language::Tsx)->injection_query_count(), 0u);
    EXPECT_TRUE(manager.syntax(Language::JavaScript)->injection_content_index());
    EXPECT_FALSE(manager.syntax(Language::Python)->injection_content_index());
    EXPECT_EQ(manager.syntax_theme.name, embedded_syntax_themes().front().name);
    EXPECT_EQ(manager.code_font_family, "Lilex");
}

// A worker highlights with a copy while the main thread goes on with the
// original: the same segments on every thread, and the copy keeps the theme
// it was made under.
TEST(SyntaxManager, AWorkerCopyHighlightsAlongsideTheOriginalAsItDoes)
{
    SyntaxManager manager = SyntaxManager::build();
    // Set before both the reference run and the copy, since the copy is later held to the output
    // of this theme.
    manager.syntax_theme = default_light_syntax_theme();
    // Text predicates with regular expressions, and an injected language.
    std::string code;
    for (int i = 0; i < 200; ++i)
        code += "export function total_" + std::to_string(i) +
                "(order) {\n  if (/^vip-/.test(order.name)) return sql`SELECT id FROM t WHERE id = ${order.id}`;\n"
                "  return { sum: order.sum * 2, label: \"order\" }; // done\n}\n";
    const std::vector<StyledSegment> expected = highlight(manager, Language::JavaScript, code);
    // 200 functions must give more than five segments each on average. Without this floor, an
    // empty or unhighlighted result would be equal on all threads and still pass.
    ASSERT_GT(expected.size(), 1000u);

    const std::shared_ptr<const SyntaxManager> copy = manager.share_for_worker();
    // Sized up front because each thread keeps a reference to its own element; growing the vector
    // later would leave those references dangling. Separate elements also mean that the writes
    // need no lock.
    std::vector<std::vector<StyledSegment>> on_workers(3);
    std::vector<std::thread> workers;
    for (auto& result : on_workers)
        workers.emplace_back([&copy, &code, &result] { result = highlight(*copy, Language::JavaScript, code); });
    // Runs before the joins, so the original is in use while the workers may still be reading the
    // copy.
    const std::vector<StyledSegment> on_main = highlight(manager, Language::JavaScript, code);
    // Joining comes before the results are read, and a thread still joinable when the vector is
    // destroyed would terminate the program.
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(on_main, expected);
    for (const auto& result : on_workers)
        EXPECT_EQ(result, expected);

    manager.syntax_theme = default_dark_syntax_theme();
    EXPECT_EQ(highlight(*copy, Language::JavaScript, code), expected);
    // The original must now differ, which shows that the output really depends on the theme and
    // that the equality just above is not trivial.
    EXPECT_NE(highlight(manager, Language::JavaScript, code), expected);
}

// The own query files that no language uses still have to fit a grammar.
TEST(SyntaxManager, UnusedOwnQueriesCompileAgainstTheirGrammars)
{
    struct Case {
        std::string_view path;
        Language grammar;
    };
    // The grammar is not always the one the folder suggests: the javascript file is compiled
    // against Tsx.
    const Case cases[] = {
        {"queries/ecma/highlights.scm", Language::JavaScript},
        {"queries/java/highlights.scm", Language::Java},
        {"queries/javascript/highlights.scm", Language::Tsx},
        {"queries/json/highlights.scm", Language::Json},
        {"queries/ruby/highlights.scm", Language::Ruby},
        {"queries/swift/highlights.scm", Language::Swift},
        {"queries/typescript/highlights.scm", Language::TypeScript},
    };
    for (const auto& c : cases) {
        auto bytes = load_syntax_asset(c.path);
        ASSERT_TRUE(bytes) << c.path;
        // The view borrows from bytes and takes its length explicitly, so the asset needs no
        // terminating zero but must stay alive until the query is created.
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        auto query = Query::create(language_source(c.grammar).grammar(), text);
        EXPECT_TRUE(query) << c.path << ": " << (query ? "" : query.error().to_string());
    }
}

TEST(SyntaxAssets, ListsAndLoadsByPath)
{
    auto fonts = list_syntax_assets("fonts");
    ASSERT_EQ(fonts.size(), 26u);
    for (const auto& path : fonts)
        EXPECT_TRUE(path.ends_with(".ttf")) << path;
    EXPECT_EQ(list_syntax_assets("queries/").size(), 28u);
    EXPECT_EQ(list_syntax_assets("syntax_theme_packs/").size(), 14u);
    // An empty prefix lists everything: 28 queries and 14 theme packs make 42, plus 26 fonts, so
    // no asset lies outside these three folders.
    EXPECT_EQ(list_syntax_assets("").size(), 42u + 26u);

    auto forward = load_syntax_asset("fonts/lilex/Lilex-Regular.ttf");
    auto backward = load_syntax_asset("fonts\\lilex\\Lilex-Regular.ttf");
    ASSERT_TRUE(forward);
    ASSERT_TRUE(backward);
    // Equal data pointers show that both spellings reach the same stored bytes, not two equal
    // copies.
    EXPECT_EQ(forward->data(), backward->data());
    // A path must be complete from the root; the tail of an existing path is not enough, and the
    // error repeats the path as asked for.
    auto missing = load_syntax_asset("lilex/Lilex-Regular.ttf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "could not find asset at path \"lilex/Lilex-Regular.ttf\"");
    EXPECT_TRUE(load_syntax_asset("queries/rust/injections.scm"));
}

TEST(SyntaxManager, InitRegistersFontsAndReplacesTheGlobal)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    platform->text = std::make_shared<rizu_test::TestTextSystem>();
    auto app = rizu::App::create(platform);
    xlog::LogCapture capture;
    app->update([&](rizu::App& cx) {
        // A failed ASSERT here leaves only the lambda, so the record count after the update is
        // still checked.
        ASSERT_TRUE(SyntaxManager::init(cx));
        // Moves the theme away from the first one, otherwise the check after the second init would
        // pass even if the global had been kept.
        cx.global_mut<SyntaxManager>().syntax_theme = default_light_syntax_theme();
        ASSERT_TRUE(SyntaxManager::init(cx));
        // The second init starts from the first theme of the list again.
        EXPECT_EQ(SyntaxManager::global(cx).syntax_theme.name, embedded_syntax_themes().front().name);
    });
    EXPECT_EQ(capture.records(xlog::Level::Info, "syntax::xinit").size(), 2u);
}

} // namespace
} // namespace syntax
