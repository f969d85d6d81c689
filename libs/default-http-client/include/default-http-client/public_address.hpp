#pragma once

#include <string_view>

namespace default_http_client {

// True when `address`, an IPv4 or IPv6 address in text form, lies outside
// this machine and its networks. Not public: unspecified (0.0.0.0/8, ::),
// loopback (127/8, ::1), private (10/8, 172.16/12, 192.168/16, 100.64/10,
// fc00::/7, fec0::/10), link-local (169.254/16, fe80::/10), multicast,
// reserved and broadcast. IPv4 carried in IPv6 (::ffff:a.b.c.d, ::a.b.c.d,
// 64:ff9b::a.b.c.d) is judged as that IPv4 address. Text that is no address
// is not public.
bool is_public_address(std::string_view address);

} // namespace default_http_client
