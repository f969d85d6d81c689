/*
 * Measures how fast input arrives, reads debug switches from the environment and formats
 * durations. Both switch functions go through unicode_env, which checks the bytes of the value
 * before they look at it.
 */
#include <rizu/frame_timing.hpp>

#include "window/debug_duration.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <cstdint>
#include <cstring>


namespace rizu {

// Drops timestamps older than the window, then compares what is left with the threshold. At 60
// inputs per second, a window of 100 ms needs 60 * 100 / 1000 = 6 events. Slower input later does
// not pull m_sustain_until back.
void InputRateTracker::record_input(Instant now)
{
    m_timestamps.push_back(now);
    std::erase_if(m_timestamps, [&](Instant t) { return now - t > m_window; });
    auto window_ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_window).count();
    std::size_t min_events = static_cast<std::size_t>(m_inputs_per_second * window_ms / 1000);
    if (m_timestamps.size() >= min_events)
        m_sustain_until = now + m_sustain_duration;
}

namespace {
// A value that is not valid UTF-8 counts as unset.
const char* unicode_env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(value);
    while (*p) {
        unsigned char c = *p;
        // extra is the number of continuation bytes the lead byte announces, or -1 if it cannot
        // start a character. For C3 A9 it is 1, the mask leaves 3, and the loop gives 3 * 64 + 41
        // = 233.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xC2) || (extra == 3 && c > 0xF4))
            return nullptr;
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut short does not read past
            // the end.
            if ((p[i] & 0xC0) != 0x80)
                return nullptr;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms, surrogates and values beyond the Unicode range.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return nullptr;
        p += extra + 1;
    }
    return value;
}
} // namespace

bool frame_profiling_enabled()
{
    // Read once on the first call, so later changes to the environment have no effect.
    static const bool enabled = [] {
        const char* value = unicode_env("VOVUD_PROFILE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

// Presence is enough: an empty value or 0 also switches it on.
bool debug_switch_on(const char* name)
{
    return unicode_env(name) != nullptr;
}

// 1500000 ns prints as 1.5ms, while anything below 1000 ns prints as a whole count.
std::string debug_duration(std::chrono::nanoseconds d)
{
    double ns = static_cast<double>(d.count());
    if (ns >= 1e9)
        return fmt::format("{}s", ns / 1e9);
    if (ns >= 1e6)
        return fmt::format("{}ms", ns / 1e6);
    if (ns >= 1e3)
        return fmt::format("{}µs", ns / 1e3);
    return fmt::format("{}ns", d.count());
}

} // namespace rizu
