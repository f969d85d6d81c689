// The real program under Xvfb: its first window, its folders, its
// configuration across restarts, crashes and updates.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <map>
#include <algorithm>
#include <set>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "program_fixture.hpp"
#include "rizu-linux/credentials.hpp"
#include "rizu-test/private_display.hpp"
#include "rizu/color.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "xdb/pool.hpp"

// Last: Xlib's macros clash with the framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vovud_ai_chat {
namespace {

using namespace program_test;

TEST_F(AppWindow, FirstStartOpensOneCentredWindowAndClosingItQuits)
{
    // A PublicAI key in the session's keyring, under the provider's address.
    const std::string key = "sk-test-" + std::to_string(getpid());
    ASSERT_TRUE(rizu_linux::write_credentials(m_server.base() + "/public-ai-co#Vovud-ai-chat", "Bearer",
                                              std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())));

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();

    // 900 by 576, centred on the 1280 by 1024 screen, never below 800 by 200.
    const auto g = geometry(ids[0]);
    EXPECT_EQ(g.width, 900);
    EXPECT_EQ(g.height, 576);
    EXPECT_EQ(g.x, (1280 - 900) / 2);
    EXPECT_EQ(g.y, (1024 - 576) / 2);
    const auto hints = command_output({"xprop", "-id", ids[0], "WM_NORMAL_HINTS"}).value_or("");
    EXPECT_NE(hints.find("minimum size: 800 by 200"), std::string::npos) << hints;
    // The application's class and its icon, drawn from the embedded SVG.
    const auto props = command_output({"xprop", "-id", ids[0], "WM_CLASS", "_NET_WM_ICON"}).value_or("");
    EXPECT_NE(props.find("\"vovud-ai-chat\""), std::string::npos) << props;
    EXPECT_NE(props.find("Icon (128 x 128)"), std::string::npos) << props.substr(0, 200);

    // The folders exist and the database was made.
    EXPECT_TRUE(fs::is_directory(m_root / "config" / "Vovud-ai-chat"));
    const fs::path db = m_root / "data" / "Vovud-AI-Chat" / "db" / "main.sqlite";
    for (int i = 0; i < 100 && !fs::exists(db); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fs::exists(db));

    // The model lists are asked for about a second after the window opens,
    // here from the loopback server.
    EXPECT_TRUE(m_server.wait_for("/open-router/api/v1/models", 20s)) << program->output();
    // The key was read from the keyring and sent with PublicAI's request.
    EXPECT_TRUE(m_server.wait_for("/public-ai-co/v1/models", 20s)) << program->output();
    EXPECT_EQ(m_server.authorization("/public-ai-co/v1/models"), "Bearer " + key);
    EXPECT_EQ(program->output().find(key), std::string::npos);

    // The theme's background (light: the test display has no dark desktop)
    // fills the window.
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, theme_background(false)), theme_background(false));
    screenshot("first_start.png");

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// A dark desktop while the choice is System: the window and the code themes
// turn dark; the choice itself is not written.
TEST_F(AppWindow, ADarkDesktopTurnsTheWindowDark)
{
    auto program = start({"GTK_THEME=Adwaita:dark"});
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && config_text().find("syntax_dark_theme_name\":\"") == std::string::npos)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, theme_background(true)), theme_background(true));
    EXPECT_NE(theme_background(true), theme_background(false));
    EXPECT_NE(config_text().find(R"("app_theme_mode":null)"), std::string::npos) << config_text();
    screenshot("dark_desktop.png");
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

