#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The one fuzzy matcher behind every search of the program (model lists,
// conversation names, prompt names).
//
// A pattern matches a text when all its characters occur in the text in the
// same order, not necessarily next to each other. Smart case: a pattern that
// holds a capital (upper or title case, any script) matches case exactly;
// otherwise letters match either case, by Unicode's simple case mapping.
// Other characters always match exactly.
//
// The score is that of the best alignment: 16 per matched character; a gap
// between two matched characters costs 3 where it opens and 1 for each further
// skipped character; a matched character gets a bonus of 8 at the start of a
// word, 7 right after a separator, 6 at a change from lower to upper case and at
// least 4 right after the previously matched character; the first matched
// character's bonus counts twice; a letter that matches only by ignoring case
// costs 2. Characters skipped before the first and after the last match cost
// nothing.
//
// Characters are Unicode scalar values; a byte that is not part of valid UTF-8
// is a character of its own that only that byte matches.
namespace xstd {

class FuzzyMatcher {
public:
    // The table costs pattern × text per text, on the thread that searches:
    // a pattern is cut to its first 256 characters and only the first 1024
    // characters of a text are compared.
    static constexpr std::size_t max_pattern_chars = 256;
    static constexpr std::size_t max_text_chars = 1024;

    explicit FuzzyMatcher(std::string_view pattern);

    // No value when the text does not match. The empty pattern matches every
    // text with score 0.
    std::optional<std::int64_t> score(std::string_view text) const;

    bool is_empty() const { return m_pattern.empty(); }

private:
    std::vector<char32_t> m_pattern;
    bool m_ignore_case = true;
};

// Convenience for a single match.
std::optional<std::int64_t> fuzzy_match(std::string_view text, std::string_view pattern);

struct FuzzyHit {
    std::size_t index = 0; // position among the candidates
    std::int64_t score = 0;
    bool operator==(const FuzzyHit&) const = default;
};

// The candidates that match, highest score first, equal scores in candidate
// order. The empty pattern keeps every candidate, with score 0, in order.
// `text_of` gives a candidate's text as something convertible to string_view.
template <typename Range, typename TextOf>
std::vector<FuzzyHit> fuzzy_search(const Range& candidates, std::string_view pattern, TextOf text_of)
{
    const FuzzyMatcher matcher(pattern);
    std::vector<FuzzyHit> hits;
    std::size_t index = 0;
    for (const auto& candidate : candidates) {
        if (matcher.is_empty()) {
            hits.push_back({index, 0});
        } else if (auto score = matcher.score(std::string_view(text_of(candidate)))) {
            hits.push_back({index, *score});
        }
        ++index;
    }
    std::stable_sort(hits.begin(), hits.end(), [](const FuzzyHit& a, const FuzzyHit& b) { return a.score > b.score; });
    return hits;
}

} // namespace xstd
