#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rizu-test/sanitizer_slowdown.hpp"
#include "rizu-test/test_platform.hpp"
#include "rizu-test/test_text_system.hpp"
#include "store/main_db_cell.hpp"
#include "store_fixture.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::testing {

using namespace std::chrono_literals;

// A chat window's state over a migrated store, with the runtime and the data
// folder installed, for the window's handlers.
class WindowStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        xdb::detail::reset_main_db_for_testing();
        xdb::publish_main_db(pool());
        m_app->update([&](rizu::App& app) {
            app.set_global(xruntime::AsyncRuntime{});
            app.set_global(xmodels::DataFolder{data_dir()});
            m_state = app.new_entity<xmodels::AIChatWindowState>([&] { return xmodels::AIChatWindowState::create(app); });
        });
    }
    void TearDown() override
    {
        // Store writes still queued finish while the store is published:
        // taken away under them, a write waits for ever on the next store,
        // or copies the pool while it is freed. The runtime waits for its
        // blocking work when the app and the tasks holding it are gone.
        m_state.reset();
        m_app.reset();
        m_platform->test_dispatcher()->shut_down();
        xdb::detail::reset_main_db_for_testing();
    }

    template <typename Pred>
    bool settle(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit * rizu_test::sanitizer_slowdown;
        for (;;) {
            m_platform->test_dispatcher()->run_until_parked();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    void drain()
    {
        for (int i = 0; i < 50; ++i) {
            m_platform->test_dispatcher()->run_until_parked();
            std::this_thread::sleep_for(2ms);
        }
    }

    // A stored conversation with one thread, listed in the sidebar.
    std::int64_t stored(std::string name, bool temporary = false)
    {
        auto c = connection();
        auto id = xdb::conversation::create_conversation(*c, "p", temporary, false).value();
        EXPECT_TRUE(xdb::conversation::update_conversation_name(*c, id, name));
        EXPECT_TRUE(xdb::thread::create_thread(*c, id, {}));
        m_app->update([&](rizu::App& app) {
            m_state->read(app).conversation_preview_vec_entity.push(
                app, xmodels::ConversationPreview{.id = id, .name = rizu::SharedString(name),
                                         .is_temporary = temporary ? std::optional(true) : std::nullopt});
            m_state->read(app).conversation_preview_vec_entity.notify(app);
        });
        return id;
    }

    // Opens the stored conversation in the window, as the engine loads it.
    void open(std::int64_t id)
    {
        m_app->update([&](rizu::App& app) {
            app.foreground_executor().spawn(ignore(xerod::conversation::open_conversation(app, *m_state, id))).detach();
        });
        m_platform->test_dispatcher()->run_until_parked();
        EXPECT_TRUE(settle([&] {
            return m_app->update([&](rizu::App& app) {
                return !m_state->read(app).conversation.read(app).thread_vec_entity.read(app).empty();
            });
        }));
    }
    static rizu::Task<void> ignore(rizu::Task<xstd::Result<void>> task) { (void)co_await task; }

    template <typename F>
    auto with_app(F f)
    {
        return m_app->update([&](rizu::App& app) { return f(app, m_state->read(app)); });
    }
    std::uint8_t tab()
    {
        return with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) { return s.content_tab.read(app).value; });
    }
    std::int64_t open_id()
    {
        return with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) { return s.conversation.read(app).id; });
    }
    std::size_t open_threads()
    {
        return with_app([](rizu::App& app, const xmodels::AIChatWindowState& s) {
            return s.conversation.read(app).thread_vec_entity.read(app).size();
        });
    }

    // With a fixed-advance text system, for the views drawn in its windows.
    std::shared_ptr<rizu_test::TestPlatform> m_platform = [] {
        auto made = std::make_shared<rizu_test::TestPlatform>();
        made->text = std::make_shared<rizu_test::TestTextSystem>(std::vector<std::string>{"IBM Plex Sans", "IBM Plex Serif"});
        return made;
    }();
    std::shared_ptr<rizu::App> m_app = rizu::App::create(m_platform);
    std::optional<rizu::Entity<xmodels::AIChatWindowState>> m_state;
};

} // namespace vovud_ai_chat::testing
