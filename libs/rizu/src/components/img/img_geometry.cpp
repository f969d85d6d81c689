/*
 * Works out where an image lands in its box, what size a style takes from an image, and when an
 * animation moves on. The sizing functions work from their arguments alone, while the animation
 * keeps its frame index and last frame time between calls.
 */
#include <rizu/components/img/img_geometry.hpp>

#include <cmath>

namespace rizu {

std::string_view to_string(ObjectFit fit)
{
    switch (fit) {
    case ObjectFit::Fill:
        return "Fill";
    case ObjectFit::Contain:
        return "Contain";
    case ObjectFit::Cover:
        return "Cover";
    case ObjectFit::ScaleDown:
        return "ScaleDown";
    case ObjectFit::None:
        return "None";
    }
    return "Fill";
}

Bounds<Pixels> object_fit_bounds(ObjectFit fit, Bounds<Pixels> bounds, Size<DevicePixels> image)
{
    const float bw = bounds.size.width.value, bh = bounds.size.height.value;
    const float iw = static_cast<float>(image.width.value), ih = static_cast<float>(image.height.value);
    const float bounds_ratio = bw / bh, image_ratio = iw / ih;
    const bool wider = image_ratio < bounds_ratio; // false when either is NaN
    // For a 200 by 100 box and a 100 by 100 image, `wider` is true. Contain then keeps the full
    // height with width 100, moved right by 50, and Cover keeps the full width with height 200,
    // starting 50 above the box.
    const float fitted_width = (bh / ih) * iw;
    const float fitted_height = (bw / iw) * ih;
    auto centred = [&](float w, float h) {
        return Bounds<Pixels>{{px(bounds.origin.x.value + (bw - w) * 0.5f), px(bounds.origin.y.value + (bh - h) * 0.5f)},
                              {px(w), px(h)}};
    };
    auto contain = [&] { return wider ? centred(fitted_width, bh) : centred(bw, fitted_height); };
    switch (fit) {
    case ObjectFit::Fill:
        return bounds;
    case ObjectFit::Contain:
        return contain();
    case ObjectFit::Cover:
        return wider ? centred(bw, fitted_height) : centred(fitted_width, bh);
    case ObjectFit::ScaleDown:
        if (iw > bw || ih > bh)
            return contain();
        return centred(iw, ih);
    case ObjectFit::None:
        return {bounds.origin, {px(iw), px(ih)}};
    }
    return bounds;
}

namespace {
// A fraction depends on the container's size, which is not known here, so it yields nothing, just
// like auto.
std::optional<Pixels> absolute(const Length& l, Pixels rem_size)
{
    if (l.is_auto() || l.definite().is_fraction())
        return std::nullopt;
    return l.definite().absolute().to_pixels(rem_size);
}
} // namespace

void size_style_for_image(Style& style, Size<Pixels> image, Pixels rem_size)
{
    const float w = image.width.value, h = image.height.value;
    style.aspect_ratio = w / h;
    // An absolute side fixes the auto one by the image's ratio: a 200 by 100 image with height 50
    // gets width 100. A fractional side cannot, so the auto one takes the image's own size.
    if (style.size.width.is_auto()) {
        float width = w;
        if (auto height = absolute(style.size.height, rem_size))
            width = height->value * w / h;
        style.size.width = px(width);
        if (style.size.height.is_auto())
            style.size.height = px(h * width / w);
    } else if (style.size.height.is_auto()) {
        auto width = absolute(style.size.width, rem_size);
        style.size.height = px(width ? h * width->value / w : h);
    }
}

std::chrono::nanoseconds frame_delay(std::uint32_t numerator, std::uint32_t denominator)
{
    if (denominator == 0)
        return std::chrono::nanoseconds(0);
    // 100/3 gives 33 ms plus 333333 ns. The 64-bit values keep the remainder's product from
    // overflowing.
    std::uint64_t n = numerator, d = denominator;
    return std::chrono::milliseconds(n / d) + std::chrono::nanoseconds((n % d) * 1'000'000 / d);
}

void ImageAnimation::advance(std::chrono::steady_clock::time_point now, std::chrono::nanoseconds current_delay,
                             std::uint64_t frame_count)
{
    if (frame_count == 0)
        return;
    if (frame_index >= frame_count)
        frame_index = 0;
    if (!last_frame_time) {
        last_frame_time = now;
        return;
    }
    auto elapsed = now - *last_frame_time;
    if (elapsed >= current_delay) {
        frame_index = (frame_index + 1) % frame_count;
        // Leftover time counts towards the next frame: with a 100 ms delay and 130 ms elapsed, the
        // clock is set to 30 ms ago. A call moves on by one frame at most, so a long gap is caught
        // up over later calls.
        last_frame_time = now - (elapsed - current_delay);
    }
}

} // namespace rizu
