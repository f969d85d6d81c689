/*
 * Checks the list of selectable models that follows a provider registry, the search over it, and
 * the refresh loop that fetches models over HTTP. A test alters a provider through change(), which
 * notifies and then drains the test dispatcher, so the observers have run by the time entries()
 * reads the list. RefreshLoop adds a route server and real runtime threads. Its timers follow the
 * simulated clock while requests take real time, so a test first advances the clock and then pumps
 * until the outcome shows.
 */
#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>

#include <chrono>
#include <thread>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/model_search.hpp"
#include "ai/provider/provider_model.hpp"
#include "ai/provider/schedule_update_models.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "client_testing.hpp"
#include "route_server.hpp"
#include "xlog/capture.hpp"
#include "xruntime/xruntime.hpp"

namespace provider_models_test {

using namespace ai::provider;
using rizu::App;
using rizu::Entity;

namespace {

// An application with the registry of every catalogue provider and the
// selectable list observing it.
class SelectableModels : public testing::Test {
protected:
    void SetUp() override
    {
        m_app->update([&](App& app) {
            ProviderRegistry registry;
            for (const auto& entry : catalogue_providers())
                registry.providers.push_back(
                    app.new_entity<Provider>([&] { return Provider::from_catalogue(entry, ai_test::real_client()); }));
            m_registry = app.new_entity<ProviderRegistry>([&] { return std::move(registry); });
            m_list = app.new_entity<ProviderModelList>([] { return ProviderModelList{}; });
            // Observing does not fill the list by itself: it stays empty until some provider
            // notifies, which the first test checks.
            m_subscriptions = observe_provider_models(app, *m_list, *m_registry);
            // Kept beside the observers' subscriptions so that events are recorded for as long as
            // the fixture lives. They are stored as text, such as "reset" or "added 85".
            m_subscriptions.push_back(app.subscribe<ProviderModelListEvent>(
                *m_list, [this](const Entity<ProviderModelList>&, const ProviderModelListEvent& e, App&) {
                    m_events.push_back(e.kind == ProviderModelListEvent::Kind::Reset ? "reset"
                                                                                      : fmt::format("added {}", e.index));
                }));
        });
    }

    // Returns a handle to the entity, not a copy of the provider, so that a later change reaches
    // the one the registry holds. A kind missing from the registry throws and fails the test.
    Entity<Provider> provider(ProviderKind kind)
    {
        return m_app->update([&](App& app) {
            for (const auto& p : m_registry->read(app).providers)
                if (p.read(app).kind() == kind)
                    return p;
            throw std::runtime_error("no such provider");
        });
    }

    template <typename F>
    void change(ProviderKind kind, F f)
    {
        auto entity = provider(kind);
        m_app->update([&](App& app) {
            // The notify is what makes observers look again, so an f that does nothing still
            // triggers an update of the list.
            app.update(entity, [&](Provider& p, rizu::Context<Provider>& cx) {
                f(p);
                cx.notify();
            });
        });
        // Runs the work queued by the notify; without it entries() could read the list as it was
        // before the change.
        m_platform->test_dispatcher()->run_until_parked();
    }

    // "provider|model id|on/off|description"
    std::vector<std::string> entries()
    {
        return m_app->update([&](App& app) {
            std::vector<std::string> out;
            for (const auto& e : m_list->read(app).entries) {
                const auto& pm = e.read(app);
                // Checked on each read, so every test that looks at the entries also confirms that
                // this value stays 0.
                EXPECT_EQ(pm.picker_value, 0u);
                out.push_back(fmt::format("{}|{}|{}|{}", pm.provider.fields().name.view(), pm.model.id().view(),
                                          pm.model.is_enabled() ? "on" : "off",
                                          pm.model.description() ? pm.model.description()->view() : "-"));
            }
            return out;
        });
    }

    std::vector<std::string> of(const std::vector<std::string>& all, const std::string& name)
    {
        // The bar after the name keeps out providers whose name merely begins with the same
        // letters.
        std::vector<std::string> out;
        for (const auto& e : all)
            if (e.starts_with(name + "|"))
                out.push_back(e);
        return out;
    }