TEST_F(AppWindow, ARestartRestoresTheResizedAndMovedWindow)
{
    {
        auto program = start();
        const auto ids = find_windows();
        ASSERT_EQ(ids.size(), 1u) << program->output();
        ASSERT_EQ(run_command({"xdotool", "windowsize", ids[0], "1000", "700"}), 0);
        ASSERT_EQ(run_command({"xdotool", "windowmove", ids[0], "50", "60"}), 0);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline &&
               (config_text().find(R"("width":1000.0,"height":700.0)") == std::string::npos ||
                config_text().find(R"("x":50.0,"y":60.0)") == std::string::npos))
            std::this_thread::sleep_for(100ms);
        EXPECT_NE(config_text().find(R"("type":"windowed","origin":{"x":50.0,"y":60.0},"size":{"width":1000.0,"height":700.0})"),
                  std::string::npos)
            << config_text();
        send_close(ids[0]);
        ASSERT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    }
    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const auto g = geometry(ids[0]);
    EXPECT_EQ(g.width, 1000);
    EXPECT_EQ(g.height, 700);
    EXPECT_EQ(g.x, 50);
    EXPECT_EQ(g.y, 60);
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// The first start keeps the rasters of the window icon and the interface's
// icons in the cache folder; the next one shows the same window and icon
// without opening the SVG module.
TEST_F(AppWindow, ASecondStartShowsTheSameIconsWithoutTheSvgModule)
{
    struct Start {
        std::string window, icon, maps;
    };
    auto run = [&] {
        Start seen;
        auto program = start();
        const auto ids = find_windows();
        EXPECT_EQ(ids.size(), 1u) << program->output();
        if (ids.size() != 1)
            return seen;
        const auto g = geometry(ids[0]);
        settled_pixel(g.x + g.width - 5, g.y + g.height - 5, theme_background(false));
        // Once the model lists are in, nothing more changes the window.
        EXPECT_TRUE(m_server.wait_for("/open-router/api/v1/models", 20s)) << program->output();
        settle_screen(10s);
        seen.window = stable([&] { return picture(g.x, g.y, g.width, g.height); });
        seen.icon = command_output({"xprop", "-id", ids[0], "_NET_WM_ICON"}).value_or("");
        std::ifstream maps("/proc/" + std::to_string(program->pid()) + "/maps");
        seen.maps.assign(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
        send_close(ids[0]);
        EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
        return seen;
    };
    const Start first = run();
    ASSERT_FALSE(first.maps.empty());
    EXPECT_NE(first.maps.find("rizu-image-svg"), std::string::npos) << "the first start renders its icons";
    const fs::path icons = m_root / "cache" / "Vovud-AI-Chat" / "icons";
    ASSERT_TRUE(fs::is_directory(icons));
    EXPECT_GT(std::distance(fs::directory_iterator(icons), fs::directory_iterator()), 2);

    const Start second = run();
    ASSERT_FALSE(second.maps.empty());
    EXPECT_EQ(second.maps.find("rizu-image-svg"), std::string::npos);
    EXPECT_EQ(second.maps.find("librsvg"), std::string::npos);
    EXPECT_NE(first.icon.find("Icon (128 x 128)"), std::string::npos) << first.icon.substr(0, 200);
    EXPECT_TRUE(first.icon == second.icon) << "the window icon";
    EXPECT_TRUE(first.window == second.window) << "the window's picture";
    if (first.window != second.window)
        screenshot("second_start_with_kept_icons.png");
}

// Temporary conversations are deleted when the window opens (left from an
// earlier run) and again when the program quits, so none outlives a quit.
TEST_F(AppWindow, TemporaryConversationsDoNotOutliveAQuit)
{
    const fs::path data = m_root / "data" / "Vovud-AI-Chat";
    const fs::path db = data / "db" / "main.sqlite";
    auto add_temporary = [&] {
        auto pool = xdb::open_main_db(data);
        if (!pool)
            return std::optional<std::int64_t>{};
        auto connection = pool->acquire();
        if (!connection)
            return std::optional<std::int64_t>{};
        auto id = xdb::conversation::create_conversation(**connection, std::nullopt, true, false);
        return id ? std::optional<std::int64_t>(*id) : std::nullopt;
    };
    auto temporaries = [&] {
        auto pool = xdb::open_main_db(data);
        if (!pool)
            return std::size_t{999};
        auto ids = xdb::conversation::read_temporary_conversations(*pool);
        return ids ? ids->size() : std::size_t{999};
    };

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    // Made while the program runs, once its database is set up and the
    // window's start-up loads (and clean-up) are drawn.
    ASSERT_TRUE(eventually([&] { return fs::exists(db) && temporaries() == 0; }, exit_limit)) << program->output();
    settle_screen(10s);
    ASSERT_TRUE(add_temporary()) << program->output();
    ASSERT_EQ(temporaries(), 1u);
    send_close(ids[0]);
    ASSERT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    EXPECT_EQ(temporaries(), 0u);
}

TEST_F(AppWindow, ABrokenDatabaseLeavesTheWindowOpenAndQuitStillEnds)
{
    // A file where the database folder belongs.
    fs::create_directories(m_root / "data" / "Vovud-AI-Chat");
    std::ofstream(m_root / "data" / "Vovud-AI-Chat" / "db") << "not a folder";

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    EXPECT_TRUE(program->wait_for_output("ERROR", exit_limit)) << program->output();
    settle_screen();
    screenshot("broken_database.png");
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// Reports of the whole program arrive at a loopback intake.
class ReportIntake {
public:
    ReportIntake()
    {
        m_server.Post(R"(/api/(\d+)/envelope/)", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_bodies.push_back(req.body);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(5ms);
    }
    ~ReportIntake()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string dsn() const { return "http://public@127.0.0.1:" + std::to_string(m_port) + "/7"; }
    std::vector<std::string> bodies()
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_bodies;
};

TEST_F(AppWindow, ACrashIsReportedWithTheReleaseTheBreadcrumbAndTheFingerprint)
{
    ReportIntake intake;
    auto program = start({"SENTRY_DSN=" + intake.dsn(), "SENTRY_RELEASE=9.9.9"});
    ASSERT_EQ(find_windows().size(), 1u) << program->output();
    EXPECT_TRUE(program->wait_for_output("crash reporter is initialized", 5s)) << program->output();
    ASSERT_EQ(::kill(program->pid(), SIGSEGV), 0);
    EXPECT_EQ(program->wait_exit(exit_limit), -1) << program->output();

    ASSERT_EQ(intake.bodies().size(), 1u);
    const auto body = intake.bodies()[0];
    const auto event = nlohmann::json::parse(body.substr(body.find('\n', body.find('\n') + 1) + 1));
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "0.12.4");
    EXPECT_EQ(event["environment"], "production");
    EXPECT_EQ(event["exception"]["values"][0]["type"], "SIGSEGV");
    const std::string fingerprint = event["tags"]["machine_fingerprint"];
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos) << fingerprint;
    ASSERT_EQ(event["breadcrumbs"]["values"].size(), 1u);
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["category"], "lifecycle");
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "App initialized");
}

