/*
 * Builds the runtime, installs it as the application's global, then logs.
 */
#include "xruntime/xruntime.hpp"

#include "xlog/log.hpp"

namespace xruntime {

void init(rizu::App& cx)
{
    cx.set_global(AsyncRuntime());
    XLOG_INFO("xruntime", "async runtime is initialized");
}

} // namespace xruntime
