/*
 * Scores prompt names against a typed query and hands out the matching prompts one at a time.
 * fuzzy_match needs the pattern's characters in order but allows gaps, and rewards runs, word
 * starts and a match at the very beginning. FilterPrompts::next walks the prompts in their given
 * order and skips those without a match; it does not sort by score.
 */
#include "vovud-ai-chat/xerod/prompt_filter.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "chars.hpp"
#include "xstd/text.hpp"

namespace vovud_ai_chat::xerod::prompt_filter {

namespace {

constexpr std::int64_t score_match = 16;
constexpr std::int64_t bonus_consecutive = 8;
constexpr std::int64_t bonus_word_start = 8;
constexpr std::int64_t bonus_first_char = 4;
constexpr std::int64_t penalty_gap = 1;

bool is_ascii_upper(char32_t c)
{
    return c >= 'A' && c <= 'Z';
}

char32_t fold(char32_t c, bool ignore_case)
{
    return ignore_case && is_ascii_upper(c) ? c - 'A' + 'a' : c;
}

// A word starts after a non-word character or where ASCII lower case turns to upper, as at the B
// of "fooBar". std::isalnum is kept to values below 0x80, since larger ones may be outside its
// valid range.
bool is_word_start(const std::vector<char32_t>& text, std::size_t i)
{
    if (i == 0)
        return true;
    const char32_t before = text[i - 1];
    const bool in_word = before < 0x80 ? std::isalnum(static_cast<int>(before)) != 0 : xstd::is_word_char(before);
    return !in_word || (before >= 'a' && before <= 'z' && is_ascii_upper(text[i]));
}

} // namespace

std::optional<std::int64_t> FuzzyMatcher::fuzzy_match(std::string_view text_bytes, std::string_view pattern_bytes) const
{
    if (pattern_bytes.empty())
        return 0;
    // Characters, not bytes: a byte of one character must never match a
    // byte of another.
    const auto text = chars::decode(text_bytes);
    const auto pattern = chars::decode(pattern_bytes);
    const std::size_t n = text.size();
    if (n == 0)
        return std::nullopt;
    // One ASCII capital in the pattern makes the whole match case-sensitive: "ab" finds "AB", but
    // "Ab" does not.
    const bool ignore_case = std::none_of(pattern.begin(), pattern.end(), is_ascii_upper);
    // Best score of matching pattern[..p] with pattern[p-1] at text[t], by
    // dynamic programming over characters.
    constexpr std::int64_t none = INT64_MIN / 4;
    // Two rows suffice because each pattern character depends only on the one before it. For "ab",
    // the text "ab" scores 28 for the a, then 28 + 8 + 16 = 52; "a b" scores 28 - 1 + 24 = 51.
    std::vector<std::int64_t> previous(n, none);
    std::vector<std::int64_t> current(n, none);
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        const char32_t wanted = fold(pattern[p], ignore_case);
        std::int64_t best_before = none;
        std::size_t best_at = 0;
        for (std::size_t t = 0; t < n; ++t) {
            current[t] = none;
            if (fold(text[t], ignore_case) == wanted) {
                std::int64_t bonus = score_match + (is_word_start(text, t) ? bonus_word_start : 0);
                if (p == 0) {
                    current[t] = bonus + (t == 0 ? bonus_first_char : 0) - static_cast<std::int64_t>(t) * penalty_gap;
                } else {
                    std::int64_t best = none;
                    if (t > 0 && previous[t - 1] != none)
                        best = previous[t - 1] + bonus_consecutive;
                    // The gap counts only the characters skipped between the two matches, hence
                    // the - 1.
                    if (best_before != none)
                        best = std::max(best, best_before - static_cast<std::int64_t>(t - best_at - 1) * penalty_gap);
                    if (best != none)
                        current[t] = best + bonus;
                }
            }
            // Track the best earlier end for a gapped continuation.
            if (previous[t] != none &&
                (best_before == none ||
                 previous[t] > best_before - static_cast<std::int64_t>(t - best_at) * penalty_gap)) {
                best_before = previous[t];
                best_at = t;
            }
        }
        std::swap(previous, current);
    }
    auto best = *std::max_element(previous.begin(), previous.end());
    if (best == none)
        return std::nullopt;
    return best;
}

std::optional<PromptMatch> FilterPrompts::next()
{
    while (m_next < m_prompts.size()) {
        // Advancing before the test means that a later call resumes after this prompt, whether or
        // not it matched.
        const auto& prompt = m_prompts[m_next++];
        if (m_query.view().empty())
            return PromptMatch{prompt.name, prompt.content, prompt.id, 0};
        if (auto score = m_matcher.fuzzy_match(prompt.name.view(), m_query.view()))
            return PromptMatch{prompt.name, prompt.content, prompt.id, *score};
    }
    return std::nullopt;
}

} // namespace vovud_ai_chat::xerod::prompt_filter