TEST_F(AppWindow, WithoutAValidReportAddressNothingIsSent)
{
    ReportIntake intake;
    auto program = start({"SENTRY_DSN=" + intake.dsn().substr(intake.dsn().find('@') + 1)});
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    EXPECT_TRUE(program->wait_for_output("crash reporter is initialized", 5s)) << program->output();
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    EXPECT_TRUE(intake.bodies().empty());
}

// A release server over TLS on loopback, signed by the test CA, with a newer
// release whose installer records its arguments.
class ReleaseServer {
public:
    ReleaseServer()
        : m_server((std::string(VOVUD_AI_CHAT_TLS_FIXTURES) + "/loopback.pem").c_str(),
                   (std::string(VOVUD_AI_CHAT_TLS_FIXTURES) + "/loopback.key").c_str())
    {
        m_server.Get("/release", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"appVersion":"0.12.5","url":")" + base() + R"(/installer"})", "application/json");
        });
        m_server.Get("/installer", [](const httplib::Request&, httplib::Response& res) {
            // Written aside and renamed, so the test that waits for the file
            // never reads it half written.
            res.set_content("#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/../installer-args\"\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\" && mv \"$out.part\" \"$out\"\n",
                            "application/octet-stream");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(5ms);
    }
    ~ReleaseServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(AppWindow, AnInstalledUpdateIsOfferedAndItsClickRestartsTheProgram)
{
    // The update folder goes beside the executable: a link of it of our own.
    fs::create_directories(m_root / "app");
    const auto program_path = m_root / "app" / "vovud-ai-chat";
    std::error_code linked;
    fs::create_hard_link(VOVUD_AI_CHAT_EXE, program_path, linked);
    if (linked)
        fs::copy_file(VOVUD_AI_CHAT_EXE, program_path);

    ReleaseServer releases;
    auto program = start({"VOVUD_TEST_RELEASE_BASE=" + releases.base(),
                          "VOVUD_TEST_CA_FILE=" + std::string(VOVUD_AI_CHAT_TLS_FIXTURES) + "/test-ca.pem"},
                         program_path.string());
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();

    const auto args_file = m_root / "app" / "installer-args";
    for (int i = 0; i < 200 && !fs::exists(args_file); ++i)
        std::this_thread::sleep_for(100ms);
    std::ifstream args(args_file);
    const std::string recorded{std::istreambuf_iterator<char>(args), std::istreambuf_iterator<char>()};
    EXPECT_EQ(recorded, "/verysilent\n/update=true\n!desktopicon\n!quicklaunchicon\n") << program->output();
    EXPECT_TRUE(fs::exists(m_root / "app" / "update" / "Vovud AI Chat Setup"));

    // The toast sits in the top-right corner below the 48 px title bar, 8 px in, 20 rem wide.
    const auto g = geometry(ids[0]);
    const int toast_x = g.x + g.width - 8 - 160;
    const int toast_y = g.y + 48 + 8 + 20;
    // The installer has run: the toast follows in the same attempt.
    settle_screen();
    screenshot("update_toast.png");

    // A click quits this process and starts the program again.
    run_command({"xdotool", "mousemove", std::to_string(toast_x), std::to_string(toast_y), "click", "1"});
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    const auto again = find_windows();
    ASSERT_EQ(again.size(), 1u);
    // The X server may hand the new window the old one's id: the process tells them apart.
    const pid_t pid = std::atoi(command_output({"xdotool", "getwindowpid", again[0]}).value_or("0").c_str());
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, program->pid());
    send_close(again[0]);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = ::kill(pid, 0) != 0;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(ended);
    // Not our child: nothing else would stop it.
    if (!ended)
        ::kill(pid, SIGKILL);
}

