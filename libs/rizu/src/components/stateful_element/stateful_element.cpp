/*
 * Holds the panic raised when a required default value is absent.
 */
#include <rizu/components/stateful_element/stateful_element.hpp>

namespace rizu {

void stateful_base_taken() { xstd::panic("default option value must be present"); }

} // namespace rizu
