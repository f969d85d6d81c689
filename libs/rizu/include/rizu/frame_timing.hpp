#pragma once

#include <vector>

#include <rizu/platform_dispatcher.hpp>

namespace rizu {

// Recent dirtying inputs of a window: six within 100 ms keep the window
// presenting every frame for the next second.
class InputRateTracker {
public:
    explicit InputRateTracker(Instant created) : m_sustain_until(created) {}

    void record_input(Instant now);
    bool is_high_rate(Instant now) const { return now < m_sustain_until; }

private:
    std::vector<Instant> m_timestamps;
    Duration m_window = std::chrono::milliseconds(100);
    std::uint32_t m_inputs_per_second = 60;
    Instant m_sustain_until;
    Duration m_sustain_duration = std::chrono::seconds(1);
};

// "VOVUD_PROFILE" is exactly "1"; read once.
bool frame_profiling_enabled();
// Whether the variable is set, whatever its value; read by the caller once.
bool debug_switch_on(const char* name);

} // namespace rizu
