#pragma once

// How an image element sizes itself from its picture, fits the picture into
// its bounds and steps through the frames of an animated picture.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include <rizu/geometry.hpp>
#include <rizu/style.hpp>

namespace rizu {

enum class ObjectFit : std::uint8_t { Fill, Contain, Cover, ScaleDown, None };

std::string_view to_string(ObjectFit fit);

// Where a picture of `image` pixels is painted for `bounds`. `Cover` may
// reach beyond the bounds: only the content mask clips it.
Bounds<Pixels> object_fit_bounds(ObjectFit fit, Bounds<Pixels> bounds, Size<DevicePixels> image);

// Gives an auto width or height the picture's proportions; `image` is in
// logical pixels (pixel size over the image's scale factor).
void size_style_for_image(Style& style, Size<Pixels> image, Pixels rem_size);

// A frame delay given as numerator / denominator milliseconds. A zero
// denominator is taken as no delay rather than a division by zero.
std::chrono::nanoseconds frame_delay(std::uint32_t numerator, std::uint32_t denominator);

// The lasting playback position of an animated image.
struct ImageAnimation {
    std::uint64_t frame_index = 0;
    std::optional<std::chrono::steady_clock::time_point> last_frame_time;

    // Moves on at most one frame per drawn frame once the current frame's
    // delay has passed, carrying the overshoot into the next frame's timing.
    // An index left beyond a shorter picture restarts at 0.
    void advance(std::chrono::steady_clock::time_point now, std::chrono::nanoseconds current_delay,
                 std::uint64_t frame_count);
};

} // namespace rizu
