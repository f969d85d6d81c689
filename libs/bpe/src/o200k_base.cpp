/*
 * Supplies the o200k_base vocabulary, split pattern and special tokens to Encoder::create, and
 * holds the one shared encoder of the process.
 */
#include "bpe/encoder.hpp"

namespace bpe {

namespace detail {
// The encoder's lookup keys point into these bytes, so they must stay in place as long as it
// lives.
std::span<const std::uint8_t> o200k_base_vocabulary();
} // namespace detail

namespace o200k_detail {

// The published o200k_base pattern. Its \s is Unicode White_Space, which
// PCRE2's \s is not (it leaves out U+0085), so the class is written out.
#define BPE_WS "\\t\\n\\x{0B}\\f\\r\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
// Letters without case and marks are in this class and the next, so such scripts match either
// alternative. "CamelCase" splits into "Camel" and "Case", because an uppercase letter cannot
// continue the lowercase run.
#define BPE_UPPER "\\p{Lu}\\p{Lt}\\p{Lm}\\p{Lo}\\p{M}"
#define BPE_LOWER "\\p{Ll}\\p{Lm}\\p{Lo}\\p{M}"
#define BPE_CONTRACTION "(?i:'s|'t|'re|'ve|'m|'ll|'d)?"
constexpr std::string_view pattern =
    "[^\\r\\n\\p{L}\\p{N}]?[" BPE_UPPER "]*[" BPE_LOWER "]+" BPE_CONTRACTION
    "|[^\\r\\n\\p{L}\\p{N}]?[" BPE_UPPER "]+[" BPE_LOWER "]*" BPE_CONTRACTION
    "|\\p{N}{1,3}"
    "| ?[^" BPE_WS "\\p{L}\\p{N}]+[\\r\\n/]*"
    "|[" BPE_WS "]*[\\r\\n]+"
    "|[" BPE_WS "]+(?![^" BPE_WS "])"
    "|[" BPE_WS "]+";
#undef BPE_WS
#undef BPE_UPPER
#undef BPE_LOWER
#undef BPE_CONTRACTION

} // namespace o200k_detail

std::string_view o200k_base_pattern()
{
    return o200k_detail::pattern;
}

xstd::Result<std::unique_ptr<Encoder>> build_o200k_base()
{
    return Encoder::create(detail::o200k_base_vocabulary(), o200k_detail::pattern,
                           {{"<|endoftext|>", 199999}, {"<|endofprompt|>", 200018}});
}

const xstd::Result<std::shared_ptr<const Encoder>>& o200k_base()
{
    // Initialising a local static is thread-safe: when first calls coincide, one runs the lambda
    // and the others wait.
    static const xstd::Result<std::shared_ptr<const Encoder>> encoder =
        []() -> xstd::Result<std::shared_ptr<const Encoder>> {
        auto built = build_o200k_base();
        if (!built)
            return xstd::err(std::move(built.error()).context("cannot build the o200k_base encoder"));
        return std::shared_ptr<const Encoder>(std::move(*built));
    }();
    return encoder;
}

} // namespace bpe
