/*
 * Ends the process on a fatal error, leaving the message in static storage and on stderr; `ready`
 * is set only after the copy, so readers get null or finished text.
 */
#include "xstd/panic.hpp"
#include "xstd/panic_message.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xstd {

namespace panic_detail {
// Kept for fatal-signal handlers, which may read it but not allocate.
char last_message[1024];
std::atomic<bool> claimed{false};
std::atomic<bool> ready{false};
} // namespace panic_detail

const char* panic_message()
{
    return panic_detail::ready.load() ? panic_detail::last_message : nullptr;
}

void panic(std::string_view message)
{
    const std::size_t kept = std::min(message.size(), sizeof panic_detail::last_message - 1);
    // One caller wins the buffer; a later or concurrent panic still prints and aborts but leaves
    // the stored text alone.
    if (!panic_detail::claimed.exchange(true)) {
        std::memcpy(panic_detail::last_message, message.data(), kept);
        panic_detail::last_message[kept] = '\0';
        panic_detail::ready.store(true);
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace xstd
