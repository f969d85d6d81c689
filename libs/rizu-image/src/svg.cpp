/*
 * Draws a vector document as a sprite of one colour, the current text colour. Layout and prepaint
 * leave size and hit testing to the interactivity; paint chooses between an embedded path and an
 * external file and passes the document to paint_svg. There the sprite atlas is asked for a tile,
 * and the document is loaded and rasterised only inside the build callback. paint_svg returns its
 * errors, and the element logs them.
 */
#include <rizu-image/svg.hpp>

#include <algorithm>
#include <cmath>

#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/sprite_atlas.hpp>
#include <rizu/window.hpp>

#include <rizu-image/image_assets.hpp>
#include <rizu-image/render_image.hpp>

namespace rizu_image {

using rizu::Bounds;
using rizu::Pixels;

namespace {
constexpr const char* svg_target = "rizu::components::svg";
} // namespace

Svg svg()
{
    return Svg();
}

rizu::AnyElement Svg::into_any_element() &&
{
    return rizu::AnyElement::from(std::move(*this));
}

std::pair<rizu::LayoutId, Svg::RequestLayoutState> Svg::request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                       rizu::Window& window, rizu::App& app)
{
    // The style alone decides the size. The document is not read here, so its own width and height
    // have no part in layout.
    rizu::LayoutId layout_id = m_interactivity.request_layout(
        id, window, app, [](rizu::Style& style, rizu::Window& w, rizu::App&) { return w.request_layout(style, {}); });
    return {layout_id, {}};
}

Svg::PrepaintState Svg::prepaint(const std::optional<rizu::UniqueElementId>& id, Bounds<Pixels> bounds,
                                 RequestLayoutState&, rizu::Window& window, rizu::App& app)
{
    return m_interactivity.prepaint(id, bounds, bounds.size, window, app,
                                    [](rizu::Style&, rizu::Point<Pixels>, std::optional<rizu::Hitbox> hitbox,
                                       rizu::Window&, rizu::App&) { return hitbox; });
}

void Svg::paint(const std::optional<rizu::UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState&,
                PrepaintState& hitbox, rizu::Window& window, rizu::App& app)
{
    m_interactivity.paint(id, bounds, hitbox, window, app, [&](rizu::Style&, rizu::Window& w, rizu::App& cx) {
        rizu::PaintContext& paint = w.paint_context();
        rizu::Hsla color = paint.text_style().color;
        // This matrix already takes in the transformation of the paint context, so paint_svg must
        // use it alone and not apply that one a second time.
        rizu::TransformationMatrix matrix = rizu::svg_matrix(
            bounds, w.scale_factor(), m_transformation ? &*m_transformation : nullptr, paint.transformation());
        xstd::Result<void> painted;
        // An embedded path wins over an external one. With neither set, painted stays a success
        // and nothing is drawn.
        if (m_path) {
            painted = paint_svg(w, bounds, *m_path, nullptr, matrix, color, cx);
        } else if (m_external_path) {
            std::optional<BytesResult> bytes = use_file_bytes(w, cx, m_external_path->str());
            if (!bytes)
                return; // drawn again once the file is read
            if (!*bytes) {
                XLOG_ERROR(svg_target, "{}", bytes->error().to_string());
                return;
            }
            // The file's path goes along as the atlas key, while the bytes read above are the
            // document.
            painted = paint_svg(w, bounds, *m_external_path, bytes->value().get(), matrix, color, cx);
        }
        if (!painted)
            XLOG_ERROR(svg_target, "{}", painted.error().to_string());
    });
}

// With bytes null, path names an asset of the application; otherwise bytes are the document and
// path only serves as the key. The result is a success without a sprite when the window has no
// atlas or the asset does not exist.
xstd::Result<void> paint_svg(rizu::Window& window, Bounds<Pixels> bounds, const rizu::SharedString& path,
                             const std::vector<std::uint8_t>* bytes, const rizu::TransformationMatrix& matrix,
                             rizu::Hsla color, rizu::App& app)
{
    std::optional<rizu::SpriteAtlas> atlas = window.sprite_atlas();
    if (!atlas)
        return {};
    rizu::PaintContext& cx = window.paint_context();
    const float scale = window.scale_factor();
    // The zero-size error comes from the build, which a zero size always reaches.
    auto size = rizu::svg_render_size(bounds, scale);
    rizu::Size<rizu::DevicePixels> key_size = size ? *size : rizu::Size<rizu::DevicePixels>{};
    auto tile = XSTD_TRY((*atlas)(
        rizu::SvgAtlasKey{path, key_size}, [&]() -> xstd::Result<std::optional<rizu::SpritePixels>> {
            if (!size)
                return std::unexpected(size.error());
            // Declared outside the branch because document only points into it and is still read
            // by the render below.
            std::optional<std::vector<std::uint8_t>> owned;
            std::span<const std::uint8_t> document;
            if (bytes) {
                document = *bytes;
            } else {
                owned = XSTD_TRY(image_assets(app).asset_source().load(path));
                // A missing asset is no error: the empty value passes through the atlas, and
                // paint_svg returns early without drawing.
                if (!owned)
                    return std::nullopt;
                document = *owned;
            }
            auto w = static_cast<std::uint32_t>(size->width.value), h = static_cast<std::uint32_t>(size->height.value);
            // Only the application's own icons are kept on disk, never a file's.
            static const IconCache uncached;
            const IconCache& cache = bytes ? uncached : image_assets(app).icon_cache();
            // Only alpha is rendered and the key holds no colour, so one tile serves the same icon
            // in different text colours.
            auto alpha = XSTD_TRY(cache.render(document, w, h, IconCache::Channels::Alpha));
            return rizu::SpritePixels{*size, std::move(alpha)};
        }));
    if (!tile)
        return {};

    // The sprite is placed by the size of the tile it got, in device pixels, and not by the
    // logical bounds alone.
    Bounds<rizu::DevicePixels> sprite_bounds = rizu::svg_sprite_bounds(bounds, scale, tile->bounds.size);
    rizu::MonochromeSprite sprite;
    sprite.bounds = {{rizu::ScaledPixels(static_cast<float>(sprite_bounds.origin.x.value)),
                      rizu::ScaledPixels(static_cast<float>(sprite_bounds.origin.y.value))},
                     {rizu::ScaledPixels(static_cast<float>(sprite_bounds.size.width.value)),
                      rizu::ScaledPixels(static_cast<float>(sprite_bounds.size.height.value))}};
    sprite.content_mask = cx.scaled_content_mask();
    sprite.color = color;
    // Opacity is folded into the colour's alpha: an alpha of 0.5 under an opacity of 0.5 draws at
    // 0.25.
    sprite.color.a *= std::clamp(cx.opacity(), 0.f, 1.f);
    sprite.tile = *tile;
    sprite.transformation = matrix;
    cx.insert_primitive(sprite);
    return {};
}

} // namespace rizu_image
