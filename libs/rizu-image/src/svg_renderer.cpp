/*
 * Rasterises SVG documents through the Svg codec module. Both public functions end in render, one
 * with a scale and zero sides, the other with a scale of zero and the sides wanted.
 */
#include <rizu-image/render_image.hpp>

#include <atomic>

#include "codec_module.hpp"

namespace rizu_image {

namespace {

std::atomic<std::uint64_t> svg_renders{0};

xstd::Result<Pixmap> render(std::span<const std::uint8_t> bytes, float scale, std::uint32_t w, std::uint32_t h)
{
    // Counted before the module runs, so failed renders count too. Relaxed order is enough, as no
    // other data depends on the counter.
    svg_renders.fetch_add(1, std::memory_order_relaxed);
    auto frames = XSTD_TRY(codecs::run(codecs::Module::Svg, "svg", [&](const codecs::Table& t, codecs::Decoded& out) {
        t.render_svg(bytes.data(), bytes.size(), scale, w, h, out);
    }));
    if (frames.size() != 1)
        return xstd::err("svg: the renderer gave no pixmap");
    return Pixmap{frames[0].width, frames[0].height, std::move(frames[0].pixels)};
}

} // namespace

std::uint64_t svg_module_renders()
{
    return svg_renders.load(std::memory_order_relaxed);
}

xstd::Result<Pixmap> render_svg(std::span<const std::uint8_t> bytes, float scale)
{
    // Written as a negation so that NaN is refused as well, which scale <= 0 would let through.
    if (!(scale > 0))
        return xstd::errf("svg: cannot draw at scale {}", scale);
    return render(bytes, scale, 0, 0);
}

xstd::Result<Pixmap> render_svg_at_size(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                        std::uint32_t height)
{
    return render(bytes, 0, width, height);
}

} // namespace rizu_image
