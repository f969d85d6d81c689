#include <gtest/gtest.h>

#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "xcrash-reporter/crash_reporter.hpp"
#include "xlog/capture.hpp"
#include "xstd/panic.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using xcrash_reporter::Dsn;
using xcrash_reporter::Options;
namespace fs = std::filesystem;

namespace {

xcrash_reporter::Getenv env_of(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        if (auto it = values.find(std::string(name)); it != values.end())
            return it->second;
        return std::nullopt;
    };
}

struct Received {
    std::string path;
    std::string auth;
    json header;
    json event;
};

} // namespace

// A loopback intake that keeps every envelope it is sent.
template <typename S>
class Intake {
public:
    template <typename... A>
    explicit Intake(A&&... args) : m_server(std::forward<A>(args)...)
    {
        m_server.Post(R"(/api/(\d+)/envelope/)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            res.status = status;
            Received r{req.path, req.get_header_value("X-Sentry-Auth"), {}, {}};
            // Header line, item header line, event line.
            const auto first = req.body.find('\n');
            const auto second = req.body.find('\n', first + 1);
            r.header = json::parse(req.body.substr(0, first));
            r.event = json::parse(req.body.substr(second + 1));
            m_received.push_back(std::move(r));
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~Intake()
    {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    std::vector<Received> received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    bool wait_for(std::size_t count)
    {
        for (int i = 0; i < 500 && received().size() < count; ++i)
            std::this_thread::sleep_for(10ms);
        return received().size() >= count;
    }
    std::atomic<int> status{200};

private:
    S m_server;
    std::mutex m_mutex;
    std::vector<Received> m_received;
    std::thread m_thread;
    int m_port = 0;
};

TEST(Dsn, ParsesReportAddresses)
{
    auto dsn = Dsn::parse("https://abc123:secret@reports.example.com:8443/base/path/42");
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->public_key, "abc123");
    EXPECT_EQ(dsn->host, "reports.example.com");
    EXPECT_EQ(dsn->port, 8443);
    EXPECT_EQ(dsn->project_id, "42");
    EXPECT_EQ(dsn->envelope_url(), "https://reports.example.com:8443/base/path/api/42/envelope/");
    EXPECT_EQ(Dsn::parse("http://key@127.0.0.1/7")->envelope_url(), "http://127.0.0.1:80/api/7/envelope/");
    EXPECT_EQ(Dsn::parse("https://key@h/7/")->project_id, "7");

    for (std::string_view bad : {"", "not a dsn", "ftp://key@h/1", "https://h/1", "https://@h/1", "https://key@/1",
                                 "https://key@h", "https://key@h/", "https://key@h:0/1", "https://key@h:99999/1",
                                 "https://key@h:x/1"})
        EXPECT_FALSE(Dsn::parse(bad)) << bad;
}

TEST(Options, EnvironmentFillsWhatTheBuildLeavesOpen)
{
    struct Case {
        std::map<std::string, std::string> env;
        bool enabled;
        std::string environment;
        std::optional<std::string> http_proxy;
        std::optional<std::string> https_proxy;
        bool accept_invalid_certs;
    };
    const Case cases[] = {
        {{}, false, "production", std::nullopt, std::nullopt, false},
        {{{"SENTRY_DSN", ""}}, false, "production", std::nullopt, std::nullopt, false},
        {{{"SENTRY_DSN", "garbage"}}, false, "production", std::nullopt, std::nullopt, false},
        {{{"SENTRY_DSN", "https://k@h/1"}, {"SENTRY_ENVIRONMENT", "staging"}}, true, "staging", std::nullopt,
         std::nullopt, false},
        {{{"HTTP_PROXY", "http://p:1"}}, false, "production", "http://p:1", "http://p:1", false},
        {{{"http_proxy", "http://low:1"}, {"https_proxy", "http://s:2"}}, false, "production", "http://low:1",
         "http://s:2", false},
        {{{"HTTP_PROXY", "http://up:1"}, {"http_proxy", "http://low:1"}, {"HTTPS_PROXY", "http://S:2"},
          {"https_proxy", "http://s:2"}},
         false, "production", "http://up:1", "http://S:2", false},
        {{{"SSL_VERIFY", "false"}}, false, "production", std::nullopt, std::nullopt, true},
        {{{"SSL_VERIFY", "False"}}, false, "production", std::nullopt, std::nullopt, false},
        {{{"SSL_VERIFY", "0"}}, false, "production", std::nullopt, std::nullopt, false},
        {{{"SSL_VERIFY", "no"}}, false, "production", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        Options options;
        options.release = "0.12.4";
        auto env = c.env;
        env["SENTRY_RELEASE"] = "9.9.9";
        xcrash_reporter::apply_env_defaults(options, env_of(env));
        EXPECT_EQ(options.dsn.has_value(), c.enabled);
        EXPECT_EQ(options.release, "0.12.4");
        EXPECT_EQ(options.environment, c.environment);
        EXPECT_EQ(options.http_proxy, c.http_proxy);
        EXPECT_EQ(options.https_proxy, c.https_proxy);
        EXPECT_EQ(options.accept_invalid_certs, c.accept_invalid_certs);
    }
}

class CrashReporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        crash_dir = fs::temp_directory_path() /
                    ("xcrash-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(crash_dir);
    }
    void TearDown() override
    {
        xcrash_reporter::bind_client(nullptr);
        fs::remove_all(crash_dir);
    }

    std::map<std::string, std::string> env(int port)
    {
        return {{"SENTRY_DSN", "http://public@127.0.0.1:" + std::to_string(port) + "/42"},
                {"SENTRY_RELEASE", "1.0.0"}};
    }
    Options built_in()
    {
        Options options;
        options.release = "0.12.4";
        options.crash_dir = crash_dir;
        return options;
    }
    // What the launch adds to every report.
    static void add_launch_scope()
    {
        xcrash_reporter::set_machine_fingerprint(std::string(64, 'c'));
        xcrash_reporter::add_breadcrumb({.type = "default", .category = "lifecycle", .message = "App initialized"});
    }
    static void expect_launch_scope(const json& event)
    {
        EXPECT_EQ(event["release"], "0.12.4");
        EXPECT_EQ(event["environment"], "production");
        EXPECT_EQ(event["tags"]["machine_fingerprint"], std::string(64, 'c'));
        ASSERT_EQ(event["breadcrumbs"]["values"].size(), 1u);
        const auto& crumb = event["breadcrumbs"]["values"][0];
        EXPECT_EQ(crumb["type"], "default");
        EXPECT_EQ(crumb["category"], "lifecycle");
        EXPECT_EQ(crumb["message"], "App initialized");
        EXPECT_EQ(crumb["level"], "info");
        EXPECT_GT(crumb["timestamp"].get<double>(), 1.7e9);
    }

    // Starts this test binary afresh to set up reporting and then crash as
    // `how` says ("signal" or "panic"). A fork of this threaded process could
    // inherit a lock another thread held, the sanitizers' allocator's among
    // them, and hang in the child. Returns the child's wait status.
    int run_crashing_child(std::string_view how, int port)
    {
        const std::string filter = "--gtest_filter=CrashingChild.SetsUpReportingAndCrashes";
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        std::vector<std::string> env_strings{"XCRASH_CHILD_CRASH=" + std::string(how),
                                             "XCRASH_CHILD_PORT=" + std::to_string(port),
                                             "XCRASH_CHILD_DIR=" + crash_dir.string()};
        for (char** e = environ; *e; ++e)
            env_strings.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its own test report would read like ours.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0)
            return -1;
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return status;
    }

    fs::path crash_dir;
};

// The crashing side of the tests that need a process to end by a fault; it
// runs only in the fresh process those tests start.
class CrashingChild : public CrashReporter {};

TEST_F(CrashingChild, SetsUpReportingAndCrashes)
{
    const char* how = std::getenv("XCRASH_CHILD_CRASH");
    if (how == nullptr)
        GTEST_SKIP() << "runs only as the child of a crash test";
    crash_dir = std::getenv("XCRASH_CHILD_DIR");
    auto guard = xcrash_reporter::xinit::init(built_in(), env_of(env(std::stoi(std::getenv("XCRASH_CHILD_PORT")))));
    add_launch_scope();
    if (std::string_view(how) == "panic")
        xstd::panic("store \"main\" should be open\tnow");
    ::raise(SIGSEGV);
    ::_exit(0);
}

TEST_F(CrashReporter, ErrorEventArrivesWithReleaseEnvironmentTagAndBreadcrumb)
{
    Intake<httplib::Server> intake;
    xlog::LogCapture capture;
    auto guard = xcrash_reporter::xinit::init(built_in(), env_of(env(intake.port())));
    ASSERT_TRUE(guard);
    EXPECT_EQ(capture.records(xlog::Level::Info, "xcrash_reporter::xinit").size(), 1u);
    add_launch_scope();
    // A second fingerprint replaces the first.
    xcrash_reporter::set_machine_fingerprint(std::string(64, 'd'));
    xcrash_reporter::set_machine_fingerprint(std::string(64, 'c'));

    auto client = xcrash_reporter::current_client();
    auto id = client->capture_error(xstd::Error("disk full").context("saving the conversation"));
    ASSERT_TRUE(id);
    xcrash_reporter::close_crash_reporting();

    ASSERT_EQ(intake.received().size(), 1u);
    const auto r = intake.received()[0];
    EXPECT_EQ(r.path, "/api/42/envelope/");
    EXPECT_NE(r.auth.find("sentry_key=public"), std::string::npos);
    EXPECT_EQ(r.header["event_id"], *id);
    EXPECT_EQ(r.event["event_id"], *id);
    EXPECT_EQ(r.event["level"], "error");
    expect_launch_scope(r.event);
    const auto& values = r.event["exception"]["values"];
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]["value"], "disk full");
    EXPECT_EQ(values[1]["value"], "saving the conversation");
    EXPECT_FALSE(values[1]["stacktrace"]["frames"].empty());
    // Closed: later events are dropped.
    client->capture_message("late", xcrash_reporter::Level::Error);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(intake.received().size(), 1u);
}

