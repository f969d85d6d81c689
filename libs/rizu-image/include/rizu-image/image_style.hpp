#pragma once

// How an image element shows its picture, apart from its box style: what it
// shows while loading or after a failure, how the picture fits its bounds and
// whether it is drawn in gray.

#include <functional>
#include <string>

#include <rizu/components/img/img_geometry.hpp>
#include <rizu/element.hpp>

namespace rizu_image {

using ElementBuilder = std::function<rizu::AnyElement()>;

struct ImageStyle {
    ElementBuilder loading;
    ElementBuilder fallback;
    rizu::ObjectFit object_fit = rizu::ObjectFit::Contain;
    bool grayscale = false;

    // "ImageStyle { grayscale: false, object_fit: Contain }"
    std::string debug() const;
};

} // namespace rizu_image
