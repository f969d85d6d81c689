#pragma once

// The syntax asset set: the own query files and code-theme packs, and the
// embedded fonts under "fonts/". Read-only data compiled into the program.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.hpp"

namespace syntax {

// The bytes of the file at `path` (a backslash reads as a slash); an error
// "could not find asset at path \"...\"" when there is none.
xstd::Result<std::span<const std::uint8_t>> load_syntax_asset(std::string_view path);
// The own files in path order, then the fonts with "fonts/" in front, keeping
// those that begin with `prefix`.
std::vector<std::string> list_syntax_assets(std::string_view prefix);

} // namespace syntax