TEST_F(CrashReporter, WithoutAValidAddressNothingIsSent)
{
    Intake<httplib::Server> intake;
    for (const std::string& dsn : {std::string(), std::string("garbage"), "http://127.0.0.1:" + std::to_string(intake.port()) + "/42"}) {
        xlog::LogCapture capture;
        std::map<std::string, std::string> values;
        if (!dsn.empty())
            values["SENTRY_DSN"] = dsn;
        auto guard = xcrash_reporter::xinit::init(built_in(), env_of(values));
        ASSERT_TRUE(guard);
        EXPECT_EQ(capture.records(xlog::Level::Info, "xcrash_reporter::xinit").size(), 1u);
        EXPECT_FALSE(xcrash_reporter::current_client()->is_enabled());
        add_launch_scope();
        EXPECT_FALSE(xcrash_reporter::current_client()->capture_message("x", xcrash_reporter::Level::Error));
        xcrash_reporter::close_crash_reporting();
    }
    EXPECT_TRUE(intake.received().empty());
    EXPECT_FALSE(fs::exists(crash_dir));
}

TEST_F(CrashReporter, FatalSignalIsReportedBeforeTheProcessEnds)
{
    Intake<httplib::Server> intake;
    const int status = run_crashing_child("signal", intake.port());
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    ASSERT_EQ(intake.received().size(), 1u);
    const auto event = intake.received()[0].event;
    EXPECT_EQ(event["level"], "fatal");
    expect_launch_scope(event);
    const auto& exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "SIGSEGV");
    EXPECT_EQ(exception["mechanism"]["handled"], false);
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    EXPECT_EQ(intake.received()[0].header["event_id"], event["event_id"]);
    // Sent, so not kept for the next start.
    EXPECT_TRUE(fs::is_empty(crash_dir));
}

