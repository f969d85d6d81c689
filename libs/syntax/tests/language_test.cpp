/*
 * Pins down how a language is found by name and what the fixed language tables hold. The first
 * test runs spellings through the lookup and compares the optional results, so a miss is an empty
 * value rather than a fallback language. The second walks the full language list, then samples
 * labels and injection lists from it.
 */
#include <gtest/gtest.h>

#include "syntax/language.hpp"

namespace syntax {
namespace {

TEST(LanguagesTable, FoldsAsciiCaseOnlyAndComparesTheWholeName)
{
    struct Case {
        std::string_view name;
        std::optional<Language> expected;
    };
    const Case cases[] = {
        {"JSON", Language::Json},
        {"Json", Language::Json},
        {"jsonc", Language::Json},
        {"C++", Language::Cpp},
        {"RS", Language::Rust},
        {"plain", Language::Plain},
        {"markdown-inline", Language::MarkdownInline},
        {"markdown_inline", Language::MarkdownInline},
        {"markdown inline", std::nullopt},
        {"c#", std::nullopt},
        {"jsx", std::nullopt},
        {"shell", std::nullopt},
        {"", std::nullopt},
        {"yml ", std::nullopt},
        {"rust main.rs", std::nullopt},
        // An accented capital is not folded.
        {"\xC3\x89JS", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languages_table(c.name), c.expected) << c.name;
    // An absent name gives no language, just as the empty string does in the table above.
    EXPECT_EQ(languages_table(std::optional<std::string_view>{}), std::nullopt);
}

TEST(Language, OrderLabelsAndInjectables)
{
    auto all = all_languages();
    ASSERT_EQ(all.size(), 33u);
    EXPECT_EQ(all.front(), Language::Json);
    EXPECT_EQ(all[1], Language::Plain);
    EXPECT_EQ(all.back(), Language::Zig);
    // Each enum value must equal its index in the list, so a new language has to take the same
    // place in both.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);

    EXPECT_EQ(debug_name(Language::TypeScript), "TypeScript");
    // Labels follow no single case rule: "typescript" is lower case while "Plain" and "Cpp" are
    // capitalised.
    EXPECT_EQ(display_label(Language::TypeScript), "typescript");
    EXPECT_EQ(display_label(Language::Plain), "Plain");
    EXPECT_EQ(display_label(Language::CSharp), "csharp");
    EXPECT_EQ(display_label(Language::Cpp), "Cpp");

    EXPECT_EQ(injectable_languages(Language::JavaScript).size(), 10u);
    EXPECT_EQ(injectable_languages(Language::Markdown).size(), 4u);
    EXPECT_EQ(injectable_languages(Language::Html).front(), Language::JavaScript);
    EXPECT_TRUE(injectable_languages(Language::Tsx).empty());
}

} // namespace
} // namespace syntax
