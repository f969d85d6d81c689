/*
 * Turns elapsed time into an animation's progress, with a flag that tells whether it has finished.
 */
#include "headless/components/animation/animation_element.hpp"

namespace headless {

AnimationProgress animation_progress(const Animation& animation, rizu::Instant start, rizu::Instant now)
{
    const double duration = std::chrono::duration<double>(animation.duration.value_or(rizu::Duration{})).count();
    const double elapsed = std::chrono::duration<double>(now - start).count();
    // Handled first because the division below needs a positive duration; a missing one counts as
    // zero.
    if (duration <= 0)
        return {1.0f, !animation.repeat};
    const float raw = static_cast<float>(elapsed / duration);
    if (!animation.repeat) {
        if (raw > 1.0f)
            return {1.0f, true};
        return {raw, false};
    }
    if (animation.reverse) {
        // Odd rounds run backwards: 1.25 durations in, t is 1.25 and the progress 0.75.
        const float t = std::fmod(raw, 2.0f);
        return {t <= 1.0f ? t : 2.0f - t, false};
    }
    return {raw - std::floor(raw), false};
}

} // namespace headless
