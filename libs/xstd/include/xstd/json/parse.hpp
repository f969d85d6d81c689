#pragma once

#include <string_view>

#include "xstd/error.hpp"
#include "xstd/json/value.hpp"

namespace xstd::json {

// Nesting deeper than this is refused, so hostile input cannot exhaust the stack.
inline constexpr int max_depth = 128;

// Parses text holding exactly one JSON value, with white space around it
// allowed and anything else after it refused. Strings must be valid UTF-8.
Result<Value> parse(std::string_view text);

} // namespace xstd::json
