// The desktop's appearance follows the portal's change signal on the test's
// own session bus, where the test stands in for the portal.

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "rizu-linux/shell/shell.hpp"

namespace rizu_linux {
namespace appearance_test {
namespace {

using namespace std::chrono_literals;

// Owns the portal's name on a connection of its own and emits its signal.
class FakePortal {
public:
    FakePortal()
    {
        m_bus = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!m_bus)
            return;
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            m_owner = result == 1;
            g_variant_unref(reply);
        }
    }
    ~FakePortal()
    {
        if (m_bus) {
            g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
            g_object_unref(m_bus);
        }
    }
    bool owns_name() const { return m_owner; }

    void set_scheme(guint32 scheme)
    {
        g_dbus_connection_emit_signal(m_bus, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                    g_variant_new_uint32(scheme)),
                                      nullptr);
        g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    }

private:
    GDBusConnection* m_bus = nullptr;
    bool m_owner = false;
};

template <typename Pred>
bool eventually(Pred pred)
{
    for (int i = 0; i < 200 && !pred(); ++i)
        std::this_thread::sleep_for(20ms);
    return pred();
}

// Whether the appearance is the GTK theme's, as with no portal.
bool follows_gtk_theme()
{
    const char* saved = std::getenv("GTK_THEME");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("GTK_THEME", "Adwaita:dark", 1);
    const bool dark = shell::system_appearance() == rizu::WindowAppearance::Dark;
    setenv("GTK_THEME", "Adwaita", 1);
    const bool light = shell::system_appearance() == rizu::WindowAppearance::Light;
    if (previous)
        setenv("GTK_THEME", previous->c_str(), 1);
    else
        unsetenv("GTK_THEME");
    return dark && light;
}

// Before the stand-in portal goes, the scheme is handed back to no
// preference and this process has heard it: the appearance is read once
// per process, and later tests read it as with no portal.
struct SchemeHandedBack {
    FakePortal& portal;
    ~SchemeHandedBack()
    {
        EXPECT_TRUE(eventually([this] {
            portal.set_scheme(0);
            return follows_gtk_theme();
        })) << "the stand-in portal's scheme stayed";
    }
};

TEST(Appearance, FollowsThePortalsSignalAndTellsWhoListens)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a session bus (run under scripts/with-services)";
    std::atomic<int> changes{0};
    shell::on_system_appearance_changed([&] { ++changes; });
    FakePortal portal;
    ASSERT_TRUE(portal.owns_name());
    SchemeHandedBack handed_back{portal};
    // Let the watcher's subscription see the new owner.
    std::this_thread::sleep_for(200ms);

    portal.set_scheme(1);
    EXPECT_TRUE(eventually([] { return shell::system_appearance() == rizu::WindowAppearance::Dark; }));
    EXPECT_TRUE(eventually([&] { return changes.load() >= 1; }));

    const int before = changes.load();
    portal.set_scheme(2);
    EXPECT_TRUE(eventually([] { return shell::system_appearance() == rizu::WindowAppearance::Light; }));
    EXPECT_TRUE(eventually([&] { return changes.load() > before; }));

    // No preference hands the choice back to GTK_THEME.
    portal.set_scheme(0);
    EXPECT_TRUE(eventually([&] { return changes.load() > before + 1; }));
    shell::on_system_appearance_changed(nullptr);
}

TEST(Appearance, ClearingTheListenerWaitsForItsCallInProgress)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a session bus (run under scripts/with-services)";
    std::atomic<bool> entered{false}, release{false}, finished{false};
    shell::on_system_appearance_changed([&] {
        entered = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        finished = true;
    });
    FakePortal portal;
    ASSERT_TRUE(portal.owns_name());
    SchemeHandedBack handed_back{portal};
    const int scheme = shell::system_appearance() == rizu::WindowAppearance::Dark ? 2 : 1;
    ASSERT_TRUE(eventually([&] {
        portal.set_scheme(scheme);
        return entered.load();
    }));

    std::atomic<bool> finished_when_cleared{false};
    std::thread clearer([&] {
        shell::on_system_appearance_changed(nullptr);
        finished_when_cleared = finished.load();
    });
    // Time for a clear that does not wait to return before the call ends.
    std::this_thread::sleep_for(100ms);
    release = true;
    clearer.join();
    EXPECT_TRUE(finished_when_cleared.load()) << "the listener was cleared while it still ran";
}

} // namespace
} // namespace appearance_test
} // namespace rizu_linux
