#pragma once

// The radix typography link: alpha 11 of its scale, underlined in gray
// alpha 6 over the scale's alpha 5.

#include "kit-common/link.hpp"

namespace radix_themes {

rizu::Div link(const theme::Theme& theme, const kit_common::LinkOptions& options);

} // namespace radix_themes
