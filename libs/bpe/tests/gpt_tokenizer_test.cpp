// Our encoder against the gpt-tokenizer package's own, run by node over a
// corpus of code, CJK, emoji and chat markdown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bpe/encoder.hpp"

namespace bpe {
namespace {

#if defined(BPE_NODE_EXE)

namespace fs = std::filesystem;

// Reads in binary mode so that the bytes reach both encoders unchanged. A file that cannot be
// opened gives an empty string, which the test's check for empty texts turns into a failure.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A text's index here names its temporary file, selects its line of node's output and labels its
// failures, so the order needs to stay fixed only within one run.
std::vector<std::string> gpt_tokenizer_corpus()
{
    const fs::path source = BPE_SOURCE_DIR;
    std::string emoji;
    // Every emoji presentation between U+1F300 and U+1F64F, then joined
    // families, flags, skin tones and keycaps.
    for (char32_t c = 0x1F300; c <= 0x1F64F; ++c) {
        // Packs the code point into four UTF-8 bytes, which is enough because the whole range lies
        // above U+FFFF. U+1F300 splits into 0, 0x1F, 0x0C and 0, giving F0 9F 8C 80.
        emoji += static_cast<char>(0xF0 | (c >> 18));
        emoji += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        emoji += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        emoji += static_cast<char>(0x80 | (c & 0x3F));
        // A space after every seventh code point gives runs of adjacent emoji as well as emoji
        // next to a space.
        if (c % 7 == 0)
            emoji += ' ';
    }
    emoji += "\n👨‍👩‍👧‍👦 👩🏽‍💻 🏳️‍🌈 🇯🇵🇩🇪🇺🇸 1️⃣ #️⃣ ✌🏿 🧑‍🤝‍🧑 ❤️‍🔥 ok👍🏻done";
    return {
        read_file(source / "src" / "encoder.cpp"),
        read_file(source / "tools" / "pack_vocabulary.mjs"),
        "def fib(n: int) -> int:\n    \"\"\"Fibonacci.\"\"\"\n    a, b = 0, 1\n    for _ in range(n):\n"
        "        a, b = b, a + b\n    return a\n\nprint([fib(i) for i in range(10)])  # 0..34\n",
        "{\"model\":\"openai/gpt-4o\",\"stream\":true,\"messages\":[{\"role\":\"user\",\"content\":\"héllo\\n\"}]}",
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。\n"
        "床前明月光，疑是地上霜。舉頭望明月，低頭思故鄉。机器学习（ML）是人工智能的一个分支。\n"
        "대한민국의 수도는 서울입니다. 한글은 1443년에 창제되었습니다!\n"
        "全角ＡＢＣ１２３と半角ｶﾀｶﾅ、そして漢字とEnglishが混ざった文。",
        emoji,
        "## Answer\n\nHere is the fix 🎉:\n\n```rust\nfn main() {\n    let v: Vec<u8> = vec![1, 2, 3];\n"
        "    println!(\"{:?} — 完了\", v);\n}\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
        "<img title=\"a.png\" src=\"file:///tmp/a%20b.png\" class=\"user-content\">\n"
        "- [x] done\n- [ ] 待办 <|endoftext|> tail <|endofprompt|>\r\n\t\u00a0naïve Ελληνικά Привет\n",
    };
}

// One line of ranks per file, from node; empty when node fails.
std::vector<std::vector<std::uint32_t>> ranks_from_node(const std::vector<fs::path>& files)
{
    // The quotes keep paths containing spaces whole when the shell splits the command.
    std::string command = std::string("'") + BPE_NODE_EXE + "' '" + BPE_GPT_TOKENIZER_SCRIPT + "' '" +
                          BPE_GPT_TOKENIZER_DIR + "'";
    for (const auto& file : files)
        command += " '" + file.string() + "'";
    std::vector<std::vector<std::uint32_t>> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::string text;
    char buffer[65536];
    // Drains the pipe before pclose waits for the child, which could otherwise block on a full
    // pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    // popen starts a shell, so a missing node shows up here as a non-zero exit status and not as a
    // null pipe. Partial output is dropped, and the caller's size check then fails.
    if (::pclose(pipe) != 0)
        return {};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream numbers(line);
        // The list is added before any number is parsed, so a blank line still takes a slot and
        // later lines stay matched to their files.
        auto& ranks = out.emplace_back();
        for (std::uint32_t rank; numbers >> rank;)
            ranks.push_back(rank);
    }
    return out;
}

TEST(O200kBase, EncodesLikeTheGptTokenizerPackage)
{
    const auto& built = o200k_base();
    ASSERT_TRUE(built) << built.error().to_string();
    const auto corpus = gpt_tokenizer_corpus();
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("bpe-corpus-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        files.push_back(dir / (std::to_string(i) + ".txt"));
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before node opens it.
        std::ofstream(files.back(), std::ios::binary) << corpus[i];
    }
    const auto expected = ranks_from_node(files);
    // Removed ahead of the assertion, because a failing ASSERT returns from the test and would
    // leave the directory behind.
    fs::remove_all(dir);
    ASSERT_EQ(expected.size(), corpus.size()) << "node could not run the package";
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        ASSERT_FALSE(corpus[i].empty()) << i;
        EXPECT_EQ((*built)->count(corpus[i]), expected[i].size()) << i << ": " << corpus[i].substr(0, 80);
        // Special tokens compare as one kind: the package numbers
        // "<|endofprompt|>" 200006 where the published table has 200018.
        auto ours = (*built)->encode(corpus[i]);
        auto theirs = expected[i];
        // Clamping lowers 200006 and 200018 alike to 199999, while smaller ranks keep their value.
        for (auto* ranks : {&ours, &theirs})
            for (auto& rank : *ranks)
                rank = std::min(rank, 199999u);
        // The comparison stops at the end of the shorter list. If ours has 10 tokens and theirs
        // has the same 10 plus 2 more, `at` is 10, and the message shows none of ours and two of
        // theirs.
        const auto at = std::ranges::mismatch(ours, theirs).in1 - ours.begin();
        EXPECT_EQ(ours, theirs) << "text " << i << " differs at token " << at << ": ours "
                                     << testing::PrintToString(std::vector(ours.begin() + at, ours.begin() + std::min<std::ptrdiff_t>(at + 6, ours.size())))
                                     << ", the package's "
                                     << testing::PrintToString(std::vector(theirs.begin() + std::min<std::ptrdiff_t>(at, theirs.size()), theirs.begin() + std::min<std::ptrdiff_t>(at + 6, theirs.size())));
    }
}
#endif

} // namespace
} // namespace bpe
