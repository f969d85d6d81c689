#pragma once

#include <string_view>
#include <vector>

// Characters of UTF-8 text for the engine's checks that must not split a
// multi-byte character. A malformed byte counts as one character of its own
// value.
namespace vovud_ai_chat::xerod::chars {

// Decodes the character at `i` and moves `i` past it.
inline char32_t next_char(std::string_view text, std::size_t& i)
{
    auto byte = static_cast<unsigned char>(text[i]);
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    bool whole = extra > 0 && i + extra < text.size();
    for (int k = 1; whole && k <= extra; ++k)
        whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!whole) {
        ++i;
        return byte;
    }
    char32_t cp = byte & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += 1 + extra;
    return cp;
}

inline std::vector<char32_t> decode(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out.push_back(next_char(text, i));
    return out;
}

} // namespace vovud_ai_chat::xerod::chars
