#pragma once

// GIO and GLib, opened at run time on first use: the session bus (desktop
// appearance, the file manager, the keyring) is reached late or not at all,
// and the libraries are large. Call `gio()` only after `gio_calls()` succeeded.

#include <gio/gio.h>

#include <xstd/error.hpp>

namespace rizu_linux {

#define RIZU_LINUX_GIO_CALLS(X)                                                                                    \
    X(g_error_free) X(g_free) X(g_filename_to_uri) X(g_object_unref) X(g_list_free_full) X(g_hash_table_lookup)   \
    X(g_hash_table_unref) X(g_bus_get_sync) X(g_dbus_connection_call_sync) X(g_dbus_connection_signal_subscribe) \
    X(g_variant_new) X(g_variant_get) X(g_variant_ref) X(g_variant_unref) X(g_variant_is_of_type)                \
    X(g_variant_get_variant) X(g_variant_get_uint32) X(g_variant_iter_loop) X(g_variant_iter_free)                \
    X(g_variant_type_checked_) X(g_main_context_new) X(g_main_context_push_thread_default) X(g_main_loop_new)     \
    X(g_main_loop_run)

struct GioCalls {
#define RIZU_LINUX_GIO_FIELD(name) decltype(&::name) name = nullptr;
    RIZU_LINUX_GIO_CALLS(RIZU_LINUX_GIO_FIELD)
#undef RIZU_LINUX_GIO_FIELD
};

const xstd::Result<GioCalls>& gio_calls();

inline const GioCalls& gio()
{
    return *gio_calls();
}

} // namespace rizu_linux