    // Members are destroyed in reverse order, so the subscriptions go before the entities they
    // watch, the entities before the application and the application before its platform. Keep
    // that order when adding members.
    std::shared_ptr<rizu_test::TestPlatform> m_platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> m_app = App::create(m_platform);
    std::optional<Entity<ProviderRegistry>> m_registry;
    std::optional<Entity<ProviderModelList>> m_list;
    std::vector<rizu::Subscription> m_subscriptions;
    std::vector<std::string> m_events;
};

TEST_F(SelectableModels, EmptyUntilAProviderNotifiesThenEveryModelInRegistryOrder)
{
    EXPECT_TRUE(entries().empty());
    // A notify from one provider, with nothing changed, brings in the models of all of them.
    change(ProviderKind::Vercel, [](Provider&) {});
    auto all = entries();
    ASSERT_EQ(all.size(), 86u);
    // Offset of the current provider's first entry. Each provider's entries must fill the range
    // from here on, so a gap or a different provider order breaks the comparison, and the final 86
    // shows that no entry belongs to an unlisted name.
    std::size_t at = 0;
    for (const auto& provider : catalogue_providers()) {
        std::string name(provider.name);
        auto mine = of(all, name);
        for (const auto& e : mine)
            EXPECT_NE(e.find("|off|"), std::string::npos) << e;
        for (std::size_t i = 0; i < mine.size(); ++i)
            EXPECT_EQ(all[at + i], mine[i]) << "entries of a provider stand together";
        at += mine.size();
    }
    EXPECT_EQ(at, 86u);
    auto open_ai = of(all, "OpenAI");
    EXPECT_EQ(open_ai.size(), 32u);
    for (const auto& e : open_ai)
        EXPECT_TRUE(e.ends_with("|off|Provide your OpenAI API key in settings to continue")) << e;
    EXPECT_EQ(of(all, "Anthropic").size(), 10u);
    EXPECT_EQ(of(all, "xAI").size(), 12u);
    EXPECT_EQ(of(all, "OpenRouter"),
              std::vector<std::string>{"OpenRouter|open-router|off|Provide your OpenRouter API key in settings to continue"});
    EXPECT_EQ(of(all, "Ollama"), std::vector<std::string>{"Ollama|ollama|off|Run your local Ollama to retrieve models."});
    EXPECT_EQ(of(all, "LM Studio").size(), 1u);
    // LM Studio's placeholder must not ask for a key.
    EXPECT_EQ(of(all, "LM Studio")[0].find("Provide your"), std::string::npos);
    // One reset followed by 86 additions makes 87 events, and with indexes counted from 0 the last
    // one is 85.
    ASSERT_EQ(m_events.size(), 87u);
    EXPECT_EQ(m_events.front(), "reset");
    EXPECT_EQ(m_events.back(), "added 85");
}

TEST_F(SelectableModels, SearchMatchesProviderAndModelNamesInOrder)
{
    change(ProviderKind::Vercel, [](Provider&) {});
    auto texts = [&](std::string_view search) {
        return m_app->update([&](App& app) {
            std::vector<std::string> out;
            for (const auto& e : search_provider_models(app, *m_list, search))
                out.push_back(std::string(e.read(app).provider.fields().name.view()) + " " +
                              std::string(e.read(app).model.name().view()));
            return out;
        });
    };
    EXPECT_EQ(texts("").size(), 86u);
    // Tells whether the letters occur in the text in this order, with gaps allowed. For "gpt" and
    // "OpenAI GPT-4o" the folded text yields g, p and t in turn, so at reaches 3 and the text
    // matches.
    auto in_order = [](const std::string& text, std::string_view letters, bool fold) {
        std::size_t at = 0;
        for (char c : text) {
            char t = fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
            if (at < letters.size() && t == letters[at])
                ++at;
        }
        return at == letters.size();
    };
    const auto all = texts("");
    // A lower-case search ignores case, while one in capitals must match capitals. Hence the text
    // is folded for "gpt" and compared as it is for "GPT".
    for (auto [search, fold] : {std::pair{std::string_view("gpt"), true}, std::pair{std::string_view("GPT"), false}}) {
        const auto found = texts(search);
        std::size_t expected = 0;
        // Counts over the full list what the search should find. Equal counts, plus the check of
        // each hit below, rule out both missing and surplus results.
        for (const auto& text : all)
            expected += in_order(text, search, fold);
        EXPECT_EQ(found.size(), expected) << search;
        EXPECT_GT(found.size(), 0u) << search;
        for (const auto& text : found)
            EXPECT_TRUE(in_order(text, search, fold)) << text;
    }
    // Best first: the tightest match leads.
    EXPECT_TRUE(texts("anthropic").front().starts_with("Anthropic "));
    EXPECT_TRUE(texts("qqqzzz").empty());

    m_app->update([&](App& app) {
        auto found = search_provider_models(app, *m_list, "");
        const auto& third = found[2].read(app);
        // The index refers to the list passed in, not to the whole model list. Both ids are
        // needed: without a provider, or with an unknown model, there is no selection.
        EXPECT_EQ(selected_model_index(app, found, third.provider.id(), third.model.id()), 2u);
        EXPECT_EQ(selected_model_index(app, found, std::nullopt, third.model.id()), std::nullopt);
        EXPECT_EQ(selected_model_index(app, found, third.provider.id(), SharedString("no-such-model")), std::nullopt);
    });
}

TEST_F(SelectableModels, KeysAndReceivedListsEnableEntries)
{
    change(ProviderKind::Anthropic, [](Provider& p) { p.set_api_key(SharedString("sk-ant")); });
    for (const auto& e : of(entries(), "Anthropic"))
        EXPECT_TRUE(e.ends_with("|on|-")) << e;

    // A blank key counts as a key: the placeholder keeps its own text and is
    // disabled because of its id.
    change(ProviderKind::OpenRouter, [](Provider& p) { p.set_api_key(SharedString("  ")); });
    auto open_router = of(entries(), "OpenRouter");
    ASSERT_EQ(open_router.size(), 1u);
    // Comparing with 0 asks for a match at the very start. The text now ends in "retrieve" where
    // the one without a key says "continue", which shows that the key was noticed.
    EXPECT_EQ(open_router[0].find("OpenRouter|open-router|off|Provide your OpenRouter API key in settings to retrieve"), 0u)
        << open_router[0];

    // The received models replace the placeholder entry, and they are enabled without a key.
    change(ProviderKind::Ollama, [](Provider& p) {
        p.set_models({LanguageModel("llama3.2", SharedString("llama3.2")), LanguageModel("qwen3", SharedString("qwen3"))});
    });
    EXPECT_EQ(of(entries(), "Ollama"), (std::vector<std::string>{"Ollama|llama3.2|on|-", "Ollama|qwen3|on|-"}));
}

// The refresh loop on the simulated clock, with the runtime's real threads.
class RefreshLoop : public SelectableModels {
protected:
    void SetUp() override
    {
        // The base has to run first, since it creates the registry that change() searches below.
        SelectableModels::SetUp();
        m_app->update([](App& app) { app.set_global(xruntime::AsyncRuntime{}); });
        // The reply names b/x before a/y, while the tests expect a/y first, so they also cover the
        // sorting of received models.
        m_server.route("/api/v1/models", {200, R"({"data":[{"id":"b/x","name":"B: Xylo","created":1,"description":""},)"
                                               R"({"id":"a/y","name":"A: Alto","created":2,"description":""}]})"});
        change(ProviderKind::OpenRouter, [&](Provider& p) {
            p.set_api_url(SharedString(m_server.base()));
            p.set_api_key(SharedString("or-key"));
        });
    }

