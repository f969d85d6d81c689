#pragma once

// The Radix Icons compiled into the program: 333 SVG files under
// "radix-icons/" (15 x 15, filled in currentColor) and one `RadixIcon`
// variant per file. The enumeration, its names and paths are generated from
// the name list.

#include <radix-icons/radix_icon_enum.hpp>
