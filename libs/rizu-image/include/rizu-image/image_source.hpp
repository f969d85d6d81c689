#pragma once

// Where an image element's picture comes from: a resource to load, a decoded
// image, encoded bytes in memory or a caller's callback.

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <rizu/image.hpp>

#include <rizu-image/image_assets.hpp>
#include <rizu-image/image_cache.hpp>
#include <rizu-image/render_image.hpp>

namespace rizu_image {

// Where an image element's picture comes from.
class ImageSource {
public:
    using Custom = std::function<std::optional<ImageResult>(rizu::Window&, rizu::App&)>;

    ImageSource(ImageResource resource) : m_source(std::move(resource)) {}
    ImageSource(std::shared_ptr<const RenderImage> rendered) : m_source(std::move(rendered)) {}
    ImageSource(std::shared_ptr<const rizu::Image> encoded) : m_source(std::move(encoded)) {}
    ImageSource(Custom custom) : m_source(std::make_shared<const Custom>(std::move(custom))) {}
    ImageSource(const rizu::ImageSource& source);

    // The picture, its failure, or nothing while it loads; resources come
    // from `cache`, else the cache in force, else the application's.
    std::optional<ImageResult> use(rizu::Window& window, rizu::App& app, const ImageCacheHandle& cache) const;

private:
    std::variant<ImageResource, std::shared_ptr<const RenderImage>, std::shared_ptr<const rizu::Image>,
                 std::shared_ptr<const Custom>>
        m_source;
};

} // namespace rizu_image
