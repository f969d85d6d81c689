/*
 * Gives settings tests a store, a headless application and a loopback server that hands out fixed
 * lists. SetUp publishes the store's pool before it builds the application state, and TearDown
 * lets go of the state, then the application, then the published store. Tests reach the state
 * through with() and use settle() to run queued work until a result shows. The list server answers
 * on its own thread, so its replies and recorded paths are shared under a mutex.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "default-http-client/default_http_client.hpp"
#include "rizu-test/sanitizer_slowdown.hpp"
#include "rizu-test/test_platform.hpp"
#include "rizu-test/test_text_system.hpp"
#include "store/main_db_cell.hpp"
#include "store_fixture.hpp"
#include "syntax/syntax_manager.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "xkeychain/keychain.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::testing {

using namespace std::chrono_literals;

// A loopback server answering GET paths with fixed replies and keeping the
// paths it was asked for.
class ListServer {
public:
    ListServer()
    {
        // One request per connection: no idle kept-alive connection is left for the server to wait
        // on when it stops.
        m_server.set_keep_alive_max_count(1);
        m_server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            // Recorded before the lookup, so requests that end in a 404 count too. The path
            // excludes the query: "/list?x=1" is kept, and looked up, as "/list".
            m_paths.push_back(req.path);
            auto it = m_replies.find(req.path);
            if (it == m_replies.end()) {
                res.status = 404;
                res.set_content("no such list", "text/plain");
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
        });
        // The system picks a free port, so test processes running side by side do not collide.
        // Binding comes before the thread starts, so base() is valid once the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Returns only once the server is listening, so a test can send requests at once and the
        // destructor stops a running server.
        while (!m_server.is_running())
            std::this_thread::sleep_for(5ms);
    }
    ~ListServer()
    {
        // Stopping makes the listening call return; joining first would wait forever.
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void reply(std::string path, int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        // A second reply for the same path replaces the first and applies from the next request
        // on.
        m_replies[std::move(path)] = {status, std::move(body)};
    }
    std::vector<std::string> paths()
    {
        std::lock_guard lock(m_mutex);
        // A copy taken under the lock, in order of arrival and with repeats kept.
        return m_paths;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_replies;
    std::vector<std::string> m_paths;
};

// A migrated store, a headless application with the runtime, a keychain over
// the test platform's credentials, the syntax manager and the application
// state, whose configuration is saved in the test's folder.
class SettingsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The published pool is global to the process, so one left by an earlier test is cleared
        // before this test's pool takes its place.
        xdb::detail::reset_main_db_for_testing();
        xdb::publish_main_db(pool());
        m_app->update([&](rizu::App& app) {
            app.set_global(xruntime::AsyncRuntime{});
            app.set_global(xkeychain::Keychain(xkeychain::OsKeychain{"Vovud-ai-chat", credentials()}));
            app.set_global(syntax::SyntaxManager::build());
            app::AppConfigState config;
            config.file = config_path();
            auto state = AppState::create(app, m_client, std::move(config));
            m_state = app.new_entity<AppState>([&] { return std::move(state); });
        });
    }
    void TearDown() override
    {
        // The runtime finishes its queued store work while the store is
        // still published.
        m_state.reset();
        m_app.reset();
        xdb::detail::reset_main_db_for_testing();
    }

    // SetUp calls this, not a constructor, so a derived test can override it to put other
    // credentials behind the keychain.
    virtual std::shared_ptr<rizu::PlatformCredentials> credentials() { return m_platform->memory_credentials; }

    std::filesystem::path config_path() const { return data_dir() / "app_config.json"; }
    std::string config_text() const
    {
        // Reads the file afresh on each call and gives an empty string while it does not exist, so
        // it can be polled before the first save.
        std::ifstream in(config_path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    template <typename F>
    auto with(F f)
    {
        // Returns by value: a reference returned by the callback is copied before the update ends.
        return m_app->update([&](rizu::App& app) { return f(app, m_state->read(app)); });
    }

    // Runs queued work until `done` holds (or a minute passes: a loaded
    // machine can be slow).
    template <typename Pred>
    bool settle(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        // Sanitizer builds get more time: a slowdown of 2 would turn 60 seconds into 120.
        const auto deadline = std::chrono::steady_clock::now() + limit * rizu_test::sanitizer_slowdown;
        for (;;) {
            m_platform->test_dispatcher()->run_until_parked();
            // The condition is tested before the deadline, so even a zero limit runs the queue
            // once, and work finished during the last sleep still counts.
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Real time has to pass here, because the server and other threads work outside the
            // test dispatcher.
            std::this_thread::sleep_for(2ms);
        }
    }
    void advance(rizu::Duration by)
    {
        // Moves the dispatcher's clock without real waiting, then runs the work that has come due.
        m_platform->test_dispatcher()->advance_clock(by);
        m_platform->test_dispatcher()->run_until_parked();
    }

    std::shared_ptr<default_http_client::DefaultHttpClient> m_client =
        std::make_shared<default_http_client::DefaultHttpClient>();
    static std::shared_ptr<rizu_test::TestPlatform> make_platform()
    {
        auto platform = std::make_shared<rizu_test::TestPlatform>();
        // Windows need a text system to draw.
        platform->text = std::make_shared<rizu_test::TestTextSystem>(
            std::vector<std::string>{"IBM Plex Sans", "IBM Plex Serif", "Lilex"});
        return platform;
    }

    // Has to stay above m_app: members are initialised in order of declaration, and the
    // application is created from the platform.
    std::shared_ptr<rizu_test::TestPlatform> m_platform = make_platform();
    std::shared_ptr<rizu::App> m_app = rizu::App::create(m_platform);
    // Empty until SetUp has an application to create the entity in.
    std::optional<rizu::Entity<AppState>> m_state;
};

} // namespace vovud_ai_chat::testing
