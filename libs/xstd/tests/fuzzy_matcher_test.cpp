#include "xstd/fuzzy_matcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xstd {
namespace {

TEST(FuzzyMatcher, ScoresTheBestAlignment)
{
    struct Case {
        std::string text;
        std::string pattern;
        std::optional<std::int64_t> score;
    };
    const Case cases[] = {
        // 16 per character; the first character's word-start bonus counts
        // twice; a consecutive character earns 4.
        {"abc", "abc", 32 + 20 + 20},
        // A gap of one costs 3, each further skipped character 1.
        {"abc", "ac", 32 - 3 + 16},
        {"abcd", "ad", 32 - 4 + 16},
        {"abcde", "ae", 32 - 5 + 16},
        // Inside a word nothing; after a blank 8, after a separator 7,
        // lower to upper 6 (each doubled as the first character).
        {"xa", "a", 16},
        {"x a", "a", 16 + 16},
        {"x-a", "a", 16 + 14},
        {"x/a", "a", 16 + 14},
        {"xA", "A", 16 + 12},
        // Case-only matches cost 2.
        {"A", "a", 14 + 16},
        {"Ab", "ab", 30 + 20},
        // Leading and trailing skips are free; the best of several
        // alignments wins (the word start at 4 and the separator at 6).
        {"zzzzab", "ab", 16 + 20},
        {"xab a_b", "ab", 32 - 3 + 16 + 7},
        // A consecutive character at a word start keeps the larger bonus.
        {"a b", "ab", 32 - 3 + 16 + 8},
        {"a b", "a b", 32 + 20 + 24},
        // No match, and the empty cases.
        {"abc", "ca", std::nullopt},
        {"", "a", std::nullopt},
        {"", "", 0},
        {"anything", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fuzzy_match(c.text, c.pattern), c.score) << c.text << " / " << c.pattern;
}

TEST(FuzzyMatcher, SmartCaseInEveryScriptAndWholeCharacters)
{
    struct Case {
        std::string text;
        std::string pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Hello World", "hw", true},
        {"hello world", "HW", false},
        {"Hello World", "HW", true},
        {"Hello World", "Hw", false},
        // Capitals outside ASCII fold and switch case like ASCII ones.
        {"Émile", "é", true},
        {"ÉMILE", "émile", true},
        {"ΣΟΦΙΑ", "σοφια", true},
        {"Straße", "STRASSE", false},
        {"émile", "É", false},
        {"Émile", "Émile", true},
        {"ÉMILE", "Émile", false},
        {"Crème", "é", false},
        // Blanks are characters like others.
        {"a b c", "  ", true},
        {"ab c", "  ", false},
        // Characters that share bytes are different characters.
        {"举止", "中", false},
        {"中文 prompt", "中p", true},
        {"😀 smile", "😀s", true},
        // A malformed byte matches only itself.
        {"bad \xFF byte", "\xFF", true},
        {"bad \xC3 byte", "\xC3\xA9", false},
        {"bad \xC3 byte", "\xC3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fuzzy_match(c.text, c.pattern).has_value(), c.matches) << c.text << " / " << c.pattern;
}

TEST(FuzzyMatcher, HugeQueriesAndNamesAreCutToTheComparedLength)
{
    const std::string name(300'000, 'a');
    const std::string query(200'000, 'a');
    // Only the first 256 characters of the query count, against the first 1024 of the name.
    xstd::FuzzyMatcher matcher(query);
    EXPECT_TRUE(matcher.score(name).has_value());
    EXPECT_EQ(matcher.score(name), xstd::fuzzy_match(std::string(1024, 'a'), std::string(256, 'a')));
    EXPECT_FALSE(xstd::fuzzy_match(std::string(2000, 'a') + "z", "z").has_value()) << "past the compared length";
}

TEST(FuzzySearch, DropsMisses_OrdersByScore_KeepsTiesInOrder)
{
    const std::vector<std::string> names = {"OpenAI gpt-4o", "Anthropic claude", "OpenAI gpt-4o-mini", "gpt oss",
                                            "Ollama gemma"};
    auto order = [&](std::string_view pattern) {
        std::vector<std::size_t> out;
        for (const auto& hit : fuzzy_search(names, pattern, [](const std::string& s) { return s; }))
            out.push_back(hit.index);
        return out;
    };
    EXPECT_EQ(order(""), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // "gpt" scores the same in 0, 2 and 3: list order stays.
    EXPECT_EQ(order("gpt"), (std::vector<std::size_t>{0, 2, 3}));
    // "go" is tighter in "gpt oss" (word start o) than the gapped others.
    EXPECT_EQ(order("go").front(), 3u);
    EXPECT_EQ(order("GPT"), (std::vector<std::size_t>{}));
    EXPECT_EQ(order("xyz"), (std::vector<std::size_t>{}));
    auto scored = fuzzy_search(names, "", [](const std::string& s) { return s; });
    for (const auto& hit : scored)
        EXPECT_EQ(hit.score, 0);
}

} // namespace
} // namespace xstd
