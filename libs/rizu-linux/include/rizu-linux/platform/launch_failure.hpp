#pragma once

// The box that tells the user the program could not start: shown before any
// window or event loop exists, so it is SDL's own modal message box. Blocks
// until the user closes it; any thread.

#include <xstd/error.hpp>

namespace rizu_linux {

// Logs the error and shows it in a box captioned "Failed to launch"; without a
// display the log line is all there is.
void show_launch_failure(const xstd::Error& error);

} // namespace rizu_linux
