#pragma once

// The svg element showing an AI icon. It sets nothing but the path: the
// caller sizes and colours it. Inline, so the icon library itself compiles
// without the framework.

#include <ai-icons/ai_icon.hpp>
#include <rizu-image/svg.hpp>

namespace ai_icons {

inline rizu_image::Svg ai_icon(AiIcon icon)
{
    return std::move(rizu_image::svg()).path(rizu::SharedString(asset_path(icon)));
}

} // namespace ai_icons
