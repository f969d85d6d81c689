// The SVG half of the modules behind codec_table.hpp: librsvg and cairo
// (with GLib, pango and libxml2 behind them) are loaded with the first icon.

#include "codec_table.hpp"
#include "pixel_limits.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace rizu_image::codecs {

namespace {

// --- SVG ---

std::uint32_t saturate(double v)
{
    // Written as a negation so that NaN lands here too, along with zero and negatives; casting any
    // double outside the target's range to an integer is undefined.
    if (!(v > 0))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Takes ownership of `error` and frees it, so the text is copied out first; a null `error` yields
// the fallback.
std::string take_message(GError* error, const char* fallback)
{
    std::string message = error ? error->message : fallback;
    if (error)
        g_error_free(error);
    return "svg: " + message;
}

// librsvg finds fonts through fontconfig.
void render_svg(const std::uint8_t* bytes, std::size_t size, float scale, std::uint32_t w, std::uint32_t h,
                Decoded& out)
{
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(rsvg_handle_new_from_data(bytes, size, &error),
                                                                   g_object_unref);
    if (!handle) {
        out.error = take_message(error, "cannot parse the document");
        return;
    }
    // A positive scale overrides the caller's `w` and `h`: a 10.2 unit wide document at scale 2
    // gives 20.4, rounded up to 21 pixels so the edge is not cut.
    if (scale > 0) {
        gdouble width = 0, height = 0;
        // Fails when the document has no size that converts to pixels, such as percentage widths;
        // the whole document is then measured against a 100x100 viewport.
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
            RsvgRectangle viewport{0, 0, 100, 100}, ink, logical;
            rsvg_handle_get_geometry_for_layer(handle.get(), nullptr, &viewport, &ink, &logical, nullptr);
            width = logical.width;
            height = logical.height;
        }
        w = saturate(std::ceil(width * scale));
        h = saturate(std::ceil(height * scale));
    }
    if (w == 0 || h == 0) {
        out.error = "svg: cannot make a pixmap of " + std::to_string(w) + "x" + std::to_string(h);
        return;
    }
    // Checked before the surface and the frame are allocated, since the document or caller picks
    // the size.
    out.error = pixel_limit_error("svg", w, h);
    if (!out.error.empty())
        return;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)),
        cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    bool ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    cairo_destroy(cr);
    if (!ok) {
        out.error = take_message(error, "cannot render the document");
        return;
    }
    // Cairo requires a flush before its pixels are read directly.
    cairo_surface_flush(surface.get());

    // Cairo's ARGB32 is premultiplied B, G, R, A in memory on little-endian.
    Frame frame{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4), 0};
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (std::uint32_t y = 0; y < h; ++y) {
        // Cairo may pad its rows, so the source advances by `stride` while the destination is
        // packed at `w * 4`.
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* dst = frame.pixels.data() + static_cast<std::size_t>(y) * w * 4;
        for (std::uint32_t x = 0; x < w; ++x) {
            // Swaps blue and red only: half-transparent red, stored as 0, 0, 128, 128, becomes
            // 128, 0, 0, 128, still premultiplied.
            dst[x * 4 + 0] = row[x * 4 + 2];
            dst[x * 4 + 1] = row[x * 4 + 1];
            dst[x * 4 + 2] = row[x * 4 + 0];
            dst[x * 4 + 3] = row[x * 4 + 3];
        }
    }
    out.frames.push_back(std::move(frame));
}

// Positional, so it must follow the field order of `Table`; the null entries are the raster
// decoders.
constexpr Table table{nullptr, nullptr, nullptr, render_svg};

} // namespace

} // namespace rizu_image::codecs

// C linkage keeps the name unmangled, so it matches the string in RIZU_IMAGE_CODECS_ENTRY that the
// loader looks up.
extern "C" __attribute__((visibility("default"))) const rizu_image::codecs::Table* rizu_image_codec_table()
{
    return &rizu_image::codecs::table;
}
