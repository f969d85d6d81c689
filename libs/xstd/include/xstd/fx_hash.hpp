#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace xstd {

// The fast non-cryptographic hash used for element ids and caches: each word is
// folded in with rotate-left 26, xor, then a wrapping multiply.
class FxHasher {
public:
    static constexpr std::uint64_t seed = 0xf1357aea2e62a9c5ULL;

    constexpr void write_u64(std::uint64_t word)
    {
        m_hash = (std::rotl(m_hash, 26) ^ word) * seed;
    }
    constexpr void write_u32(std::uint32_t v) { write_u64(v); }
    constexpr void write_u8(std::uint8_t v) { write_u64(v); }
    void write_bytes(std::string_view bytes)
    {
        const char* p = bytes.data();
        std::size_t n = bytes.size();
        while (n >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            write_u64(w);
            p += 8;
            n -= 8;
        }
        if (n >= 4) {
            std::uint32_t w;
            std::memcpy(&w, p, 4);
            write_u64(w);
            p += 4;
            n -= 4;
        }
        for (; n > 0; --n, ++p)
            write_u64(static_cast<unsigned char>(*p));
    }
    // Strings end with a 0xff marker so that ("ab", "c") and ("a", "bc") differ.
    void write_str(std::string_view s)
    {
        write_bytes(s);
        write_u8(0xff);
    }

    constexpr std::uint64_t finish() const { return m_hash; }

private:
    std::uint64_t m_hash = 0;
};

inline std::uint64_t fx_hash_u64(std::uint64_t v)
{
    FxHasher h;
    h.write_u64(v);
    return h.finish();
}

inline std::uint64_t fx_hash_str(std::string_view s)
{
    FxHasher h;
    h.write_str(s);
    return h.finish();
}

// Hash functor for std and absl containers.
struct FxHash {
    using is_transparent = void;
    std::size_t operator()(std::uint64_t v) const { return fx_hash_u64(v); }
    std::size_t operator()(std::string_view s) const { return fx_hash_str(s); }
};

} // namespace xstd
