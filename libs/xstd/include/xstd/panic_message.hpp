#pragma once

namespace xstd {

// The message of the first panic of the process, cut to 1023 bytes, or null
// before any: for crash reports written from a signal handler, which may read
// it but not allocate.
const char* panic_message();

} // namespace xstd
