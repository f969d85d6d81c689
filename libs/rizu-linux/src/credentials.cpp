/*
 * Keeps one credential per URL in the desktop's Secret Service, using libsecret functions looked
 * up at run time. The free functions do the blocking work: each loads the function table first,
 * turns the URL into a target attribute, and reports GLib errors as results. The
 * SecretServiceCredentials methods run those same functions through small coroutines handed to
 * m_background. A separate probe asks the session bus whether the service is there without
 * touching the keyring.
 */
#include "rizu-linux/credentials.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>
#include <xstd/shared_library.hpp>

#include "shell/gio_calls.hpp"

namespace rizu_linux {

namespace {

// libsecret is opened on the first keyring call: most runs reach the keyring
// late or never, and the library is large.
#define RIZU_LINUX_SECRET_CALLS(X)                                                                               \
    X(secret_password_search_sync) X(secret_retrievable_get_attributes) X(secret_retrievable_retrieve_secret_sync) \
    X(secret_value_get) X(secret_value_new) X(secret_value_unref) X(secret_password_store_binary_sync)           \
    X(secret_password_clear_sync)

// One pointer for each name in RIZU_LINUX_SECRET_CALLS, typed after the header's declaration. The
// same list drives the loading below, so a function added there gets both its field and its
// lookup.
struct SecretCalls {
#define RIZU_LINUX_SECRET_FIELD(name) decltype(&::name) name = nullptr;
    RIZU_LINUX_SECRET_CALLS(RIZU_LINUX_SECRET_FIELD)
#undef RIZU_LINUX_SECRET_FIELD
};

// Loads once, on the first call, and concurrent first callers wait for it. A failure is kept as
// well: if the library or one function is missing, each later call returns the same error without
// trying again.
const xstd::Result<SecretCalls>& secret_calls()
{
    static const xstd::Result<SecretCalls> calls = []() -> xstd::Result<SecretCalls> {
        // The GLib calls must be loaded too, since errors, lists and attribute tables from
        // libsecret are released through gio().
        XSTD_TRY(gio_calls());
        auto library = XSTD_TRY(xstd::SharedLibrary::open({"libsecret-1.so.0", "libsecret-1.so"}));
        SecretCalls c;
#define RIZU_LINUX_SECRET_LOAD(name) c.name = XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, name));
        RIZU_LINUX_SECRET_CALLS(RIZU_LINUX_SECRET_LOAD)
#undef RIZU_LINUX_SECRET_LOAD
        return c;
    }();
    return calls;
}

// The loaded calls; only reached after secret_calls() succeeded.
const SecretCalls& s()
{
    return *secret_calls();
}

// With SECRET_SCHEMA_NONE the schema's name takes part in matching, so changing it or an attribute
// name would hide the items already stored. The null entry ends the attribute list.
const SecretSchema* credential_schema()
{
    static const SecretSchema schema = {
        "ai.vovud.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// The URL is used exactly as given: "abc" becomes "revazi:url=abc", and "abc/" is a different
// credential. The prefix is part of what is stored, so changing it would lose sight of existing
// items.
std::string target_name(std::string_view url)
{
    return fmt::format("revazi:url={}", url);
}

struct GErrorFree {
    void operator()(GError* e) const { gio().g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Accepts null, for calls that fail without setting an error.
std::string message_of(const GError* error)
{
    return error && error->message ? error->message : "unknown Secret Service error";
}

// Frees the list and drops its reference on each item, so an item taken from the list is valid
// only while the list lives.
struct ListFree {
    void operator()(GList* list) const { gio().g_list_free_full(list, gio().g_object_unref); }
};

struct ValueUnref {
    void operator()(SecretValue* v) const { s().secret_value_unref(v); }
};

struct HashTableUnref {
    void operator()(GHashTable* t) const { gio().g_hash_table_unref(t); }
};

// The user names of every item stored under `target`.
xstd::Result<std::vector<std::string>> user_names_of(const std::string& target)
{
    GError* raw_error = nullptr;
    // Without SECRET_SEARCH_ALL only one match would come back. Neither unlocking nor loading of
    // secrets is requested, as only the attributes are needed.
    std::unique_ptr<GList, ListFree> items(s().secret_password_search_sync(
        credential_schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL), nullptr, &raw_error, "target",
        target.c_str(), nullptr));
    ErrorPtr error(raw_error);
    if (error)
        return xstd::err(message_of(error.get()));
    std::vector<std::string> names;
    for (GList* at = items.get(); at; at = at->next) {
        std::unique_ptr<GHashTable, HashTableUnref> attributes(
            s().secret_retrievable_get_attributes(static_cast<SecretRetrievable*>(at->data)));
        const char* user = attributes ? static_cast<const char*>(gio().g_hash_table_lookup(attributes.get(), "user")) : nullptr;
        // An item without the attribute is listed under an empty name.
        names.emplace_back(user ? user : "");
    }
    return names;
}

} // namespace

// Blocks, possibly while the user answers an unlock prompt. Nothing stored for the URL is a
// success with an empty optional; an error means the lookup itself failed.
xstd::Result<std::optional<Credential>> read_credentials(std::string_view url)
{
    if (const auto& calls = secret_calls(); !calls)
        return xstd::err(xstd::Error(calls.error()).context("Failed to read credentials from the Secret Service"));
    const std::string target = target_name(url);
    GError* raw_error = nullptr;
    // The user name is not known yet, so the search goes by target alone and, without
    // SECRET_SEARCH_ALL, returns at most one item. This is why write_credentials() removes items
    // under other names.
    std::unique_ptr<GList, ListFree> items(s().secret_password_search_sync(
        credential_schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &raw_error, "target", target.c_str(), nullptr));
    ErrorPtr error(raw_error);
    if (error)
        return xstd::errf("Failed to read credentials from the Secret Service: {}", message_of(error.get()));
    if (!items)
        return std::optional<Credential>();

    // Borrowed from items, which must outlive every use below.
    auto* item = static_cast<SecretRetrievable*>(items->data);
    // GLib expects the error pointer to be null on entry, so it is cleared before each reuse.
    raw_error = nullptr;
    std::unique_ptr<SecretValue, ValueUnref> value(
        s().secret_retrievable_retrieve_secret_sync(item, nullptr, &raw_error));
    error.reset(raw_error);
    // The value can be missing without an error, in which case message_of() supplies a general
    // text.
    if (error || !value)
        return xstd::errf("Failed to read credentials from the Secret Service: {}", message_of(error.get()));

    Credential credential;
    gsize size = 0;
    const gchar* bytes = s().secret_value_get(value.get(), &size);
    // The secret is binary and may contain zero bytes, so its end comes from size and not from a
    // terminator.
    credential.secret.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                             reinterpret_cast<const std::uint8_t*>(bytes) + size);
    std::unique_ptr<GHashTable, HashTableUnref> attributes(s().secret_retrievable_get_attributes(item));
    if (attributes) {
        // The name belongs to the attribute table and is copied before the table is released.
        // Without the attribute, user_name keeps its default.
        if (auto* user = static_cast<const char*>(gio().g_hash_table_lookup(attributes.get(), "user")))
            credential.user_name = user;
    }
    return std::optional<Credential>(std::move(credential));
}

// Stores the new item first and then removes those of the same target under other user names,
// which leaves one credential per URL. An error from the second half therefore means that the new
// secret is already stored but an old item may remain.
xstd::Result<void> write_credentials(std::string_view url, std::string_view user_name,
                                     std::span<const std::uint8_t> secret)
{
    if (const auto& calls = secret_calls(); !calls)
        return xstd::err(xstd::Error(calls.error()).context("Failed to write credentials to the Secret Service"));
    const std::string target = target_name(url);
    const std::string user(user_name);
    // Storing first replaces the item of the same target and user in place, so
    // a store the keyring refuses leaves the previous credential readable.
    std::unique_ptr<SecretValue, ValueUnref> value(s().secret_value_new(
        reinterpret_cast<const gchar*>(secret.data()), static_cast<gssize>(secret.size()), "application/octet-stream"));
    GError* raw_error = nullptr;
    // The target string is passed twice: first as the label a keyring program shows, then as the
    // attribute that searches match. The closing null ends the attribute list.
    gboolean stored = s().secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT,
                                                        target.c_str(), value.get(), nullptr, &raw_error, "target",
                                                        target.c_str(), "user", user.c_str(), nullptr);
    ErrorPtr error(raw_error);
    // The call can return false without setting an error, so both are checked.
    if (!stored || error)
        return xstd::errf("Failed to write credentials to the Secret Service: {}",
                          error ? message_of(error.get()) : "the keyring refused the item");

    // Only now drop the items of the same target under another user name,
    // which would otherwise be read in place of the new one.
    auto others = user_names_of(target);
    if (!others)
        return xstd::errf("Failed to write credentials to the Secret Service: {}", others.error().to_string());
    // If the keyring held "old" and "new" was just stored, both names are listed: "new" is skipped
    // and "old" is cleared.
    for (const std::string& other : *others) {
        if (other == user)
            continue;
        raw_error = nullptr;
        s().secret_password_clear_sync(credential_schema(), nullptr, &raw_error, "target", target.c_str(), "user",
                                   other.c_str(), nullptr);
        // Takes ownership of the new error, if any; null leaves it empty for the next round.
        error.reset(raw_error);
        if (error)
            return xstd::errf("Failed to write credentials to the Secret Service: {}", message_of(error.get()));
    }
    return {};
}

// Removes by target alone, whatever the user name.
xstd::Result<void> delete_credentials(std::string_view url)
{
    if (const auto& calls = secret_calls(); !calls)
        return xstd::err(xstd::Error(calls.error()).context("Failed to delete credentials from the Secret Service"));
    const std::string target = target_name(url);
    GError* raw_error = nullptr;
    gboolean removed =
        s().secret_password_clear_sync(credential_schema(), nullptr, &raw_error, "target", target.c_str(), nullptr);
    ErrorPtr error(raw_error);
    if (error)
        return xstd::errf("Failed to delete credentials from the Secret Service: {}", message_of(error.get()));
    // False without an error means that nothing matched. It is reported as an error, so deleting
    // the same URL twice fails the second time.
    if (!removed)
        return xstd::errf("Failed to delete credentials from the Secret Service: no credential for {}", target);
    return {};
}

// True if the service is running or the bus could start it on demand. It says nothing about
// whether the keyring is unlocked, and it asks only the bus itself, so no service is started and
// no prompt appears.
bool secret_service_reachable()
{
    constexpr const char* service = "org.freedesktop.secrets";
    // Without a session bus there is nothing to ask, and none is started.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    if (!gio_calls())
        return false;
    GError* raw_error = nullptr;
    GDBusConnection* bus = gio().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (!bus)
        return false;
    // Each call may take up to 1000 ms, so the two questions together wait about two seconds at
    // most. Error details are dropped: a failed call returns null and counts as a no.
    auto ask = [bus](const char* method, GVariant* args, const GVariantType* reply) {
        return gio().g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, args, reply, G_DBUS_CALL_FLAGS_NONE, 1000,
                                           nullptr, nullptr);
    };
    bool reachable = false;
    if (GVariant* owned = ask("NameHasOwner", gio().g_variant_new("(s)", service), gio().g_variant_type_checked_("(b)"))) {
        // Must be a gboolean: g_variant_get writes a whole int, which would overrun a bool.
        gboolean has_owner = FALSE;
        gio().g_variant_get(owned, "(b)", &has_owner);
        reachable = has_owner;
        gio().g_variant_unref(owned);
    }
    // A service that is not running yet may still be one the bus can start on first use.
    if (!reachable) {
        if (GVariant* names = ask("ListActivatableNames", nullptr, gio().g_variant_type_checked_("(as)"))) {
            GVariantIter* iter = nullptr;
            const gchar* name = nullptr;
            gio().g_variant_get(names, "(as)", &iter);
            // "&s" borrows each string from names, so nothing is freed per round, and names has to
            // stay alive until the loop is done.
            while (gio().g_variant_iter_loop(iter, "&s", &name))
                if (std::string_view(name) == service)
                    reachable = true;
            gio().g_variant_iter_free(iter);
            gio().g_variant_unref(names);
        }
    }
    gio().g_object_unref(bus);
    return reachable;
}

namespace {

// Takes the string by value so that it lives in the coroutine's frame; a view could outlive the
// caller's string by the time a worker runs this. The two coroutines below do the same.
rizu::Task<xstd::Result<std::optional<Credential>>> read_on_worker(std::string url)
{
    co_return read_credentials(url);
}

rizu::Task<xstd::Result<void>> write_on_worker(std::string url, std::string user_name, std::vector<std::uint8_t> secret)
{
    // The views and the span made here point into this frame's own parameters, which last until
    // the call returns.
    co_return write_credentials(url, user_name, secret);
}

rizu::Task<xstd::Result<void>> delete_on_worker(std::string url)
{
    co_return delete_credentials(url);
}

} // namespace

// The blocking call is wrapped in a coroutine and handed over, so waiting for the keyring or an
// unlock prompt is left to m_background.
rizu::Task<xstd::Result<std::optional<Credential>>> SecretServiceCredentials::read_credentials(std::string url)
{
    return m_background.spawn(read_on_worker(std::move(url)));
}

rizu::Task<xstd::Result<void>> SecretServiceCredentials::write_credentials(std::string url, std::string user_name,
                                                                           std::vector<std::uint8_t> secret)
{
    return m_background.spawn(write_on_worker(std::move(url), std::move(user_name), std::move(secret)));
}

rizu::Task<xstd::Result<void>> SecretServiceCredentials::delete_credentials(std::string url)
{
    return m_background.spawn(delete_on_worker(std::move(url)));
}

} // namespace rizu_linux
