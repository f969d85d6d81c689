#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xstd {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool is_utf8(std::string_view bytes);

// Checks UTF-8 that arrives in pieces, a sequence perhaps cut between two.
class Utf8Check {
public:
    // False once the bytes so far are malformed.
    bool feed(std::string_view bytes);
    // False when malformed or when the text ended inside a sequence.
    bool finish() const { return m_ok && m_carry.empty(); }

private:
    std::string m_carry;
    bool m_ok = true;
};

// The code point starting at byte `ix` and its byte length; a malformed or
// truncated sequence reads as U+FFFD of length 1, the end as 0 of length 0.
struct DecodedChar {
    char32_t ch = 0xFFFD;
    std::size_t len = 1;
};

inline DecodedChar decode_utf8_at(std::string_view text, std::size_t ix)
{
    if (ix >= text.size())
        return {0, 0};
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(ix);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || ix + len > text.size())
        return {};
    char32_t ch = b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        unsigned char b = byte(ix + i);
        if ((b & 0xC0) != 0x80)
            return {};
        ch = (ch << 6) | (b & 0x3F);
    }
    return {ch, len};
}

// Unicode's White_Space property.
bool is_white_space(char32_t c);

// True when every character is white space (an empty text is blank); a
// malformed byte is a character that is not white space.
bool is_blank(std::string_view text);

} // namespace xstd
