/*
 * Decides whether a literal IP address lies outside this machine and its local networks. The text
 * is parsed as IPv4 first and then as IPv6; IPv6 forms that carry an IPv4 address are judged by
 * that inner address, and text that is neither counts as not public.
 */
#include "default-http-client/public_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace default_http_client {

namespace {

// Expects host byte order. The masks compare prefixes: 172.31.x.x gives 31 & 0xf0 = 16 and is
// refused, 172.32.x.x gives 32 and passes.
bool is_public_v4(std::uint32_t a)
{
    const std::uint32_t b0 = a >> 24, b1 = (a >> 16) & 0xff;
    return !(b0 == 0 || b0 == 10 || b0 == 127 || (b0 == 169 && b1 == 254) || (b0 == 172 && (b1 & 0xf0) == 16) ||
             (b0 == 192 && b1 == 168) || (b0 == 100 && (b1 & 0xc0) == 64) || b0 >= 224);
}

std::uint32_t last_v4(const in6_addr& a)
{
    std::uint32_t v4;
    std::memcpy(&v4, a.s6_addr + 12, 4);
    return ntohl(v4);
}

} // namespace

bool is_public_address(std::string_view address)
{
    const std::string text(address);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return is_public_v4(ntohl(v4.s_addr));
    in6_addr a{};
    if (::inet_pton(AF_INET6, text.c_str(), &a) != 1)
        return false;
    if (IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a))
        return false;
    static constexpr std::uint8_t nat64[12] = {0x00, 0x64, 0xff, 0x9b};
    if (IN6_IS_ADDR_V4MAPPED(&a) || IN6_IS_ADDR_V4COMPAT(&a) || std::memcmp(a.s6_addr, nat64, 12) == 0)
        return is_public_v4(last_v4(a));
    return !(IN6_IS_ADDR_LINKLOCAL(&a) || IN6_IS_ADDR_SITELOCAL(&a) || IN6_IS_ADDR_MULTICAST(&a) ||
             (a.s6_addr[0] & 0xfe) == 0xfc);
}

} // namespace default_http_client
