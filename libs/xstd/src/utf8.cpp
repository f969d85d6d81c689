#include "xstd/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace xstd {

bool is_utf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: the common case of a JSON line.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

namespace {

// The length a lead byte announces; 0 for a byte that starts no sequence.
std::size_t sequence_length(unsigned char lead)
{
    return lead >= 0xF0 ? (lead <= 0xF4 ? 4 : 0) : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
}

} // namespace

bool Utf8Check::feed(std::string_view bytes)
{
    if (!m_ok)
        return false;
    // First the sequence cut at the end of the last piece.
    if (!m_carry.empty()) {
        const std::size_t wanted = sequence_length(static_cast<unsigned char>(m_carry[0])) - m_carry.size();
        const std::size_t taken = std::min(wanted, bytes.size());
        m_carry.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (taken < wanted) {
            // Still cut: its bytes so far must be continuations.
            for (std::size_t i = 1; i < m_carry.size(); ++i)
                if ((static_cast<unsigned char>(m_carry[i]) & 0xC0) != 0x80)
                    m_ok = false;
            return m_ok;
        }
        m_ok = is_utf8(m_carry);
        m_carry.clear();
        if (!m_ok)
            return false;
    }
    // A sequence that starts in the last three bytes and runs past the end
    // waits for the next piece.
    std::size_t cut = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        if (sequence_length(c) > back)
            cut = bytes.size() - back;
        break;
    }
    m_ok = is_utf8(bytes.substr(0, cut));
    if (m_ok)
        m_carry.assign(bytes.substr(cut));
    return m_ok;
}

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
           || c == 0x3000;
}

bool is_blank(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const DecodedChar c = decode_utf8_at(text, i);
        // U+FFFD of length 1 is a malformed byte; neither it nor U+FFFD itself is white space.
        if (!is_white_space(c.ch))
            return false;
        i += c.len;
    }
    return true;
}

} // namespace xstd
