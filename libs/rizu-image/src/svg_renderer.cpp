#include <rizu-image/render_image.hpp>

#include <cmath>
#include <limits>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace rizu_image {

namespace {
std::uint32_t saturate(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}
} // namespace

namespace {

struct Document {
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle{nullptr, g_object_unref};
    double width = 0;
    double height = 0;
};

xstd::Result<Document> parse(std::span<const std::uint8_t> bytes)
{
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
    if (!handle) {
        std::string message = error ? error->message : "cannot parse the document";
        if (error)
            g_error_free(error);
        return xstd::errf("svg: {}", message);
    }
    Document doc;
    doc.handle.reset(handle);
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        RsvgRectangle viewport{0, 0, 100, 100}, ink, logical;
        rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr);
        width = logical.width;
        height = logical.height;
    }
    doc.width = width;
    doc.height = height;
    return doc;
}

// Draws the document scaled into a w x h pixmap.
xstd::Result<Pixmap> render(const Document& doc, std::uint32_t w, std::uint32_t h)
{
    if (w == 0 || h == 0 || w > 32767 || h > 32767)
        return xstd::errf("svg: cannot make a pixmap of {}x{}", w, h);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owned_surface(surface, cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface);
    GError* error = nullptr;
    RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    bool ok = rsvg_handle_render_document(doc.handle.get(), cr, &viewport, &error);
    cairo_destroy(cr);
    if (!ok) {
        std::string message = error ? error->message : "cannot render the document";
        if (error)
            g_error_free(error);
        return xstd::errf("svg: {}", message);
    }
    cairo_surface_flush(surface);

    // Cairo's ARGB32 is premultiplied B, G, R, A in memory on little-endian.
    Pixmap pixmap{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < h; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = pixmap.rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (std::uint32_t x = 0; x < w; ++x) {
            out[x * 4 + 0] = row[x * 4 + 2];
            out[x * 4 + 1] = row[x * 4 + 1];
            out[x * 4 + 2] = row[x * 4 + 0];
            out[x * 4 + 3] = row[x * 4 + 3];
        }
    }
    return pixmap;
}

} // namespace

// librsvg finds fonts through fontconfig.
xstd::Result<Pixmap> render_svg(std::span<const std::uint8_t> bytes, float scale)
{
    Document doc = XSTD_TRY(parse(bytes));
    return render(doc, saturate(std::ceil(doc.width * scale)), saturate(std::ceil(doc.height * scale)));
}

xstd::Result<Pixmap> render_svg_at_size(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                        std::uint32_t height)
{
    Document doc = XSTD_TRY(parse(bytes));
    return render(doc, width, height);
}

} // namespace rizu_image