TEST_F(CrashReporter, PanicThatCouldNotBeReportedGoesAtTheNextStart)
{
    Intake<httplib::Server> intake;
    intake.status = 503;
    const auto values = env(intake.port());
    const int status = run_crashing_child("panic", intake.port());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    ASSERT_EQ(intake.received().size(), 1u);
    ASSERT_EQ(std::distance(fs::directory_iterator(crash_dir), fs::directory_iterator()), 1);

    intake.status = 200;
    {
        xcrash_reporter::Client next([&] {
            auto options = built_in();
            xcrash_reporter::apply_env_defaults(options, env_of(values));
            return options;
        }());
        ASSERT_TRUE(intake.wait_for(2));
        next.close(2s);
    }
    const auto event = intake.received()[1].event;
    EXPECT_EQ(event["exception"]["values"][0]["type"], "SIGABRT");
    // A panic's message is the report's.
    EXPECT_EQ(event["exception"]["values"][0]["value"], "store \"main\" should be open\tnow");
    expect_launch_scope(event);
    EXPECT_TRUE(fs::is_empty(crash_dir));
}

TEST_F(CrashReporter, CertificatesAreCheckedUnlessSslVerifyIsFalse)
{
    const std::string fixtures = XCRASH_FIXTURES;
    // Signed by a CA the system does not know.
    Intake<httplib::SSLServer> intake((fixtures + "/loopback.pem").c_str(), (fixtures + "/loopback.key").c_str());
    const std::string dsn = "https://public@127.0.0.1:" + std::to_string(intake.port()) + "/42";
    {
        auto guard = xcrash_reporter::xinit::init(built_in(), env_of({{"SENTRY_DSN", dsn}, {"SSL_VERIFY", "False"}}));
        xcrash_reporter::current_client()->capture_message("checked", xcrash_reporter::Level::Error);
        xcrash_reporter::close_crash_reporting();
    }
    EXPECT_TRUE(intake.received().empty());

    xlog::LogCapture capture;
    {
        auto guard = xcrash_reporter::xinit::init(built_in(), env_of({{"SENTRY_DSN", dsn}, {"SSL_VERIFY", "false"}}));
        xcrash_reporter::current_client()->capture_message("unchecked", xcrash_reporter::Level::Error);
        xcrash_reporter::close_crash_reporting();
    }
    ASSERT_EQ(intake.received().size(), 1u);
    EXPECT_EQ(intake.received()[0].event["message"]["formatted"], "unchecked");
    const auto warnings = capture.records(xlog::Level::Warn, "xcrash_reporter::xinit");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].message.find("SSL_VERIFY=false"), std::string::npos);
}
