#pragma once

// The brisel typography link: alpha 11 of its colour role, underlined in
// the role's alpha 5 composited over Muted alpha 6. The accent is not read.

#include "kit-common/link.hpp"

namespace brisel_ui {

rizu::Div link(const theme::Theme& theme, const kit_common::LinkOptions& options);

} // namespace brisel_ui
