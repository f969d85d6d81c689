#pragma once

// The Tabler outline icons up to release 3.20 compiled into the program:
// 4,886 SVG files under "tabler-icons/" (24 x 24, stroked in currentColor),
// the 4,882 outline icons whose names begin with a letter and four filled
// ones ("bookmark-filled", "ghost-filled", "player-stop-filled",
// "star-filled"). One `TablerIcon` variant per file, in path order, except
// that each filled icon comes right after its plain one.

#include <tabler-icons/tabler_icon_enum.hpp>
