/*
 * Tests the encoder at two levels. The O200kBase cases compare the shared encoder with fixed token
 * counts and ranks, and feed it broken UTF-8. The Encoder case builds tiny vocabularies by hand to
 * reach the error returns of create(), then encodes with a vocabulary of single bytes, where the
 * result can be worked out by eye.
 */
#include "bpe/encoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bpe {
namespace {

const Encoder& o200k()
{
    const auto& built = o200k_base();
    if (!built)
        ADD_FAILURE() << built.error().to_string();
    return **built;
}

// Expected counts were worked out once from the vocabulary file itself, by a
// separate plain merge loop over the published split pattern.
TEST(O200kBase, CountsMatchTheVocabulary)
{
    struct Case {
        std::string text;
        std::size_t tokens;
    };
    // "1234567" gives 3 because the pattern takes at most three digits at a time: 123, 456, 7. "a
    // \n  b" gives 4: "a", the spaces with the newline, one space, and " b", since a run of spaces
    // leaves its last one to the word that follows. The unfinished "<|endoftext" is ordinary text.
    const Case cases[] = {
        {"", 0},
        {"hello", 1},
        {"Hello world", 2},
        {"hello world!", 3},
        {" ", 1},
        {"    ", 1},
        {"a\n\nb", 3},
        {"a  \n  b", 4},
        {"I'm here, you're there; they'LL go", 10},
        {"HELLO World's END", 4},
        {"1234567", 3},
        {"3.14159 + 2 = 5.14159", 13},
        {"x = f(y) // comment\n\treturn x;", 11},
        {"fn main() {\n    println!(\"Hello, 世界\");\n}\n", 12},
        {"def add(a, b):\n    return a + b\n\n\nprint(add(2, 3))", 20},
        {"日本語のテキストを数えます。", 11},
        {"中文分词测试：你好，世界！", 9},
        {"한국어 문장입니다.", 6},
        {"emoji 😀👍🏽 and 👨‍👩‍👧 family", 15},
        {"🎉🎉🎉", 6},
        {"naïve café résumé", 5},
        {"Привет, мир!", 5},
        {"مرحبا بالعالم", 4},
        {"<|endoftext|>", 1},
        {"before<|endoftext|>after<|endofprompt|>", 4},
        {"<|endoftext", 5},
        {"line\r\nbreak\r\n", 4},
        {"tab\tseparated\tvalues", 4},
        {"NEL\u0085here", 4},
        {"ſtraße 's 'S 'ſ", 9},
        {"CamelCaseIdentifierName", 4},
        {"https://example.com/path?query=1&x=y", 12},
        {"<img title=\"a.png\" src=\"file:///tmp/a.png\" class=\"user-content\">", 19},
        {std::string(50, '='), 2},
        {std::string(48, 'a'), 6},
        {"!!!???...,,,;;;", 5},
    };
    const auto& encoder = o200k();
    for (const auto& c : cases) {
        // Both calls are checked because they pass different sinks to the same run.
        EXPECT_EQ(encoder.count(c.text), c.tokens) << c.text;
        EXPECT_EQ(encoder.encode(c.text).size(), c.tokens) << c.text;
    }
}

TEST(O200kBase, EncodesToTheVocabularysRanks)
{
    struct Case {
        std::string text;
        std::vector<std::uint32_t> ranks;
    };
    // After a space, 's is no contraction: " '" is split off first and the letter follows alone,
    // which is why 461 appears three times. The 48 letters become six equal tokens of eight.
    const Case cases[] = {
        {"Hello world", {13225, 2375}},
        {"I'm here, you're there; they'LL go", {15390, 2105, 11, 7163, 1354, 26, 1023, 6, 7454, 810}},
        {"fn main() {\n    println!(\"Hello, 世界\");\n}\n",
         {13682, 2758, 416, 405, 271, 30266, 33966, 13225, 11, 185558, 1171, 739}},
        {"🎉🎉🎉", {71344, 231, 71344, 231, 71344, 231}},
        {"before<|endoftext|>after<|endofprompt|>", {29615, 199999, 13181, 200018}},
        {"ſtraße 's 'S 'ſ", {70067, 1787, 13153, 461, 82, 461, 50, 461, 70067}},
        {"a  \n  b", {64, 4066, 220, 287}},
        {std::string(48, 'a'), std::vector<std::uint32_t>(6, 117525)},
    };
    const auto& encoder = o200k();
    // Special tokens are not counted here; their ranks, 199999 and 200018, lie above the ordinary
    // ones, which end at 199997.
    EXPECT_EQ(encoder.vocabulary_size(), 199998u);
    for (const auto& c : cases)
        EXPECT_EQ(encoder.encode(c.text), c.ranks) << c.text;
}

TEST(O200kBase, BytesThatAreNotUtf8AreCountedNotDropped)
{
    const auto& encoder = o200k();
    // FF and FE never occur in UTF-8, and a C3 at the end lacks its second byte. The last string
    // also starts with a valid two-byte character.
    for (std::string text : {"\xFF", "a\xFF\xFE b", "caf\xC3", "\xC3\xA9t\xC3"}) {
        auto tokens = encoder.encode(text);
        EXPECT_FALSE(tokens.empty()) << text;
        // A rank below 199998 shows that the bytes became ordinary tokens, neither special ones
        // nor the marker for a failed lookup.
        for (auto rank : tokens)
            EXPECT_LT(rank, 199998u) << text;
    }
    EXPECT_EQ(encoder.count("a\xFF"), encoder.count("a") + 1);
}

TEST(Encoder, RefusesWhatItCannotBuildFrom)
{
    // The smallest vocabulary that create() accepts: 256 one-byte tokens in 512 bytes, where a
    // token's rank equals its byte value.
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(1);
        bytes.push_back(static_cast<std::uint8_t>(b));
    }
    // The added token claims 5 bytes but has one. It starts at 512, and 512 + 1 + 5 exceeds the
    // size of 514.
    auto truncated = bytes;
    truncated.push_back(5);
    truncated.push_back('a');
    // Cuts off the whole last token, so what remains is well formed and fails just the check for
    // single bytes.
    auto missing_byte = std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2);
    // 'a' already has rank 97, so its second entry, at rank 256, is refused.
    auto twice = bytes;
    twice.push_back(1);
    twice.push_back('a');

    struct Case {
        std::vector<std::uint8_t> vocabulary;
        std::string pattern;
        std::string error;
    };
    // The vocabulary is checked before the pattern, so the last case needs a valid one. Its offset
    // 9 is the length of "(unclosed".
    const Case cases[] = {
        {{}, "\\w+", "the vocabulary is missing"},
        {truncated, "\\w+", "the vocabulary is malformed at token 256"},
        {missing_byte, "\\w+", "the vocabulary lacks the byte 0xff"},
        {twice, "\\w+", "the vocabulary holds token 256 twice"},
        {bytes, "(unclosed", "the split pattern does not compile at 9: missing closing parenthesis"},
    };
    for (const auto& c : cases) {
        auto built = Encoder::create(c.vocabulary, c.pattern, {});
        ASSERT_FALSE(built) << c.error;
        EXPECT_EQ(built.error().message(), c.error);
    }

    // Bytes alone make a working, if poor, encoder.
    auto bytes_only = Encoder::create(bytes, "\\w+|\\s+|[^\\w\\s]+", {{"<s>", 300}});
    ASSERT_TRUE(bytes_only);
    // "ab" matches as one piece but has no token and no possible merge, so its bytes 97 and 98
    // come out singly. "<s>" is taken as 300 before the pattern could split it.
    EXPECT_EQ((*bytes_only)->encode("ab <s>c"), (std::vector<std::uint32_t>{97, 98, 32, 300, 99}));
}

} // namespace
} // namespace bpe
