#pragma once

// Image caches: an image element takes its resources from its own cache, else
// from the innermost cache scope it is drawn in, else from the application's
// image assets. Main thread, during a frame.

#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <rizu/element.hpp>

#include <rizu-image/image_assets.hpp>

namespace rizu_image {

// Loads resources for the images that use it in place of the application's
// image cache.
class ImageCache {
public:
    virtual ~ImageCache() = default;
    // The image, its failure, or nothing while it loads.
    virtual std::optional<ImageResult> load(const ImageResource& resource, rizu::Window& window, rizu::App& app) = 0;
};
using ImageCacheHandle = std::shared_ptr<ImageCache>;

// Serves the images inside its child that have no cache of their own from
// `cache`, in every frame step of the child. Takes the child's place in the
// layout.
class ImageCacheScope {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    ImageCacheScope(ImageCacheHandle cache, rizu::AnyElement child)
        : m_cache(std::move(cache)), m_child(std::move(child))
    {
    }
    rizu::AnyElement into_any_element() && { return rizu::AnyElement::from(std::move(*this)); }

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App& app);
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
                            rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
               std::monostate&, rizu::Window& window, rizu::App& app);

private:
    ImageCacheHandle m_cache;
    rizu::AnyElement m_child;
};

// The innermost cache in force while a frame step runs, or none.
ImageCacheHandle current_image_cache();

} // namespace rizu_image
