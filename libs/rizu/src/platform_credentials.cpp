/*
 * Prints a credential through PrintTo, the hook GoogleTest looks up by argument type, with both
 * fields written as quoted byte strings.
 */
#include <rizu/platform_credentials.hpp>

#include <ostream>
#include <span>

#include <fmt/format.h>

namespace rizu {

namespace {

// Works byte by byte, so text beyond ASCII shows as hex: the two UTF-8 bytes of é print as
// \xC3\xA9, and a newline as \x0A.
void print_quoted_bytes(std::ostream& out, std::span<const std::uint8_t> bytes)
{
    out << '"';
    for (std::uint8_t b : bytes) {
        if (b == '"' || b == '\\')
            out << '\\' << static_cast<char>(b);
        else if (b >= 0x20 && b < 0x7f)
            out << static_cast<char>(b);
        else
            out << fmt::format("\\x{:02X}", b);
    }
    out << '"';
}

} // namespace

void PrintTo(const Credential& credential, std::ostream* out)
{
    *out << "Credential { user_name: ";
    const auto* name = reinterpret_cast<const std::uint8_t*>(credential.user_name.data());
    print_quoted_bytes(*out, {name, credential.user_name.size()});
    *out << ", secret: ";
    print_quoted_bytes(*out, credential.secret);
    *out << " }";
}

} // namespace rizu
