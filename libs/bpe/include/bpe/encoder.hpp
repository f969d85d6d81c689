#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xstd/error.hpp"

// A byte-pair encoder of the tiktoken kind: text is split into pieces by a
// pattern, each piece is looked up whole in the vocabulary, and a piece that
// is not a token is merged pairwise from single bytes, always the pair of
// lowest rank first (the leftmost on a tie).
//
// An Encoder is immutable once built and may be shared between threads.
// Building one parses a vocabulary of some 200,000 tokens, so the program
// builds o200k_base once (`o200k_base()`), preferably on a background thread.
namespace bpe {

struct SpecialToken {
    std::string text;
    std::uint32_t rank = 0;
};

class Encoder {
public:
    // `vocabulary` holds the tokens in rank order, each as a length byte and
    // its bytes; it must outlive the encoder. Fails when the vocabulary is
    // empty or malformed, or the pattern does not compile.
    static xstd::Result<std::unique_ptr<Encoder>> create(std::span<const std::uint8_t> vocabulary,
                                                         std::string_view split_pattern,
                                                         std::vector<SpecialToken> special_tokens);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Text that spells a special token is that one token; everything else is
    // ordinary text. Bytes that are not valid UTF-8 are encoded as bytes.
    std::vector<std::uint32_t> encode(std::string_view text) const;
    std::size_t count(std::string_view text) const;

    std::size_t vocabulary_size() const;

private:
    struct Impl;
    explicit Encoder(std::unique_ptr<Impl> impl);
    template <typename Sink>
    void run(std::string_view text, Sink& sink) const;
    std::unique_ptr<Impl> m_impl;
};

// A new o200k_base encoder over the embedded vocabulary.
xstd::Result<std::unique_ptr<Encoder>> build_o200k_base();

// The o200k_base encoder over the embedded vocabulary, built on the first
// call (by whichever thread makes it) and kept for the life of the process.
// The error, when building failed, is kept as well.
const xstd::Result<std::shared_ptr<const Encoder>>& o200k_base();

// The split pattern of o200k_base, as PCRE2 reads it.
std::string_view o200k_base_pattern();

} // namespace bpe
