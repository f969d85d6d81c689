#pragma once

// The svg element showing an AI icon. It sets nothing but the path: the
// caller sizes and colours it.

#include <ai-icons/ai_icon.hpp>
#include <rizu-image/svg.hpp>

namespace ai_icons {

rizu_image::Svg ai_icon(AiIcon icon);

} // namespace ai_icons