TEST_F(AppWindow, WithoutADisplayItFailsToLaunch)
{
    // Named or left to SDL: no driver that draws off screen is taken silently.
    for (const char* driver : {"SDL_VIDEODRIVER=x11", "SDL_VIDEODRIVER"}) {
        auto program = start({"DISPLAY", driver});
        EXPECT_GT(program->wait_exit(exit_limit).value_or(0), 0) << driver << "\n" << program->output();
        EXPECT_NE(program->output().find("Failed to launch: "), std::string::npos) << driver << "\n"
                                                                                  << program->output();
    }
}

// A display that refuses clients for a moment when the program starts (an X
// server slow to answer under load) is waited for, not given up on. The
// server's only socket is moved aside until the first attempt failed.
TEST_F(AppWindow, ADisplayThatAnswersAMomentLateIsWaitedFor)
{
    int number = 400 + getpid() % 500;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const fs::path aside = socket.string() + "-aside";
    // Spawned by path, not looked up.
    const std::string xvfb = command_output({"sh", "-c", "command -v Xvfb"}).value_or("");
    ASSERT_FALSE(xvfb.empty());
    rizu_test::ChildProcess server(
        {xvfb.substr(0, xvfb.find('\n')), display, "-nolisten", "tcp", "-nolisten", "local", "-screen", "0", "1280x1024x24"}, {});
    ASSERT_TRUE(eventually([&] { return fs::exists(socket); }, exit_limit));
    fs::rename(socket, aside);

    auto program = start({"DISPLAY=" + display});
    const bool refused = program->wait_for_output("opening the display, attempt 1", exit_limit);
    fs::rename(aside, socket);
    ASSERT_TRUE(refused) << program->output();
    EXPECT_TRUE(eventually(
        [&] {
            const auto found = command_output({"env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--name",
                                               "^Vovud AI Chat$"});
            return found && !found->empty();
        },
        window_limit))
        << program->output();
    EXPECT_EQ(program->output().find("Failed to launch"), std::string::npos) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
