/*
 * Turns text into token ranks. create() indexes the vocabulary and compiles the split pattern;
 * run() then cuts the text at special tokens, splits the stretches between them with the pattern,
 * and looks up or merges the resulting pieces. Tokens leave through a sink, so encode() and
 * count() share one path and differ just in what they keep. The working state of a call is local
 * to run(), which only reads Impl.
 */
#include "bpe/encoder.hpp"

// Must precede the include: it makes the unsuffixed PCRE2 names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <queue>

namespace bpe {

struct Encoder::Impl {
    // The keys are views into the bytes passed to create(), not copies.
    absl::flat_hash_map<std::string_view, std::uint32_t> ranks;
    std::vector<SpecialToken> special_tokens;
    pcre2_code* pattern = nullptr;

    ~Impl()
    {
        if (pattern)
            pcre2_code_free(pattern);
    }
};

namespace encoder_detail {

// A candidate merge of two neighbouring parts. It stays queued when those parts change, so `end`
// is kept to recognise it as outdated.
struct Pair {
    std::uint32_t rank;
    std::uint32_t start;
    std::uint32_t end; // end of the right part when the pair was queued
    bool operator>(const Pair& other) const
    {
        // Used through std::greater, this puts the lowest rank on top of the queue, then the
        // leftmost start.
        return rank != other.rank ? rank > other.rank : start > other.start;
    }
};

constexpr std::uint32_t no_rank = UINT32_MAX;

} // namespace encoder_detail

Encoder::Encoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Encoder::~Encoder() = default;

xstd::Result<std::unique_ptr<Encoder>> Encoder::create(std::span<const std::uint8_t> vocabulary,
                                                       std::string_view split_pattern,
                                                       std::vector<SpecialToken> special_tokens)
{
    auto impl = std::make_unique<Impl>();
    if (vocabulary.empty())
        return xstd::err("the vocabulary is missing");
    impl->ranks.reserve(vocabulary.size() / 6);
    std::uint32_t rank = 0;
    // For the bytes 1 'a' 2 'b' 'c', "a" gets rank 0 and i moves to 2, then "bc" gets rank 1 and i
    // moves to 5, the end.
    for (std::size_t i = 0; i < vocabulary.size(); ++rank) {
        const std::size_t length = vocabulary[i];
        if (length == 0 || i + 1 + length > vocabulary.size())
            return xstd::errf("the vocabulary is malformed at token {}", rank);
        std::string_view token(reinterpret_cast<const char*>(vocabulary.data() + i + 1), length);
        if (!impl->ranks.emplace(token, rank).second)
            return xstd::errf("the vocabulary holds token {} twice", rank);
        i += 1 + length;
    }
    // Every byte must be a token of its own, or a piece could not be encoded.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        if (!impl->ranks.contains(std::string_view(&c, 1)))
            return xstd::errf("the vocabulary lacks the byte {:#04x}", byte);
    }
    // An empty text would be found at every position, and run() would never advance past it.
    for (const auto& special : special_tokens)
        if (special.text.empty())
            return xstd::err("a special token is empty");
    impl->special_tokens = std::move(special_tokens);

    int code = 0;
    PCRE2_SIZE offset = 0;
    impl->pattern = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(split_pattern.data()), split_pattern.size(),
                                  PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
    if (!impl->pattern) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        return xstd::errf("the split pattern does not compile at {}: {}", offset, reinterpret_cast<char*>(message));
    }
    // Without JIT (an unsupported machine) the interpreter gives the same
    // matches, only slower.
    pcre2_jit_compile(impl->pattern, PCRE2_JIT_COMPLETE);
    return std::unique_ptr<Encoder>(new Encoder(std::move(impl)));
}

std::size_t Encoder::vocabulary_size() const
{
    return m_impl->ranks.size();
}

