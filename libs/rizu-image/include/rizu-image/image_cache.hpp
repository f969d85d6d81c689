#pragma once

// Image caches: an image element takes its resources from its own cache, else
// from the innermost cache on the window's image-cache stack (a div's image
// cache provider pushes one), else from the application's image assets.
// Main thread, during a frame.

#include <memory>
#include <optional>

#include <rizu/image_cache.hpp>

#include <rizu-image/image_assets.hpp>

namespace rizu_image {

// Loads resources for the images that use it in place of the application's
// image cache.
class ImageCache : public rizu::AnyImageCache {
public:
    // The image, its failure, or nothing while it loads.
    virtual std::optional<ImageResult> load(const ImageResource& resource, rizu::Window& window, rizu::App& app) = 0;
};
using ImageCacheHandle = std::shared_ptr<ImageCache>;

// The cache in force for an image with `own` as its own cache (may be null).
ImageCacheHandle image_cache_in_force(const ImageCacheHandle& own, const rizu::Window& window);

} // namespace rizu_image
