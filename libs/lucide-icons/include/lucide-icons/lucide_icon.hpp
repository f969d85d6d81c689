#pragma once

// The Lucide line icons compiled into the program: 1,555 SVG files under
// "lucide-icons/" (24 x 24, stroked in currentColor) and one `LucideIcon`
// variant per file, except four "square-arrow-*" files kept without one.
// The enumeration, its names and paths are generated from the name list.

#include <lucide-icons/lucide_icon_enum.hpp>
