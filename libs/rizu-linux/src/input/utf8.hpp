#pragma once

// UTF-8 helpers of the input code; decoding is the framework's.

#include <string>
#include <string_view>

#include <rizu/text_system/utf8.hpp>

namespace rizu_linux::input {

inline std::string encode_utf8(char32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Decodes the code point at `i` and moves past it.
inline char32_t next_code_point(std::string_view text, std::size_t& i)
{
    const auto decoded = rizu::decode_utf8_at(text, i);
    i += decoded.len;
    return decoded.ch;
}

} // namespace rizu_linux::input
