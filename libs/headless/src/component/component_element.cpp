/*
 * Panics with a fixed message when an option value that must be present is missing.
 */
#include "headless/component_element.hpp"

namespace headless {

void defaultable_option_missing() { xstd::panic("Defaultable option value must be present"); }

void default_option_missing() { xstd::panic("default option value must be present"); }

} // namespace headless
