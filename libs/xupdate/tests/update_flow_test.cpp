/*
 * Runs the update path against live loopback servers, from the release request through the
 * download to the installer script and the resulting status. The fixture serves replies from its
 * fields, points the settings at its TLS server and a temporary folder, and records status
 * notifications in seen. A test sets the replies, starts an attempt through run_attempt or
 * UpdateManager::start, and lets drive pump the dispatcher until the outcome arrives. Request
 * handlers run on server threads and take mutex around the reply fields and hit counters. The last
 * tests cover the helper started on quit, the beta interval and an invalid version.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <rizu-test/test_platform.hpp>

#include "default-http-client/default_http_client.hpp"
#include "xlog/capture.hpp"
#include "xruntime/xruntime.hpp"
#include "xupdate/install.hpp"
#include "xupdate/update_manager.hpp"

using namespace std::chrono_literals;
using xupdate::UpdateStatus;
namespace fs = std::filesystem;

namespace {

const std::string fixtures = XUPDATE_FIXTURES;

// Writes each argument on its own line next to the update folder.
constexpr const char* recording_installer = "#!/bin/sh\n"
                                            "out=\"$(dirname \"$0\")/../installer-args\"\n"
                                            ": > \"$out\"\n"
                                            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                                            "echo installed\n";

std::string read_file(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so the caller's comparison fails and
    // nothing is thrown.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// A server on 127.0.0.1 at a free port, on its own thread.
template <typename S>
struct Serving {
    // Held by reference, so the server has to outlive this object.
    S& server;
    std::thread thread;
    int port = 0;
    explicit Serving(S& s) : server(s)
    {
        // Binding happens here and not on the thread, so the port is known when the constructor
        // returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits for the listening loop to run, because a stop() issued before that can be missed,
        // and the join in the destructor would then not return.
        while (!server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~Serving()
    {
        // stop() makes listen_after_bind return. Joining first would block forever.
        server.stop();
        thread.join();
    }
};

// An application with the runtime and a client that trusts the test CA,
// a loopback TLS release server, and a temporary executable folder.
class UpdateFlow : public ::testing::Test {
public:
    void SetUp() override
    {
        // The process id and the test name keep the folders of parallel runs apart. The remove_all
        // below clears a folder left behind by an earlier process with the same id.
        exe_dir = fs::temp_directory_path() /
                  ("xupdate-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(exe_dir);
        fs::create_directories(exe_dir);

        tls.Get("/release", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // This lock ends before the wait below. Held through it, a test that polls
                // release_hits under the same mutex would hang.
                std::lock_guard lock(mutex);
                release_target = req.target;
                ++release_hits;
                if (!release_redirect.empty()) {
                    // "self" sends the client back to the same target, query included, which gives
                    // an endless loop for the redirect limit to cut.
                    res.set_redirect(release_redirect == "self" ? req.target : release_redirect, 307);
                    return;
                }
            }
            // The hit is already counted, so a test can tell that the request has arrived while
            // its answer is held back. Status and body are read after the wait, so the reply
            // carries the values set by then.
            while (hold_release)
                std::this_thread::sleep_for(5ms);
            std::lock_guard lock(mutex);
            res.status = release_status;
            res.set_content(release_body, "application/json");
        });
        tls.Get("/installer", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++installer_hits;
            res.status = installer_status;
            res.set_content(installer_body, "application/octet-stream");
        });
        tls.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_redirect(redirect_to);
        });
        // Answers like /release but neither counts nor redirects, so a redirected release request
        // can end here.
        tls.Get("/release-moved", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = release_status;
            res.set_content(release_body, "application/json");
        });
        // A release record anyone could serve, over plain http.
        plain.Get("/release", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Both plain routes share this counter, so a zero shows that neither was reached.
            ++plain_hits;
            res.set_content(release_body, "application/json");
        });
        plain.Get("/installer", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++plain_hits;
            res.set_content(installer_body, "application/octet-stream");
        });
        // The servers start once these routes are in place, and before the release address and the
        // settings below, which both need the TLS port.
        tls_serving = std::make_unique<Serving<httplib::SSLServer>>(tls);
        plain_serving = std::make_unique<Serving<httplib::Server>>(plain);
        set_release("0.12.5", tls_url("/installer"));

        xruntime::init(*app);
        default_http_client::ClientSettings client;
        client.ca_file = fixtures + "/test-ca.pem";
        auto http = std::make_shared<default_http_client::DefaultHttpClient>(client);
        app->update([&](rizu::App& a) {
            state = a.new_entity<xupdate::UpdateState>([] {
                return xupdate::UpdateState::create(rizu::SharedString::from_static("5b0c7a4e-2f63-4d1e-9a8b-3c6f1d2e7a90"),
                                                    rizu::SharedString::from_static("Vovud AI Chat"), "0.12.4",
                                                    xapp::ReleaseChannel::Stable);
            });
            xupdate::UpdateSettings settings;
            // The scheme, host and port given here are what installer addresses and redirect
            // targets have to match in the tests below.
            settings.release_base = "https://127.0.0.1:" + std::to_string(tls_serving->port);
            settings.executable_dir = exe_dir;
            // Low enough for a 5000-byte body to exceed it, while the recording installer fits
            // well within.
            settings.max_installer_bytes = 4096;
            xupdate::init(*state, http, a, settings);
            // Each notification appends the status of that moment, so a test can check the whole
            // sequence, or that nothing was announced.
            observing = a.observe(state->entity_id(), [this](rizu::App& a) {
                seen.push_back(state->read(a).status);
                return true;
            });
        });
    }

    void TearDown() override
    {
        // A handler still waiting on this flag would keep its server from shutting down, and the
        // join in ~Serving would hang.
        hold_release = false;
        app.reset();
        fs::remove_all(exe_dir);
    }

    std::string tls_url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(tls_serving->port) + path;
    }
    void set_release(const std::string& version, const std::string& url)
    {
        std::lock_guard lock(mutex);
        // The status is reset too, so a failure arranged for an earlier attempt does not leak into
        // the next one.
        release_status = 200;
        // Both values go into the JSON unescaped, so they must not contain quotes or backslashes.
        release_body = R"({"appVersion":")" + version + R"(","url":")" + url + R"("})";
    }

    // Runs one attempt to its end.
    void run_attempt(xupdate::UpdateCheck check = xupdate::UpdateCheck::Automatic)
    {
        xupdate::TaskCell cell;
        app->update([&](rizu::App& a) {
            auto& m = a.global<xupdate::UpdateManager>();
            // This handle refers to the manager's own cell, which the task receives as well. The
            // attempt counts as over when the cell is empty again, and the drive below waits for
            // that.
            cell = m.task;
            *cell = a.foreground_executor().spawn(xupdate::update_task(
                check, m.http_client, m.update_state, m.task, m.settings, a.to_async()));
        });
        drive([&] { return !cell->has_value(); });
    }

    template <typename Done>
    void drive(Done done)
    {
        // Real time is used here, because server threads and the installer process do not follow
        // the test clock. The limit of 30 seconds turns a hang into a failure.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            platform->test_dispatcher()->run_until_parked();
            std::this_thread::sleep_for(1ms);
        }
        // The condition is asked once more after the loop, so it must tolerate repeated calls. A
        // failure here returns from drive but does not end the calling test.
        ASSERT_TRUE(done());
    }

    const UpdateStatus& status() { return state->read(*app).status; }

    std::vector<std::string> errors(const xlog::LogCapture& capture)
    {
        std::vector<std::string> out;
        for (const auto& r : capture.records(xlog::Level::Error, "xupdate::update_manager"))
            out.push_back(r.message);
        return out;
    }

    fs::path exe_dir;
    std::mutex mutex;
    int release_status = 200;
    std::string release_body;
    std::string release_target;
    int release_hits = 0;
    // While set, the release request gets no answer.
    std::atomic<bool> hold_release{false};
    int installer_status = 200;
    std::string installer_body = recording_installer;
    int installer_hits = 0;
    int plain_hits = 0;
    std::string redirect_to;
    // Where /release redirects with a 307; "self" for its own address.
    std::string release_redirect;

    httplib::SSLServer tls{(fixtures + "/loopback.pem").c_str(), (fixtures + "/loopback.key").c_str()};
    httplib::Server plain;
    // Declared after the servers and so destroyed before them: the listening threads are joined
    // while the servers still exist.
    std::unique_ptr<Serving<httplib::SSLServer>> tls_serving;
    std::unique_ptr<Serving<httplib::Server>> plain_serving;

    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<rizu::App> app = rizu::App::create(platform);
    std::optional<rizu::Entity<xupdate::UpdateState>> state;
    std::vector<UpdateStatus> seen;
    rizu::Subscription observing;
};

TEST_F(UpdateFlow, NewerReleaseIsDownloadedAndItsInstallerRunWithFourArguments)
{
    // A folder left by an earlier attempt goes first.
    fs::create_directories(exe_dir / "update");
    std::ofstream(exe_dir / "update" / "stale") << "old";

    xlog::LogCapture capture;
    run_attempt();

    // The query has no app_version, so the attempt does not tell the server which version is
    // running.
    EXPECT_EQ(release_target,
              "/release?app_id=5b0c7a4e-2f63-4d1e-9a8b-3c6f1d2e7a90&app_channel=STABLE&os=linux&arch=x86_64");
    // Stops here on a wrong count, because the lines below index into seen. The first logged
    // error, if there is one, is printed as the likely reason.
    ASSERT_EQ(seen.size(), 3u) << (errors(capture).empty() ? "" : errors(capture).front());
    EXPECT_EQ(seen[0], UpdateStatus::downloading());
    EXPECT_EQ(seen[1], UpdateStatus::installing());
    EXPECT_EQ(seen[2], UpdateStatus::updated(*xupdate::SemVer::parse("0.12.5")));
    // The script writes one argument per line, so this pins their number, order and exact text.
    EXPECT_EQ(read_file(exe_dir / "installer-args"), "/verysilent\n/update=true\n!desktopicon\n!quicklaunchicon\n");
    EXPECT_FALSE(fs::exists(exe_dir / "update" / "stale"));
    const auto installer = exe_dir / "update" / "Vovud AI Chat Setup";
    EXPECT_EQ(read_file(installer), recording_installer);
    // An HTTP body carries no file mode, so the update code has to set the execute bit before it
    // can run the download.
    EXPECT_EQ(fs::status(installer).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_TRUE(errors(capture).empty());
    EXPECT_EQ(capture.records(xlog::Level::Debug, "xupdate::xrequest_update_file").size(), 1u);
}

TEST_F(UpdateFlow, InstallerFromAnywhereButTheReleaseHostOverTlsIsRefused)
{
    plain.Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    const std::string plain_installer = "http://127.0.0.1:" + std::to_string(plain_serving->port) + "/installer";
    // Plain http to the release host and port: only the scheme tells it apart.
    const std::string plain_on_release_port = "http://127.0.0.1:" + std::to_string(tls_serving->port) + "/installer";
    struct Case {
        std::string url;
        std::string redirect = {};
    };
    const Case cases[] = {
        {plain_installer},
        {plain_on_release_port},
        // Same server, another host name.
        {"https://localhost:" + std::to_string(tls_serving->port) + "/installer"},
        // Redirected away from TLS.
        {tls_url("/moved"), plain_installer},
        {tls_url("/moved"), plain_on_release_port},
        {"file:///bin/sh"},
        {"not an address"},
    };
    // The /moved cases start on the release host and must be refused at the redirect. The other
    // addresses must be refused as they stand.
    for (const auto& [url, redirect] : cases) {
        SCOPED_TRACE(url + " -> " + redirect);
        {
            // Only /moved reads this value, so the cases without a redirect can leave it empty.
            std::lock_guard lock(mutex);
            redirect_to = redirect;
        }
        set_release("0.12.5", url);
        seen.clear();
        xlog::LogCapture capture;
        run_attempt();
        // The attempt is an automatic one by default, so its failure shows in the log and the
        // status returns to Idle.
        EXPECT_EQ(status(), UpdateStatus::idle());
        ASSERT_EQ(errors(capture).size(), 1u);
        EXPECT_TRUE(errors(capture)[0].starts_with("update, error=update file address is not https on the release host"))
            << errors(capture)[0];
        EXPECT_FALSE(fs::exists(exe_dir / "installer-args"));
    }
    // Summed over all the cases: the refused addresses were not even requested, which is more than
    // discarding what they returned.
    EXPECT_EQ(plain_hits, 0);
    EXPECT_EQ(installer_hits, 0);

    // A redirect that stays on the release host is followed.
    {
        std::lock_guard lock(mutex);
        redirect_to = tls_url("/installer");
    }
    // This is the same /moved route as in the refused cases, so the target decides and not the
    // redirect itself.
    set_release("0.12.5", tls_url("/moved"));
    run_attempt();
    EXPECT_EQ(status().kind, UpdateStatus::Kind::Updated);
}

TEST_F(UpdateFlow, AReleaseRecordRedirectedOffTheReleaseHostIsRefused)
{
    const std::string port = std::to_string(tls_serving->port);
    const std::string plain_port = std::to_string(plain_serving->port);
    struct Case {
        std::string redirect;
        std::string error;
    };
    // The targets differ from the release address in scheme and port, in scheme alone, in host
    // name, and in port alone. "self" stays on the host and ends at the redirect limit.
    const Case cases[] = {
        {"http://127.0.0.1:" + plain_port + "/release",
         "update, error=release address is not https on the release host 127.0.0.1, url=http://127.0.0.1:" + plain_port +
             "/release"},
        // Plain http on the release port: only the scheme tells it apart.
        {"http://127.0.0.1:" + port + "/release",
         "update, error=release address is not https on the release host 127.0.0.1, url=http://127.0.0.1:" + port +
             "/release"},
        {"https://localhost:" + port + "/release-moved",
         "update, error=release address is not https on the release host 127.0.0.1, url=https://localhost:" + port +
             "/release-moved"},
        {"https://127.0.0.1:" + plain_port + "/release",
         "update, error=release address is not https on the release host 127.0.0.1, url=https://127.0.0.1:" +
             plain_port + "/release"},
        {"self", "update, error=too many redirects, url=" + tls_url("/release?app_id=5b0c7a4e-2f63-4d1e-9a8b-3c6f1d2e7a90"
                                                                      "&app_channel=STABLE&os=linux&arch=x86_64")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirect);
        set_release("0.12.5", tls_url("/installer"));
        {
            std::lock_guard lock(mutex);
            release_redirect = c.redirect;
            // Reset for each case, so the count checked after the loop belongs to the last one,
            // "self".
            release_hits = 0;
        }
        seen.clear();
        xlog::LogCapture capture;
        run_attempt();
        ASSERT_EQ(errors(capture).size(), 1u);
        EXPECT_EQ(errors(capture)[0], c.error);
        // Idle is the sole status announced: the attempt ends before Downloading.
        EXPECT_EQ(seen, std::vector<UpdateStatus>{UpdateStatus::idle()});
    }
    EXPECT_EQ(plain_hits, 0);
    EXPECT_EQ(installer_hits, 0);
    // The loop stopped at its limit: the first ask and ten hops.
    EXPECT_EQ(release_hits, 11);

    // A redirect that stays on the release host is followed.
    {
        std::lock_guard lock(mutex);
        release_redirect = tls_url("/release-moved");
    }
    run_attempt();
    EXPECT_EQ(status().kind, UpdateStatus::Kind::Updated);
}

TEST_F(UpdateFlow, FailuresEndTheAttemptIdleWithTheirMessage)
{
    struct Case {
        const char* name;
        std::function<void(UpdateFlow&)> arrange;
        std::string error;
    };
    // The message tells which step failed. Release failures quote the reply body, download
    // failures name the offered version, and a failing installer adds what it wrote to stderr,
    // newline included, or nothing if it was silent. The 5000-byte body exceeds the 4096-byte
    // limit from SetUp.
    const Case cases[] = {
        {"release 404", [](UpdateFlow& f) { f.release_status = 404; f.release_body = "<html>missing</html>"; },
         "update, error=request release, body=<html>missing</html>"},
        {"two-number version", [](UpdateFlow& f) { f.release_body = R"({"appVersion":"1.2","url":"u"})"; },
         R"(update, error=deserialize release, body={"appVersion":"1.2","url":"u"})"},
        {"installer 404", [](UpdateFlow& f) { f.installer_status = 404; },
         "update, error=Failed to download update file, app_version=0.12.5"},
        {"installer exits 1", [](UpdateFlow& f) { f.installer_body = "#!/bin/sh\necho boom >&2\nexit 1\n"; },
         "update, error=failed to start installer: boom\n"},
        {"silent failure", [](UpdateFlow& f) { f.installer_body = "#!/bin/sh\nexit 1\n"; },
         "update, error=failed to start installer: "},
        {"oversized installer", [](UpdateFlow& f) { f.installer_body = std::string(5000, '#'); },
         "update, error=update file is larger than 4096 bytes, app_version=0.12.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a good release and a good installer, so arrange has to change just
        // the part it breaks.
        set_release("0.12.5", tls_url("/installer"));
        {
            std::lock_guard lock(mutex);
            installer_status = 200;
            installer_body = recording_installer;
            // Runs under the lock taken above, so an arrange function writes the fields directly.
            // Calling set_release from it would lock the same non-recursive mutex twice.
            c.arrange(*this);
        }
        seen.clear();
        xlog::LogCapture capture;
        run_attempt();
        ASSERT_EQ(errors(capture).size(), 1u);
        EXPECT_EQ(errors(capture)[0], c.error);
        ASSERT_FALSE(seen.empty());
        // What came before depends on the step that failed: a release failure announces Idle
        // alone, a download failure has passed through Downloading. So just the last status is
        // compared.
        EXPECT_EQ(seen.back(), UpdateStatus::idle());
        EXPECT_EQ(status(), UpdateStatus::idle());
    }
    // The 404 download left the folder with an empty installer behind.
    EXPECT_TRUE(fs::exists(exe_dir / "update" / "Vovud AI Chat Setup"));

    // A manual attempt keeps its failure in the status.
    {
        std::lock_guard lock(mutex);
        installer_status = 404;
    }
    run_attempt(xupdate::UpdateCheck::Manual);
    // The status holds the message without the "update, error=" prefix that the log line has.
    EXPECT_EQ(status(), UpdateStatus::error("Failed to download update file, app_version=0.12.5"));
}

TEST_F(UpdateFlow, InstalledVersionStaysCurrentAfterALaterFailure)
{
    // Equal to the running version from SetUp, so there is nothing to install and the attempt ends
    // in Idle.
    set_release("0.12.4", tls_url("/installer"));
    run_attempt();
    EXPECT_EQ(seen, std::vector<UpdateStatus>{UpdateStatus::idle()});
    EXPECT_EQ(installer_hits, 0);

    set_release("0.12.5", tls_url("/installer"));
    run_attempt();
    ASSERT_EQ(status().kind, UpdateStatus::Kind::Updated);
    EXPECT_EQ(installer_hits, 1);

    // The same release again: Updated stays, nobody is told.
    seen.clear();
    // With the status at Updated, current_version() returns 0.12.5, so the offered release is no
    // longer newer.
    run_attempt();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(status().kind, UpdateStatus::Kind::Updated);

    // A failed check goes back to Idle, yet 0.12.5 is not fetched again.
    {
        std::lock_guard lock(mutex);
        release_status = 500;
        release_body = "down";
    }
    run_attempt();
    EXPECT_EQ(status(), UpdateStatus::idle());
    // With the status at Idle, current_version() falls back to installed_version. If it returned
    // app_version, 0.12.4, then 0.12.5 would look newer and be installed a second time.
    set_release("0.12.5", tls_url("/installer"));
    run_attempt();
    EXPECT_EQ(status(), UpdateStatus::idle());
    EXPECT_EQ(installer_hits, 1);

    // A newer one still is.
    set_release("0.12.5+2", tls_url("/installer"));
    // 0.12.5+2 differs from 0.12.5 in its build metadata alone, and that is enough to count as
    // newer.
    run_attempt();
    EXPECT_EQ(status(), UpdateStatus::updated(*xupdate::SemVer::parse("0.12.5+2")));
    EXPECT_EQ(installer_hits, 2);
}

TEST_F(UpdateFlow, CheckLoopRunsAtOnceThenEveryInterval)
{
    // The Stable channel gets an hour between checks, against a minute for Beta in the test
    // further down.
    EXPECT_EQ(app->global<xupdate::UpdateManager>().check_interval, std::chrono::seconds(3600));
    set_release("0.12.4", tls_url("/installer"));
    app->update([](rizu::App& a) { xupdate::UpdateManager::start(a); });
    // The clock has not been advanced yet, so this check cannot come from the interval.
    drive([&] { return !seen.empty(); });
    EXPECT_EQ(release_hits, 1);
    // One second short of the interval must start nothing, and the next second completes the 3600.
    // The two steps pin the boundary from both sides.
    platform->test_dispatcher()->advance_clock(std::chrono::seconds(3599));
    EXPECT_EQ(release_hits, 1);
    platform->test_dispatcher()->advance_clock(std::chrono::seconds(1));
    // Advancing the clock starts the check, but its reply comes from a real server thread, so the
    // dispatcher needs pumping until the status arrives.
    drive([&] { return seen.size() == 2; });
    EXPECT_EQ(release_hits, 2);
}

TEST_F(UpdateFlow, ACheckWhileAnAttemptRunsStartsNothing)
{
    // Set before the start, so that the very first release request is held.
    hold_release = true;
    xlog::LogCapture capture;
    app->update([](rizu::App& a) { xupdate::UpdateManager::start(a); });
    // Once the server has counted the request, the attempt is surely in progress when the clock
    // moves on. The lock is needed because a server thread writes the counter.
    drive([&] {
        std::lock_guard lock(mutex);
        return release_hits == 1;
    });
    platform->test_dispatcher()->advance_clock(std::chrono::seconds(3600));
    // There is no event to wait for when nothing should happen, so a wrongly started second
    // attempt gets 50 rounds of 2 ms, about 100 ms, to show itself.
    for (int i = 0; i < 50; ++i) {
        platform->test_dispatcher()->run_until_parked();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(capture.records(xlog::Level::Debug, "xupdate::update_manager").size(), 1u);
    EXPECT_TRUE(seen.empty());

    hold_release = false;
    // The held attempt now runs to its end, and Downloading, Installing and Updated make three
    // notifications.
    drive([&] { return seen.size() == 3; });
    EXPECT_EQ(release_hits, 1);
    EXPECT_EQ(seen.front(), UpdateStatus::downloading());
}

TEST_F(UpdateFlow, QuittingStartsTheUpdateHelperWhenAnUpdateWaits)
{
    fs::create_directories(exe_dir / "helpers");
    fs::create_directories(exe_dir / "update");
    std::ofstream(exe_dir / "update" / "version.txt") << "";
    const auto helper = exe_dir / "helpers" / "Update Helper";
    std::ofstream(helper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../helper-args\"\n";
    // A file created through ofstream has no execute permission, and without it the helper could
    // not be started.
    fs::permissions(helper, fs::perms::owner_all);
    app->quit();
    // quit() hands back no process id to wait on, so the test polls for the helper's output, for
    // up to 100 times 20 ms, or 2 seconds.
    for (int i = 0; i < 100 && !fs::exists(exe_dir / "helper-args"); ++i)
        std::this_thread::sleep_for(20ms);
    // The shell creates helper-args for the redirection before printf writes to it, so the file
    // can exist while still empty. This pause gives the write time to finish.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(read_file(exe_dir / "helper-args"), "--open\nfalse\n");
}

TEST(UpdateManagerInit, BetaChannelChecksEveryMinute)
{
    auto app = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
    app->update([](rizu::App& a) {
        auto state = a.new_entity<xupdate::UpdateState>([] {
            return xupdate::UpdateState::create({}, {}, "0.12.4", xapp::ReleaseChannel::Beta);
        });
        // init alone sets the interval. start() is not called, so no server has to stand behind
        // the client.
        xupdate::init(state, std::make_shared<http_client::NoopHttpClient>(), a);
    });
    EXPECT_EQ(app->global<xupdate::UpdateManager>().check_interval, std::chrono::seconds(60));
}

TEST(UpdateStateDeathTest, InvalidRunningVersionStopsTheProcess)
{
    // 0.12 lacks its third number, so create panics and does not return a state. EXPECT_DEATH runs
    // the call in a child process, which keeps the test program alive.
    EXPECT_DEATH((void)xupdate::UpdateState::create({}, {}, "0.12", xapp::ReleaseChannel::Stable),
                 "app version should be valid");
}

TEST(UpdateHelper, StartsOnlyWhenAnUpdateWaits)
{
    const auto dir = fs::temp_directory_path() / ("xupdate-helper-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "helpers");
    fs::create_directories(dir / "update");
    const auto helper = dir / "helpers" / "Update Helper";
    std::ofstream(helper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../helper-args\"\n";
    fs::permissions(helper, fs::perms::owner_all);

    // The helper is in place and executable and the update folder exists, so the absence of
    // version.txt is what holds the start back.
    EXPECT_FALSE(xupdate::spawn_update_helper(dir));
    // An empty file is enough: its presence marks a waiting update, whatever it contains.
    std::ofstream(dir / "update" / "version.txt") << "";
    auto pid = xupdate::spawn_update_helper(dir);
    ASSERT_TRUE(pid);
    int status = 0;
    // Waiting for the child both reaps it and makes sure that helper-args is complete before it is
    // read, so no polling is needed here.
    ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
    EXPECT_EQ(read_file(dir / "helper-args"), "--open\nfalse\n");

    fs::remove(helper);
    // version.txt is still there, so this covers the other condition: with no helper to run, the
    // call yields no process id.
    EXPECT_FALSE(xupdate::spawn_update_helper(dir));
    fs::remove_all(dir);
}
