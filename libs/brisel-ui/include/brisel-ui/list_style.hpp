#pragma once

// The brisel look of select and menu lists: the box, row container and
// separators, the rows of both kinds with their highlight, and the select
// row's indicator box. Computed from the active colour theme at every
// render; the box corners follow the look's Medium factor whatever the
// theme's radius choice.

#include "brisel-ui/colors.hpp"
#include "kit-common/lists.hpp"

namespace brisel_ui {

using kit_common::ListBoxLook;
using kit_common::ListKind;
using kit_common::ListRowLook;

// Muted solid 2, a 1-pixel border in the variant's base colour, corners of
// radius step 4 + size, the floating shadow.
rizu::StyleRefinement list_content_style(rizu::StyleRefinement style, const Theme& theme, const ListBoxLook& box);
rizu::StyleRefinement list_rows_style(rizu::StyleRefinement style, const Theme& theme, const ListBoxLook& box);
rizu::StyleRefinement list_separator_style(rizu::StyleRefinement style, const Theme& theme, const ListBoxLook& box);

// The text colour of a menu or select row: alpha 12 of its colour variant.
// The colour name is only logged.
rizu::StyleRefinement menu_item_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);

rizu::StyleRefinement select_row_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);
rizu::StyleRefinement select_indicator_style(rizu::StyleRefinement style, const Theme& theme,
                                             const ListRowLook& row);
rizu::StyleRefinement menu_row_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);
// Solid: solid 9 behind solid 2; soft: alpha 4 behind alpha 11.
rizu::StyleRefinement highlighted_row_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);

} // namespace brisel_ui
