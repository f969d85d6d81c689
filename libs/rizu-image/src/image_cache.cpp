/*
 * Prefers the caller's own cache, else the window's if it is an ImageCache, else null.
 */
#include <rizu-image/image_cache.hpp>

namespace rizu_image {

ImageCacheHandle image_cache_in_force(const ImageCacheHandle& own, const rizu::Window& window)
{
    if (own)
        return own;
    return std::dynamic_pointer_cast<ImageCache>(window.image_cache());
}

} // namespace rizu_image
