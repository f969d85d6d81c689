#pragma once

// Reads the CSS declarations of the browser fixtures into an engine style.

#include <string_view>

#include <xlayout/style.hpp>

namespace xlayout::testing {

// Parses "prop:value;prop:value" for the properties the fixtures use; any
// other property fails the calling test.
Style parse_css(std::string_view declarations, float scrollbar_width);

} // namespace xlayout::testing
