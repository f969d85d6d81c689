#pragma once

// How many pixels a picture may decode to. Pictures come from replies, the
// web and the clipboard, and a header of a few bytes can claim any size:
// every decoder reads the size first and refuses a picture over these limits
// before it allocates for the pixels. Header-only and free of other headers,
// so the decoder modules take it too.

#include <cstdint>
#include <string>

namespace rizu {

inline constexpr std::uint64_t max_image_side = 16384;
// 256 MiB of BGRA.
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{64} << 20;
// Every frame of an animation is kept decoded: the frames together.
inline constexpr std::uint64_t max_animation_pixels = max_image_pixels;

// Why `frames` frames of `width` x `height` are refused, or empty when they fit.
inline std::string pixel_limit_error(const char* what, std::uint64_t width, std::uint64_t height,
                                     std::uint64_t frames = 1)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > max_image_side || height > max_image_side || width * height > max_image_pixels)
        return std::string(what) + ": the picture is " + size + " pixels, over the limit of " +
               std::to_string(max_image_side) + " per side and " + std::to_string(max_image_pixels) + " in all";
    if (frames > 1 && frames * width * height > max_animation_pixels)
        return std::string(what) + ": the animation has " + std::to_string(frames) + " frames of " + size +
               " pixels, over the limit of " + std::to_string(max_animation_pixels) + " for all frames";
    return {};
}

} // namespace rizu
