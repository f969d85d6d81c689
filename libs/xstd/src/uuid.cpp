/*
 * Builds a random version 4 UUID in lower-case text from 16 bytes of the kernel's random source,
 * and panics if that source fails.
 */
#include "xstd/uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "xstd/panic.hpp"

namespace xstd {

std::string random_uuid_v4()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so the loop continues from
    // what is filled.
    while (filled < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            panic("the operating system's random source failed");
        }
        filled += static_cast<std::size_t>(n);
    }
    // Fixes the version and variant bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

} // namespace xstd
