#include "xstd/fuzzy_matcher.hpp"

#include <utf8proc.h>

namespace xstd {

namespace fuzzy_detail {

constexpr std::int64_t score_match = 16;
constexpr std::int64_t gap_open = 3;
constexpr std::int64_t gap_extend = 1;
constexpr std::int64_t bonus_word_start = 8;
constexpr std::int64_t bonus_after_separator = 7;
constexpr std::int64_t bonus_camel = 6;
constexpr std::int64_t bonus_consecutive = 4;
constexpr std::int64_t first_char_multiplier = 2;
constexpr std::int64_t penalty_case = 2;
constexpr std::int64_t unreachable = INT64_MIN / 4;

// Malformed bytes become lone surrogates, which no valid UTF-8 can produce, so
// they match only the same malformed byte.
std::vector<char32_t> decode(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &cp);
        if (used <= 0) {
            out.push_back(0xDC00 + *bytes);
            used = 1;
        } else {
            out.push_back(static_cast<char32_t>(cp));
        }
        bytes += used;
        left -= used;
    }
    return out;
}

bool is_ascii_upper(char32_t c)
{
    return c >= U'A' && c <= U'Z';
}

// Upper and title case letters, in every script.
bool is_upper(char32_t c)
{
    if (c < 0x80)
        return is_ascii_upper(c);
    if (c >= 0xDC00 && c <= 0xDFFF)
        return false;
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LT;
}

// Unicode's simple lower-case mapping: É and é are one letter, as A and a.
char32_t fold(char32_t c)
{
    if (c < 0x80)
        return is_ascii_upper(c) ? c - U'A' + U'a' : c;
    if (c >= 0xDC00 && c <= 0xDFFF)
        return c;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

enum class CharClass { White, Separator, Lower, Upper, Other };

CharClass classify(char32_t c)
{
    if (c < 0x80) {
        if (c >= U'a' && c <= U'z')
            return CharClass::Lower;
        if (is_ascii_upper(c))
            return CharClass::Upper;
        if (c >= U'0' && c <= U'9')
            return CharClass::Other;
        if (c == U' ' || (c >= U'\t' && c <= U'\r'))
            return CharClass::White;
        return CharClass::Separator;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        return CharClass::Separator;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LL:
        return CharClass::Lower;
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
        return CharClass::Upper;
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return CharClass::Other;
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return CharClass::White;
    default:
        return CharClass::Separator;
    }
}

bool is_word(CharClass k)
{
    return k == CharClass::Lower || k == CharClass::Upper || k == CharClass::Other;
}

// The bonus of matching the character of class `current` after one of class
// `previous` (White at the start of the text).
std::int64_t position_bonus(CharClass previous, CharClass current)
{
    if (!is_word(current))
        return 0;
    if (previous == CharClass::White)
        return bonus_word_start;
    if (previous == CharClass::Separator)
        return bonus_after_separator;
    if (previous == CharClass::Lower && current == CharClass::Upper)
        return bonus_camel;
    return 0;
}

} // namespace fuzzy_detail

FuzzyMatcher::FuzzyMatcher(std::string_view pattern) : m_pattern(fuzzy_detail::decode(pattern))
{
    if (m_pattern.size() > max_pattern_chars)
        m_pattern.resize(max_pattern_chars);
    m_ignore_case = std::none_of(m_pattern.begin(), m_pattern.end(), fuzzy_detail::is_upper);
}

std::optional<std::int64_t> FuzzyMatcher::score(std::string_view text_bytes) const
{
    using namespace fuzzy_detail;
    if (m_pattern.empty())
        return 0;
    auto text = decode(text_bytes);
    if (text.size() > max_text_chars)
        text.resize(max_text_chars);
    const std::size_t n = text.size();
    const std::size_t m = m_pattern.size();
    auto same = [&](char32_t t, char32_t p) { return m_ignore_case ? fold(t) == fold(p) : t == p; };

    // A plain subsequence check first: most texts of a search do not match,
    // and this spares them the table below.
    {
        std::size_t p = 0;
        for (std::size_t t = 0; t < n && p < m; ++t)
            if (same(text[t], m_pattern[p]))
                ++p;
        if (p < m)
            return std::nullopt;
    }

    std::vector<std::int64_t> bonus(n);
    {
        CharClass previous = CharClass::White;
        for (std::size_t t = 0; t < n; ++t) {
            const CharClass current = classify(text[t]);
            bonus[t] = position_bonus(previous, current);
            previous = current;
        }
    }

    // row[t]: best score of the pattern's first p+1 characters with the last
    // of them at text[t]. A gap of k >= 1 skipped characters after a match at
    // t' costs gap_open + (k - 1) * gap_extend; the best t' is carried along
    // as the running maximum of row[t'] + t' * gap_extend.
    std::vector<std::int64_t> previous_row(n, unreachable);
    std::vector<std::int64_t> row(n, unreachable);
    for (std::size_t p = 0; p < m; ++p) {
        const char32_t wanted = m_pattern[p];
        std::int64_t carried = unreachable;
        for (std::size_t t = 0; t < n; ++t) {
            if (p > 0 && t >= 2 && previous_row[t - 2] != unreachable)
                carried = std::max(carried, previous_row[t - 2] + static_cast<std::int64_t>(t - 2) * gap_extend);
            row[t] = unreachable;
            if (!same(text[t], wanted))
                continue;
            const std::int64_t base = score_match - (text[t] != wanted ? penalty_case : 0);
            if (p == 0) {
                row[t] = base + bonus[t] * first_char_multiplier;
                continue;
            }
            std::int64_t best = unreachable;
            if (t >= 1 && previous_row[t - 1] != unreachable)
                best = previous_row[t - 1] + std::max(bonus[t], bonus_consecutive);
            if (carried != unreachable) {
                // k = t - t' - 1 skipped characters.
                const std::int64_t gapped = carried - static_cast<std::int64_t>(t - 1) * gap_extend
                    - (gap_open - gap_extend) + bonus[t];
                best = std::max(best, gapped);
            }
            if (best != unreachable)
                row[t] = base + best;
        }
        std::swap(previous_row, row);
    }
    const std::int64_t best = *std::max_element(previous_row.begin(), previous_row.end());
    if (best == unreachable)
        return std::nullopt;
    return best;
}

std::optional<std::int64_t> fuzzy_match(std::string_view text, std::string_view pattern)
{
    return FuzzyMatcher(pattern).score(text);
}

} // namespace xstd
