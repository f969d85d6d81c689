#pragma once

// Image caches on the window's stack: the innermost one serves the images
// drawn inside it that have no cache of their own. The image library
// implements the cache; the framework only carries it.

#include <memory>

#include <rizu/unique_function.hpp>

namespace rizu {

class App;
class Window;

class AnyImageCache {
public:
    virtual ~AnyImageCache() = default;
};

// Asked at each of a container's frame steps; a cache it yields is pushed
// around that step.
using ImageCacheProvider = UniqueFunction<std::shared_ptr<AnyImageCache>(Window&, App&)>;

} // namespace rizu
