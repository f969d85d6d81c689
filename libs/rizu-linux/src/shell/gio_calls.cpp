/*
 * Fills the GIO table once, on the first call from whichever thread; a missing library or a single
 * missing function fails it whole, and that failure is kept.
 */
#include "shell/gio_calls.hpp"

#include <xstd/shared_library.hpp>

namespace rizu_linux {

const xstd::Result<GioCalls>& gio_calls()
{
    static const xstd::Result<GioCalls> calls = []() -> xstd::Result<GioCalls> {
        auto library = XSTD_TRY(xstd::SharedLibrary::open({"libgio-2.0.so.0", "libgio-2.0.so"}));
        GioCalls c;
#define RIZU_LINUX_GIO_LOAD(name) c.name = XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, name));
        RIZU_LINUX_GIO_CALLS(RIZU_LINUX_GIO_LOAD)
#undef RIZU_LINUX_GIO_LOAD
        return c;
    }();
    return calls;
}

} // namespace rizu_linux
