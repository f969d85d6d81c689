/*
 * Turns the source an element was given into a decoded picture when it is drawn. The constructor
 * takes over the resource or the image of a rizu source, and use picks the way to load from the
 * alternative held.
 */
#include <rizu-image/image_source.hpp>

namespace rizu_image {

ImageSource::ImageSource(const rizu::ImageSource& source) : m_source(ImageResource{})
{
    // The resource is asked for first; a source without one must hold an image, since image() is
    // then dereferenced.
    if (const ImageResource* resource = source.resource())
        m_source = *resource;
    else
        m_source = *source.image();
}

std::optional<ImageResult> ImageSource::use(rizu::Window& window, rizu::App& app, const ImageCacheHandle& cache) const
{
    return std::visit(
        [&](const auto& source) -> std::optional<ImageResult> {
            using S = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<S, ImageResource>) {
                // A cache in force takes over the whole load; use_image runs only when there is
                // none.
                ImageCacheHandle in_force = image_cache_in_force(cache, window);
                return in_force ? in_force->load(source, window, app) : use_image(window, app, source);
            }
            else if constexpr (std::is_same_v<S, std::shared_ptr<const RenderImage>>)
                return ImageResult(source);
            else if constexpr (std::is_same_v<S, std::shared_ptr<const rizu::Image>>)
                return use_encoded_image(window, app, source);
            else
                return (*source)(window, app);
        },
        m_source);
}

} // namespace rizu_image
