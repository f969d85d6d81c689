#pragma once

// The brisel look of floating surfaces and of the sections laid out in them:
// toast, tooltip box, drawer box, the sections of drawers and dialogs, and
// the form label. Computed from the active colour theme at every render.

#include <cstdint>

#include "brisel-ui/colors.hpp"

namespace brisel_ui {

// 20 rem wide, 0.5/1 rem padding, a 1-pixel neutral solid 6 border, radius
// step 3, Muted solid 2, two soft drop shadows.
rizu::StyleRefinement toast_style(rizu::StyleRefinement style, const Theme& theme);
// Muted solid 1 text on Muted solid 12, 0.25 rem corners; laid over the
// unstyled tooltip's base.
rizu::StyleRefinement tooltip_box_look(rizu::StyleRefinement style, const Theme& theme);
// Muted solid 2 and the floating shadow (the size is the drawer's).
rizu::StyleRefinement drawer_box_look(rizu::StyleRefinement style, const Theme& theme);
// A dialog's box: the shared padding and corners of its size, Muted solid 2
// with Muted solid 12 text, a 1-pixel neutral solid 6 border and the
// floating shadow.
rizu::StyleRefinement dialog_box_look(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size);

// drawer sections, by drawer size 0 to 4
rizu::StyleRefinement drawer_top_section_style(rizu::StyleRefinement style, std::uint8_t size, const Theme& theme);
rizu::StyleRefinement drawer_form_entry_style(rizu::StyleRefinement style, std::uint8_t size, const Theme& theme);
rizu::StyleRefinement drawer_actions_section_style(rizu::StyleRefinement style, std::uint8_t size,
                                                   const Theme& theme);
rizu::StyleRefinement drawer_content_section_style(rizu::StyleRefinement style, std::uint8_t size,
                                                   const Theme& theme);

// dialog sections
rizu::StyleRefinement dialog_top_section(rizu::StyleRefinement style, const Theme& theme);
rizu::StyleRefinement dialog_section(rizu::StyleRefinement style, const Theme& theme);
rizu::StyleRefinement dialog_actions_section(rizu::StyleRefinement style, const Theme& theme);

rizu::StyleRefinement form_label_style(rizu::StyleRefinement style, const Theme& theme);

} // namespace brisel_ui