    void TearDown() override
    {
        // Loops still waiting for their next pass were cancelled when the
        // test dropped them; their frames go once that work runs (they hold
        // the application).
        m_platform->test_dispatcher()->run_until_parked();
    }

    // Runs main-thread work until `done` holds or `limit` of real time passes.
    template <typename F>
    bool pump_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(2))
    {
        // The limit is measured on the real clock, because replies come from other threads and the
        // simulated clock stands still here. On a timeout the result is false, so callers wrap it
        // in ASSERT_TRUE when the condition must hold.
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            m_platform->test_dispatcher()->run_until_parked();
            if (done())
                return true;
            // Gives the runtime's threads time to finish a request before the queue is run again.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    ai_test::RouteServer m_server;
};

TEST_F(RefreshLoop, RunsAfterOneSecondThenEveryHourAndStopsAtTheFirstFailure)
{
    auto entity = provider(ProviderKind::OpenRouter);
    // The four listed providers each get a loop; only OpenRouter's server answers.
    auto loops = m_app->update([&](App& app) { return schedule_update_models(app, *m_registry); });
    EXPECT_EQ(loops.size(), 4u);
    auto dispatcher = m_platform->test_dispatcher();
    // Lets the loops start and reach their first wait, so that the 999 milliseconds below are
    // counted from there.
    dispatcher->run_until_parked();
    dispatcher->advance_clock(std::chrono::milliseconds(999));
    EXPECT_TRUE(m_server.received().empty());
    dispatcher->advance_clock(std::chrono::milliseconds(1));
    ASSERT_TRUE(pump_until([&] { return of(entries(), "OpenRouter").size() == 2; }));
    EXPECT_EQ(of(entries(), "OpenRouter"), (std::vector<std::string>{"OpenRouter|a/y|on|-", "OpenRouter|b/x|on|-"}));
    EXPECT_EQ(m_server.received().size(), 1u);

    // One second short of the hour, so the second pass must not have begun. The route is switched
    // to 503 before the last second is added, which makes that pass the failing one.
    dispatcher->advance_clock(std::chrono::seconds(3599));
    EXPECT_EQ(m_server.received().size(), 1u);
    m_server.route("/api/v1/models", {503, "down for maintenance", "text/plain"});
    xlog::LogCapture capture;
    dispatcher->advance_clock(std::chrono::seconds(1));
    ASSERT_TRUE(pump_until([&] {
        for (const auto& r : capture.records())
            if (r.level == xlog::Level::Error && r.message.find("Failed to request models, provider_name=OpenRouter") !=
                                                     std::string::npos)
                return true;
        return false;
    }));
    EXPECT_EQ(m_server.received().size(), 2u);
    // The list of the last success stays; no further pass is made.
    EXPECT_EQ(of(entries(), "OpenRouter").size(), 2u);
    // Two more hours would bring further passes if the loop still ran. The pump with a condition
    // that is never true then uses up its full two seconds, so that a stray request has time to
    // arrive before the count is checked.
    dispatcher->advance_clock(std::chrono::seconds(7200));
    pump_until([] { return false; });
    EXPECT_EQ(m_server.received().size(), 2u);
}

// A list larger than any real catalogue is refused: the caller hears whose
// it was, once, and the models of the last success stay.
TEST_F(RefreshLoop, AnOversizedListIsReportedAndTheModelsKnownStay)
{
    // Filled by the callback with one name for each refusal, so comparing the whole vector later
    // also proves that it was called just once.
    std::vector<std::string> refused;
    auto loops = m_app->update([&](App& app) {
        return schedule_update_models(app, *m_registry,
                                      [&](App&, std::string_view name) { refused.emplace_back(name); });
    });
    auto dispatcher = m_platform->test_dispatcher();
    dispatcher->run_until_parked();
    dispatcher->advance_clock(std::chrono::seconds(1));
    ASSERT_TRUE(pump_until([&] { return of(entries(), "OpenRouter").size() == 2; }));
    EXPECT_TRUE(refused.empty());

    // The JSON is valid and the spaces after it are allowed, so size alone is the reason for
    // refusal. Had the list been accepted, it would have emptied OpenRouter's models.
    m_server.route("/api/v1/models",
                   {200, R"({"data":[]})" + std::string(ai::xresponse::max_model_list_bytes + 1, ' ')});
    dispatcher->advance_clock(std::chrono::seconds(3601));
    // The wait is much longer than the usual two seconds, as a body of this size takes time to
    // send and read.
    ASSERT_TRUE(pump_until([&] { return !refused.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(refused, std::vector<std::string>{"OpenRouter"});
    EXPECT_EQ(of(entries(), "OpenRouter"), (std::vector<std::string>{"OpenRouter|a/y|on|-", "OpenRouter|b/x|on|-"}));
}

TEST_F(RefreshLoop, AProviderWithoutAKeyIsNotAskedAndIsNoError)
{
    // PublicAI.co lists its models only for a key; the catalogue gives none.
    m_server.route("/v1/models", {200, R"({"data":[]})"});
    // Points the provider at the test server, so that a request made in spite of the missing key
    // would be recorded there under /v1/models.
    change(ProviderKind::PublicAICo, [&](Provider& p) { p.set_api_url(SharedString(m_server.base())); });
    xlog::LogCapture capture;
    auto loops = m_app->update([&](App& app) { return schedule_update_models(app, *m_registry); });
    auto dispatcher = m_platform->test_dispatcher();
    dispatcher->run_until_parked();
    dispatcher->advance_clock(std::chrono::seconds(1));
    // Looks for a record of this level that mentions PublicAI and contains the text. An empty text
    // is found in any message, so said(Error, "") asks for any error about this provider.
    auto said = [&](xlog::Level level, std::string_view text) {
        for (const auto& r : capture.records())
            if (r.level == level && r.message.find("PublicAI") != std::string::npos &&
                r.message.find(text) != std::string::npos)
                return true;
        return false;
    };
    // Waiting for this message first matters: it shows that the pass took place and was skipped,
    // so the checks below do not pass merely because nothing has run yet.
    ASSERT_TRUE(pump_until([&] { return said(xlog::Level::Debug, "no API key"); }));
    // OpenRouter's pass still runs beside it.
    ASSERT_TRUE(pump_until([&] { return of(entries(), "OpenRouter").size() == 2; }));
    EXPECT_FALSE(said(xlog::Level::Error, ""));
    for (const auto& r : m_server.received())
        EXPECT_NE(r.path, "/v1/models");
}

} // namespace

} // namespace provider_models_test
