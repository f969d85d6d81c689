/*
 * Checks the sidebar in two layers: the filter as a plain function from previews to ordered rows,
 * then the rows' actions and the renderer on a window state with a store behind it. The filter
 * tests need no app: order() reduces a result to ids that are compared with fixed lists. The other
 * tests change the state inside an app update, look at its entities, and wait with settle() for
 * what comes later, reading the store back through raw(). Where nothing should happen, drain()
 * comes before the check. The narrowing search test uses order() again as its yardstick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "rizu-test/test_platform.hpp"
#include "store/main_db_cell.hpp"
#include "vovud-ai-chat/chat_window/composer/thread_settings.hpp"
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "window_fixture.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat {
namespace {

using namespace std::chrono_literals;
namespace sidebar = ai_chat_window::xcomponents::ai_chat_sidebar;
using rizu::App;
using rizu::SharedString;
using xmodels::AIChatWindowState;
using xmodels::ConversationPreview;

// A flag passed as false becomes an empty optional, not a stored false, so a plain row carries no
// flag at all.
ConversationPreview preview(std::int64_t id, std::optional<std::string> name, bool starred = false,
                            bool temporary = false)
{
    return ConversationPreview{.id = id,
                               .name = name ? std::optional(SharedString(*name)) : std::nullopt,
                               .is_pinned = starred ? std::optional(true) : std::nullopt,
                               .is_temporary = temporary ? std::optional(true) : std::nullopt};
}

// Runs the filter and keeps only the ids, so a test compares row order and nothing else. No search
// and an empty search stay two different inputs on the way through.
std::vector<std::int64_t> order(const std::vector<ConversationPreview>& previews, std::optional<std::string> search)
{
    std::vector<std::int64_t> out;
    auto text = search ? std::optional(SharedString(*search)) : std::nullopt;
    for (const auto& entry : sidebar::filter_conversation_previews(previews, text))
        out.push_back(entry.preview.id);
    return out;
}

// A match takes the query's letters in order with gaps allowed: "rt" finds "Scratch" through
// r-a-t. Groups come before scores, and equal scores leave the list's order.
TEST(SidebarFilter, TemporaryThenStarredThenScore_TiesKeepListOrder)
{
    // Ids 5 (temporary), 2 and 6 (starred) form the leading groups; 3 has no name, and 8 has
    // double blanks for the search made of blanks.
    const std::vector<ConversationPreview> previews = {
        preview(1, "Rust lifetimes"),   preview(2, "Trip to Rome", true), preview(3, std::nullopt),
        preview(4, "rust macros"),      preview(5, "Scratch", false, true), preview(6, "Recipes", true),
        preview(7, "roast dinner"),     preview(8, "a  b  c"),
    };
    struct Case {
        std::optional<std::string> search;
        std::vector<std::int64_t> ids;
    };
    // The search of two blanks needs two in the name: "Trip to Rome" (2) has them apart and 8 has
    // four, while "Rust lifetimes" has one and drops out. For "rt", 5 leads as temporary and 2 as
    // starred, and only 4, 7 and 1 are left to the score.
    const Case cases[] = {
        // No search or an empty one: temporary, starred, then list order;
        // an unnamed conversation stays listed.
        {std::nullopt, {5, 2, 6, 1, 3, 4, 7, 8}},
        {"", {5, 2, 6, 1, 3, 4, 7, 8}},
        // Lower case ignores case, though a case-only match scores less.
        {"rust", {4, 1}},
        // Temporary, then starred, outrank better scores.
        {"rt", {5, 2, 4, 7, 1}},
        // An upper-case letter makes every letter count its case.
        {"Rust", {1}},
        {"R", {2, 6, 1}},
        // Blanks are a search too, and an unnamed conversation never matches.
        {"  ", {2, 8}},
        {"zz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(previews, c.search), c.ids) << (c.search ? *c.search : "<none>");

    // Within one group, a higher score comes first.
    EXPECT_EQ(order({preview(1, "xrxuxsxt"), preview(2, "rust")}, "rust"), (std::vector<std::int64_t>{2, 1}));
}

TEST(SidebarFilter, RowLabels)
{
    EXPECT_EQ(sidebar::preview_label(std::nullopt), "Untitled");
    EXPECT_EQ(sidebar::preview_label(SharedString("")), "");
    EXPECT_EQ(sidebar::preview_label(SharedString("Plans")), "Plans");
}

using Sidebar = testing::WindowStoreTest;

// The call returns before the conversation is open, and the tab turns to it only once the threads
// are loaded. So the test waits for the tab and then reads the id and the thread count without
// waiting again.
TEST_F(Sidebar, OpeningLoadsTheThreadsThenSwitchesTheScreen)
{
    auto a = stored("A");
    auto b = stored("B");
    with_app([&](App& app, const AIChatWindowState&) { sidebar::open_conversation_preview(app, *m_state, a); });
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));
    EXPECT_EQ(open_id(), a);
    EXPECT_EQ(open_threads(), 1u);

    // The open conversation's own row does nothing.
    with_app([&](App& app, const AIChatWindowState& s) {
        // The tab is set to 0 by hand so that a switch back would show; with a still open, the
        // second call must leave it at 0.
        xmodels::set_ai_chat_content_tab(app, s.content_tab, 0);
        sidebar::open_conversation_preview(app, *m_state, a);
    });
    drain();
    EXPECT_EQ(tab(), 0);

    with_app([&](App& app, const AIChatWindowState&) { sidebar::open_conversation_preview(app, *m_state, b); });
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));
    EXPECT_EQ(open_id(), b);
}

// The preview list decides whether a row can be opened: the entry is taken out of that list only,
// and the call in the same update already finds it gone.
TEST_F(Sidebar, ARowWhosePreviewIsGoneOpensNothing)
{
    auto a = stored("A");
    with_app([&](App& app, const AIChatWindowState& s) {
        s.conversation_preview_vec_entity.remove_if(app, [&](const ConversationPreview& p) { return p.id == a; });
        sidebar::open_conversation_preview(app, *m_state, a);
    });
    drain();
    EXPECT_EQ(tab(), 0);
    EXPECT_EQ(open_id(), 0);
}

TEST_F(Sidebar, OpeningATemporaryConversationKeepsIt_OtherTemporariesGo)
{
    auto keep = stored("kept", true);
    auto other = stored("other", true);
    with_app([&](App& app, const AIChatWindowState&) { sidebar::open_conversation_preview(app, *m_state, keep); });
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));
    // The clean-up ends in its own time, so it is waited for apart from the tab. The drain after
    // it lets a late deletion of the kept row show up before that row is checked.
    ASSERT_TRUE(settle([&] { return raw("conversations", "id", other) == "no row"; }));
    drain();
    EXPECT_EQ(raw("conversations", "id", keep), fmt::format("integer:{}", keep));
    EXPECT_EQ(open_id(), keep);
    EXPECT_EQ(open_threads(), 1u);
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_TRUE(s.conversation.read(app).is_temporary);
        ASSERT_EQ(s.conversation_preview_vec_entity.read(app).size(), 1u);
    });
}

TEST_F(Sidebar, RenameAndDelete)
{
    auto a = stored("Old");
    auto b = stored("Other");
    with_app([&](App& app, const AIChatWindowState&) { sidebar::open_conversation_preview(app, *m_state, a); });
    ASSERT_TRUE(settle([&] { return tab() == xmodels::AIChatContentTab::conversation; }));

    // Never edited: nothing changes, nothing is written.
    with_app([&](App& app, const AIChatWindowState&) { sidebar::rename_conversation(app, *m_state, a, std::nullopt); });
    drain();
    EXPECT_EQ(raw("conversations", "name", a), "text:Old");

    // The empty text is stored as it is; the row's label is empty.
    with_app([&](App& app, const AIChatWindowState&) { sidebar::rename_conversation(app, *m_state, a, SharedString("")); });
    // raw() tells the empty text, "text:", from NULL, "null:". A rename to nothing must not turn
    // into a missing name, whose label would be the placeholder.
    ASSERT_TRUE(settle([&] { return raw("conversations", "name", a) == "text:"; }));
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation.read(app).name, SharedString(""));
        EXPECT_EQ(sidebar::preview_label(s.conversation_preview_vec_entity.read(app)[0].read(app).name), "");
    });
    // Renaming another conversation leaves the open one's name alone.
    with_app([&](App& app, const AIChatWindowState&) { sidebar::rename_conversation(app, *m_state, b, SharedString("New")); });
    ASSERT_TRUE(settle([&] { return raw("conversations", "name", b) == "text:New"; }));
    // The open name is still the empty text from the step before, so "New" here would mean that
    // b's rename had leaked.
    with_app([&](App& app, const AIChatWindowState& s) { EXPECT_EQ(s.conversation.read(app).name, SharedString("")); });

    // Deleting b, which is not open, still takes the window to the new conversation screen. That
    // shows right after the call, while the row's deletion in the store has to be waited for.
    with_app([&](App& app, const AIChatWindowState&) { sidebar::confirm_delete_conversation(app, *m_state, b); });
    EXPECT_EQ(tab(), xmodels::AIChatContentTab::new_conversation);
    ASSERT_TRUE(settle([&] { return raw("conversations", "id", b) == "no row"; }));
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app).size(), 1u);
    });
}

// The renderer keeps its own filtered rows and refreshes them on two triggers: set_search_text()
// and a change of the preview list. The checks read the rows right after the trigger, without
// waiting.
TEST_F(Sidebar, TheRendererFollowsTheSearchAndThePreviewList)
{
    stored("alpha");
    auto beta = stored("beta");
    auto renderer = m_app->update([&](App& app) {
        return app.new_entity<sidebar::AIChatSidebarRenderer>([] { return sidebar::AIChatSidebarRenderer{}; });
    });
    // Setting up the subscription also fills the rows: the first check follows with no search and
    // no list change in between.
    auto subscription = m_app->update([&](App& app) { return sidebar::observe_conversation_previews(app, renderer, *m_state); });
    auto ids = [&] {
        return m_app->update([&](App& app) {
            std::vector<std::string> out;
            for (const auto& e : renderer.read(app).conversation_previews)
                out.push_back(std::string(e.preview.name->view()));
            return out;
        });
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"alpha", "beta"}));
    m_app->update([&](App& app) { sidebar::set_search_text(app, renderer, *m_state, SharedString("bt")); });
    EXPECT_EQ(ids(), (std::vector<std::string>{"beta"}));
    // Starring through the store operations re-sorts at once.
    stored("better");
    EXPECT_EQ(ids(), (std::vector<std::string>{"beta", "better"}));
    with_app([&](App& app, const AIChatWindowState& s) {
        // "alpha" gets starred as well but stays hidden, as a star does not make a row match.
        // "better" then passes "beta" because starred rows come before the score.
        for (const auto& p : s.conversation_preview_vec_entity.read(app))
            if (p.read(app).id != beta)
                p.update(app, [](ConversationPreview& v, auto&) { v.is_pinned = true; });
        s.conversation_preview_vec_entity.notify(app);
    });
    EXPECT_EQ(ids(), (std::vector<std::string>{"better", "beta"}));
}

// A conversation of three threads: a model chosen in the third column's
// drawer becomes the row's provider at once, and a rename keeps it.
TEST_F(Sidebar, TheRowsProviderFollowsAColumnsModelAtOnceAndARenameKeepsIt)
{
    // stored() makes one thread, so two more give the three columns.
    auto id = stored("Three");
    {
        auto c = connection();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(xdb::thread::create_thread(*c, id, {}));
    }
    open(id);
    auto renderer = m_app->update([&](App& app) {
        return app.new_entity<sidebar::AIChatSidebarRenderer>([] { return sidebar::AIChatSidebarRenderer{}; });
    });
    auto subscription = m_app->update([&](App& app) { return sidebar::observe_conversation_previews(app, renderer, *m_state); });
    auto row_provider = [&] {
        return m_app->update([&](App& app) {
            const auto& rows = renderer.read(app).conversation_previews;
            return rows.empty() || !rows[0].preview.provider_id ? std::string()
                                                                : std::string(rows[0].preview.provider_id->view());
        });
    };
    auto third = with_app([](App& app, const AIChatWindowState& s) {
        const auto threads = s.conversation.read(app).thread_vec_entity.read(app);
        EXPECT_EQ(threads.size(), 3u);
        return threads.back();
    });
    with_app([&](App& app, const AIChatWindowState& s) {
        // The preview list is passed along because the model change also writes the row's
        // provider; the check after it waits for nothing.
        ai_chat_window::xcomponents::xthread::edit_thread::set_model(app, third, SharedString("anthropic"),
                                                                     SharedString("claude"), s.conversation_preview_vec_entity);
    });
    EXPECT_EQ(row_provider(), "anthropic");
    with_app([&](App& app, const AIChatWindowState&) { sidebar::rename_conversation(app, *m_state, id, SharedString("Renamed")); });
    EXPECT_EQ(row_provider(), "anthropic");
    ASSERT_TRUE(settle([&] { return raw("conversations", "provider_id", id) == "text:anthropic"; }));
}

// Each keystroke that extends the query searches only the last matches: the
// rows and their order must be those of a search of the whole list.
TEST_F(Sidebar, ANarrowingSearchGivesTheRowsOfAFreshSearch)
{
    for (const char* name : {"Rust lifetimes", "rust async", "Trip planning", "Résumé review", "RUST build",
                             "crust recipe", "Budget", "rusty bike", "Ruby rust"})
        stored(name);
    auto renderer = m_app->update([&](App& app) {
        return app.new_entity<sidebar::AIChatSidebarRenderer>([] { return sidebar::AIChatSidebarRenderer{}; });
    });
    auto subscription = m_app->update([&](App& app) { return sidebar::observe_conversation_previews(app, renderer, *m_state); });
    auto shown = [&] {
        return m_app->update([&](App& app) {
            std::vector<std::int64_t> out;
            for (const auto& e : renderer.read(app).conversation_previews)
                out.push_back(e.preview.id);
            return out;
        });
    };
    // Searches a plain copy of the current list with the filter alone, which knows of no earlier
    // query; that makes it the measure for the renderer's shortcut.
    auto fresh = [&](const std::string& query) {
        std::vector<ConversationPreview> previews;
        with_app([&](App& app, const AIChatWindowState& s) {
            for (const auto& p : s.conversation_preview_vec_entity.read(app))
                previews.push_back(p.read(app));
        });
        return order(previews, query);
    };
    // Typed in this order: a capital turns to exact case, a deletion and a
    // new start search the whole list again.
    const char* queries[] = {"r", "ru", "rus", "ruS", "ru", "rut", "ruty", "", "R", "RU", "rés", "résu", "b", "bu"};
    // "ruS" needs an r, a u and a capital S in that order, which no name has, so the list is empty
    // and going back to "ru" must bring the rows back. "ruty" narrows "rut" to "rust async" and
    // "rusty bike".
    for (const char* query : queries) {
        m_app->update([&](App& app) { sidebar::set_search_text(app, renderer, *m_state, SharedString(query)); });
        EXPECT_EQ(shown(), fresh(query)) << "after \"" << query << "\"";
    }
    // A change of the list while a query is typed searches it whole again.
    m_app->update([&](App& app) { sidebar::set_search_text(app, renderer, *m_state, SharedString("tr")); });
    with_app([&](App& app, const AIChatWindowState& s) {
        // "Budget" has no r, so it was not among the matches of "tr". After the rename it matches,
        // and a search for "trip" in those old matches alone would miss it.
        for (const auto& p : s.conversation_preview_vec_entity.read(app))
            if (p.read(app).name->view() == "Budget")
                p.update(app, [](ConversationPreview& v, auto&) { v.name = SharedString("Trip budget"); });
        s.conversation_preview_vec_entity.notify(app);
    });
    m_app->update([&](App& app) { sidebar::set_search_text(app, renderer, *m_state, SharedString("trip")); });
    EXPECT_EQ(shown(), fresh("trip"));
    // shown() and fresh() start from the same list, so they would agree even if the rename had
    // never arrived; the renamed row is therefore looked for by name.
    const auto names = m_app->update([&](App& app) {
        std::vector<std::string> out;
        for (const auto& e : renderer.read(app).conversation_previews)
            out.push_back(std::string(e.preview.name->view()));
        return out;
    });
    EXPECT_NE(std::find(names.begin(), names.end(), "Trip budget"), names.end()) << "renamed to match";
}

} // namespace
} // namespace vovud_ai_chat
