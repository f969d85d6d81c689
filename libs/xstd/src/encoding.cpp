/*
 * Turns bytes into Base64 text and back, and escapes and unescapes text with percent signs. The
 * Base64 decoder takes only padded text whose unused bits are zero, which is the form the encoder
 * writes, and returns an error for the rest. Both percent decoders run one shared loop, which
 * either copies a bad escape through or stops at it. No state is kept between calls.
 */
#include "xstd/encoding.hpp"

namespace xstd {

namespace {

// A character's position is its 6-bit value, so the one string serves encoding by index and
// decoding by search.
constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view hex_digits = "0123456789ABCDEF";

// Gives -1 for a character outside the alphabet. '=' is one of these, so the decoder has to deal
// with padding before it asks.
int base64_value(char c)
{
    auto at = base64_alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

} // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += base64_alphabet[(v >> 18) & 63];
        out += base64_alphabet[(v >> 12) & 63];
        out += base64_alphabet[(v >> 6) & 63];
        out += base64_alphabet[v & 63];
    }
    // One byte left over makes two characters and "==", two make three and "=": the single byte
    // 0x66 becomes "Zg==".
    if (auto rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = bytes[i] << 16;
        if (rest == 2)
            v |= bytes[i + 1] << 8;
        out += base64_alphabet[(v >> 18) & 63];
        out += base64_alphabet[(v >> 12) & 63];
        out += rest == 2 ? base64_alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return errf("invalid Base64 length {}", text.size());
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts only in the last two places of the last group; anywhere else '='
            // fails the lookup below.
            if (c == '=' && last && k >= 2) {
                ++padding;
                v[k] = 0;
                continue;
            }
            // Once a '=' was seen only another may follow: "Zg=g" fails at offset 3.
            if (padding > 0 || (v[k] = base64_value(c)) < 0)
                return errf("invalid Base64 character at offset {}", i + k);
        }
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // The bits below the last whole byte must be zero, or several texts would decode to the
        // same bytes: "Zg==" gives n = 0x660000 and passes, "Zh==" gives 0x661000 and is refused.
        if ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0))
            return err("non-canonical Base64 ending");
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

std::string percent_encode(std::string_view text, std::string_view keep)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, since a byte from 0x80 up could otherwise shift to a negative index.
        auto b = static_cast<unsigned char>(c);
        // '%' itself is escaped unless `keep` lists it: "50%" becomes "50%25".
        if (is_unreserved(b) || keep.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += hex_digits[b >> 4];
            out += hex_digits[b & 15];
        }
    }
    return out;
}

namespace {

// Decodes up to the first bad escape; `ok` tells whether there was none.
std::string percent_decode_impl(std::string_view text, bool strict, bool& ok)
{
    ok = true;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text, so a trailing "%4" counts as a bad escape.
        const int hi = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            ok = false;
            if (strict)
                break;
            // Only the '%' is copied and the scan resumes right after it: "%%41" becomes "%A".
            out += text[i];
            continue;
        }
        out += static_cast<char>(hi * 16 + lo);
        // Decoded characters are not scanned again: "%2541" becomes "%41".
        i += 2;
    }
    return out;
}

} // namespace

std::string percent_decode(std::string_view text)
{
    bool ok = true;
    return percent_decode_impl(text, false, ok);
}

std::optional<std::string> percent_decode_checked(std::string_view text)
{
    bool ok = true;
    std::string out = percent_decode_impl(text, true, ok);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace xstd
