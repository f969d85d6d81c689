/*
 * Turns a machine-id text into a keyed hash and a kernel release into a three-number version, and
 * keeps the machine's details in a record behind a mutex. A fingerprint goes from the first
 * readable file through decoding, trimming, lower-casing and HMAC to hex digits, and a failed step
 * gives no value. The record is complete at creation except for the system version, which a job
 * writes later, so a snapshot taken before that has none.
 */
#include "xtelemetry/telemetry.hpp"

#include <sys/utsname.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <utf8proc.h>

namespace xtelemetry {

namespace telemetry_detail {

// Unicode's White_Space property.
bool is_white_space(utf8proc_int32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

std::optional<std::u32string> decode(std::string_view text)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        const auto n = utf8proc_iterate(p, left, &c);
        // utf8proc_iterate returns the number of bytes it consumed, or a negative code for
        // malformed input. One bad sequence rejects the whole text.
        if (n <= 0)
            return std::nullopt;
        out.push_back(static_cast<char32_t>(c));
        p += n;
        left -= n;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c)
{
    // Four bytes is the longest UTF-8 form of a character; n tells how many of them were written.
    std::array<utf8proc_uint8_t, 4> bytes{};
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes.data());
    out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n));
}

std::string hex(std::span<const unsigned char> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xf]);
    }
    return out;
}

} // namespace telemetry_detail

using namespace telemetry_detail;

std::string fingerprint_key()
{
    // getenv needs a terminated string, which a string_view does not promise, hence the copy. A
    // variable set to the empty string counts as unset.
    if (const char* key = std::getenv(std::string(fingerprint_key_variable).c_str()); key && *key)
        return key;
    return std::string(default_fingerprint_key);
}

std::optional<std::string> machine_fingerprint_of(std::string_view id_text, std::string_view key)
{
    if (id_text.empty())
        return std::nullopt;
    auto chars = decode(id_text);
    if (!chars)
        return std::nullopt;
    std::u32string_view view(*chars);
    while (!view.empty() && is_white_space(static_cast<utf8proc_int32_t>(view.front())))
        view.remove_prefix(1);
    while (!view.empty() && is_white_space(static_cast<utf8proc_int32_t>(view.back())))
        view.remove_suffix(1);
    // White space uncovered by this step stays, since that trimming is already done: "| x |"
    // becomes " x " and is hashed with its two spaces.
    while (!view.empty() && view.front() == U'|')
        view.remove_prefix(1);
    while (!view.empty() && view.back() == U'|')
        view.remove_suffix(1);

    std::string message;
    for (char32_t c : view) {
        // The one full lower-case mapping that is longer than a character.
        if (c == 0x130) {
            // U+0130 becomes "i" followed by U+0307, which utf8proc_tolower cannot give because it
            // returns a single code point.
            append_utf8(message, U'i');
            append_utf8(message, 0x307);
            continue;
        }
        append_utf8(message, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // SHA-256 sets length to 32, so only that part of the larger buffer is turned into hex, giving
    // 64 digits.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(), &length))
        return std::nullopt;
    return hex(std::span(digest.data(), length));
}

std::optional<std::string> compute_machine_fingerprint(std::string_view key,
                                                       std::span<const std::filesystem::path> sources)
{
    for (const auto& path : sources) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            continue;
        // The first file to get this far settles the result: if its text is empty or invalid,
        // later paths are not tried.
        return machine_fingerprint_of(text, key);
    }
    return std::nullopt;
}

std::optional<std::string> compute_machine_fingerprint(std::string_view key)
{
    static const std::array<std::filesystem::path, 2> sources{"/etc/machine-id", "/var/lib/dbus/machine-id"};
    return compute_machine_fingerprint(key, sources);
}

std::string os_version_of(std::string_view release)
{
    std::string out;
    int numbers = 0;
    std::size_t i = 0;
    while (numbers < 3) {
        const std::size_t start = i;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9')
            ++i;
        if (i == start)
            return "unknown";
        if (numbers)
            out.push_back('.');
        // Without leading zeros, as a number is written.
        auto digits = release.substr(start, i - start);
        // "09" becomes "9" and "007" becomes "7"; the size check keeps the last digit, so "0"
        // stays "0".
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        out.append(digits);
        ++numbers;
        if (numbers < 3) {
            if (i >= release.size() || release[i] != '.')
                return "unknown";
            ++i;
        }
    }
    return out;
}

std::shared_ptr<Telemetry> Telemetry::create(std::string version, std::string os, std::string arch,
                                             std::optional<std::string> machine_fingerprint)
{
    auto telemetry = std::make_shared<Telemetry>();
    // The fields are filled in declaration order, where arch comes before os, the reverse of the
    // parameters. No lock is needed because nobody else holds the object yet.
    telemetry->m_record = TelemetryRecord{std::move(version), std::move(arch), std::move(os), std::nullopt,
                                          std::move(machine_fingerprint)};
    return telemetry;
}

TelemetryRecord Telemetry::snapshot() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made before the lock is released, so the caller gets a consistent record that
    // later writes do not change.
    return m_record;
}

std::optional<std::string> Telemetry::machine_fingerprint() const
{
    std::lock_guard lock(m_mutex);
    return m_record.machine_fingerprint;
}

void Telemetry::set_os_version(std::string version)
{
    std::lock_guard lock(m_mutex);
    m_record.os_version = std::move(version);
}

// The handle is taken by value, so the coroutine frame keeps the record alive even if the caller
// drops its own handle before the job runs.
rizu::Task<void> telemetry_os_version_job(std::shared_ptr<Telemetry> telemetry)
{
    struct utsname name { };
    telemetry->set_os_version(::uname(&name) == 0 ? os_version_of(name.release) : "unknown");
    co_return;
}

} // namespace xtelemetry