template <typename Sink>
void Encoder::run(std::string_view text, Sink& sink) const
{
    using namespace encoder_detail;
    const auto& ranks = m_impl->ranks;
    auto rank_of = [&](std::string_view bytes) {
        auto it = ranks.find(bytes);
        return it == ranks.end() ? no_rank : it->second;
    };

    // Merges one piece from its single bytes, lowest rank first.
    std::vector<std::uint32_t> next;
    // Both arrays are indexed by a part's first byte and link the parts into a list. `next` holds
    // n after the last part, and UINT32_MAX for a byte that no longer starts a part.
    std::vector<std::uint32_t> previous;
    std::priority_queue<Pair, std::vector<Pair>, std::greater<>> queue;
    auto encode_piece = [&](std::string_view piece) {
        if (auto whole = rank_of(piece); whole != no_rank) {
            sink(whole);
            return;
        }
        const auto n = static_cast<std::uint32_t>(piece.size());
        next.resize(n);
        previous.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            next[i] = i + 1;
            previous[i] = i == 0 ? 0 : i - 1;
        }
        queue = {};
        // Queues the part at `start` joined with its right neighbour, if there is one and the
        // joined bytes are a token.
        auto push = [&](std::uint32_t start) {
            const std::uint32_t middle = next[start];
            if (middle >= n)
                return;
            const std::uint32_t end = next[middle];
            if (auto rank = rank_of(piece.substr(start, end - start)); rank != no_rank)
                queue.push({rank, start, end});
        };
        for (std::uint32_t i = 0; i + 1 < n; ++i)
            push(i);
        // With "ab" of rank 5, "bc" of rank 9 and no "abc", the piece "abc" queues {5, 0, 2} and
        // {9, 1, 3}. Merging the first sets next[0] = 2 and next[1] = UINT32_MAX, so the second is
        // dropped and "ab", "c" remain.
        while (!queue.empty()) {
            const Pair pair = queue.top();
            queue.pop();
            // A queued pair is stale once either of its parts has merged.
            const std::uint32_t middle = next[pair.start];
            // The bounds checks come first, as they keep next[middle] inside the array.
            if (middle == UINT32_MAX || middle >= n || next[middle] != pair.end)
                continue;
            next[pair.start] = pair.end;
            next[middle] = UINT32_MAX;
            if (pair.end < n)
                previous[pair.end] = pair.start;
            // The merged part has new neighbours on both sides, so both possible joins are looked
            // up afresh.
            if (pair.start > 0)
                push(previous[pair.start]);
            push(pair.start);
        }
        // The lookup succeeds for each part: it is either a single byte, which create() requires,
        // or a join that push() found.
        for (std::uint32_t i = 0; i < n; i = next[i])
            sink(rank_of(piece.substr(i, next[i] - i)));
    };

    // One offset pair is enough, since just the whole match is read. A pattern with groups then
    // returns 0, which still counts as a match below.
    pcre2_match_data* match = pcre2_match_data_create(1, nullptr);
    auto encode_ordinary = [&](std::string_view part) {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(part.data());
        std::size_t at = 0;
        while (at < part.size()) {
            const int rc = pcre2_match(m_impl->pattern, subject, part.size(), at, 0, match, nullptr);
            if (rc < 0) {
                // Only bytes that are not UTF-8 escape the pattern; they are
                // encoded as they are.
                encode_piece(part.substr(at));
                break;
            }
            const PCRE2_SIZE* range = pcre2_get_ovector_pointer(match);
            // The search is not anchored, so bytes skipped before the match become a piece of
            // their own instead of being lost.
            if (range[0] > at)
                encode_piece(part.substr(at, range[0] - at));
            // An empty match would leave `at` in place and loop forever, so one byte is encoded
            // and passed.
            if (range[1] == range[0]) {
                at = range[0] + 1;
                encode_piece(part.substr(range[0], 1));
                continue;
            }
            encode_piece(part.substr(range[0], range[1] - range[0]));
            at = range[1];
        }
    };

    std::size_t at = 0;
    while (at < text.size()) {
        // The earliest special token; of two at the same place the longer.
        std::size_t found = std::string_view::npos;
        const SpecialToken* special = nullptr;
        for (const auto& candidate : m_impl->special_tokens) {
            const std::size_t position = text.find(candidate.text, at);
            // A candidate that does not occur gives npos, which is never below `found`.
            if (position < found || (position == found && special && candidate.text.size() > special->text.size())) {
                found = position;
                special = &candidate;
            }
        }
        if (!special) {
            encode_ordinary(text.substr(at));
            break;
        }
        // Passed on its own, so the pattern sees the special token's place as the end of the text.
        encode_ordinary(text.substr(at, found - at));
        sink(special->rank);
        at = found + special->text.size();
    }
    pcre2_match_data_free(match);
}

std::vector<std::uint32_t> Encoder::encode(std::string_view text) const
{
    std::vector<std::uint32_t> tokens;
    auto sink = [&](std::uint32_t rank) { tokens.push_back(rank); };
    run(text, sink);
    return tokens;
}

std::size_t Encoder::count(std::string_view text) const
{
    std::size_t tokens = 0;
    auto sink = [&](std::uint32_t) { ++tokens; };
    run(text, sink);
    return tokens;
}

} // namespace bpe
