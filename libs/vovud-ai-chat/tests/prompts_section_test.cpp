// The Prompts tab over a real store: the grid's rows, cells and search, and
// the drawers' create, update and delete, which change the list only once the
// statement succeeded.

#include <gtest/gtest.h>

#include "settings_fixture.hpp"
#include "vovud-ai-chat/settings_window/prompts_section.hpp"

namespace vovud_ai_chat::testing {
namespace {

using namespace settings_window;
using xdb::prompt::Prompt;

class PromptsSectionTest : public SettingsTest {
protected:
    PromptList prompts()
    {
        return with([](rizu::App&, const AppState& s) { return s.prompts; });
    }
    void fill(std::vector<std::pair<std::string, std::string>> list)
    {
        auto p = prompts();
        m_app->update([&](rizu::App& app) {
            p.clear(app);
            std::int64_t id = 100;
            for (auto& [name, content] : list)
                p.push(app, Prompt{.id = id++, .name = rizu::SharedString(name), .content = rizu::SharedString(content)});
            p.notify(app);
        });
    }
    std::vector<std::string> names()
    {
        auto p = prompts();
        return m_app->update([&](rizu::App& app) {
            std::vector<std::string> out;
            for (const auto& h : p.read(app))
                out.emplace_back(h.read(app).name.view());
            return out;
        });
    }
    std::vector<std::string> row_names(const rizu::Entity<PromptsSectionRenderer>& renderer)
    {
        return m_app->update([&](rizu::App& app) {
            std::vector<std::string> out;
            const auto& rows = renderer.read(app).prompt_store_entity->read(app).rows;
            for (std::size_t i = 0; i < rows.size(); ++i)
                out.emplace_back(prompt_cell(rows, i, 1).text.view());
            return out;
        });
    }
    std::vector<std::string> search(std::optional<std::string> text)
    {
        auto p = prompts();
        return m_app->update([&](rizu::App& app) {
            std::vector<std::string> out;
            std::optional<rizu::SharedString> query;
            if (text)
                query = rizu::SharedString(*text);
            for (const auto& m : search_prompts(app, p, query))
                out.emplace_back(m.name.view());
            return out;
        });
    }
    template <typename F>
    void run(F start)
    {
        bool done = false;
        m_app->update([&](rizu::App& app) {
            app.foreground_executor()
                .spawn([](rizu::Task<void> t, bool* done) -> rizu::Task<void> {
                    co_await std::move(t);
                    *done = true;
                }(start(app), &done))
                .detach();
        });
        ASSERT_TRUE(settle([&] { return done; }));
    }
    rizu::Entity<xtoaster::Toaster> toaster()
    {
        return m_app->update([](rizu::App& app) { return xtoaster::new_toaster(app); });
    }
};

TEST_F(PromptsSectionTest, SearchMatchesNamesWithSmartCaseBestFirstInAStableOrder)
{
    fill({{"Translate", "to French"}, {"Summarize", "the text, then translate"}, {"tldr", ""}, {"trim", "x"}});
    const auto list = prompts();
    EXPECT_EQ(search(std::nullopt), (std::vector<std::string>{"Translate", "Summarize", "tldr", "trim"}));
    EXPECT_EQ(search(""), (std::vector<std::string>{"Translate", "Summarize", "tldr", "trim"}));
    // Names only: "Summarize" holds "tr" in its content, not its name.
    auto tr = search("tr");
    EXPECT_EQ(std::set<std::string>(tr.begin(), tr.end()), (std::set<std::string>{"Translate", "tldr", "trim"}));
    EXPECT_EQ(search("Tr"), std::vector<std::string>{"Translate"}) << "a capital matches case exactly";
    EXPECT_EQ(search("zz"), std::vector<std::string>{});
}

TEST_F(PromptsSectionTest, GridRowsNumberFromOneAndFollowTheListAndTheSearch)
{
    fill({{"Alpha", "first line\nsecond line"}, {"Beta", "one line"}});
    const auto list = prompts();
    auto renderer = m_app->update([&](rizu::App& app) { return create_prompts_section_renderer(app, list); });
    auto rows = m_app->update([&](rizu::App& app) { return renderer.read(app).prompt_store_entity->read(app).rows; });
    ASSERT_EQ(rows.size(), 2u);
    struct Cell {
        std::size_t row, column;
        PromptCell::Kind kind;
        std::string_view text;
        std::int64_t key;
    };
    const Cell cells[] = {
        {0, 0, PromptCell::Kind::Index, "1", 100},
        {0, 1, PromptCell::Kind::Data, "Alpha", 100},
        {0, 2, PromptCell::Kind::Data, "first line\nsecond line", 100},
        {0, 3, PromptCell::Kind::Actions, "", 100},
        {1, 0, PromptCell::Kind::Index, "2", 101},
        {1, 2, PromptCell::Kind::Data, "one line", 101},
        {2, 1, PromptCell::Kind::Empty, "", 0},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(fmt::format("row {} column {}", c.row, c.column));
        auto cell = prompt_cell(rows, c.row, c.column);
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.text.view(), c.text);
        EXPECT_EQ(cell.key, c.key);
    }
    const auto& columns = prompt_columns();
    EXPECT_EQ(columns[1].name.view(), "Name");
    EXPECT_EQ(columns[2].default_width, 230);
    EXPECT_TRUE(columns[0].is_pinned);

    // A search narrows the rows and numbers them again from 1.
    m_app->update([&](rizu::App& app) { set_search_text(app, renderer, rizu::SharedString("bet")); });
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_EQ(row_names(renderer), std::vector<std::string>{"Beta"});
    rows = m_app->update([&](rizu::App& app) { return renderer.read(app).prompt_store_entity->read(app).rows; });
    EXPECT_EQ(prompt_cell(rows, 0, 0).text.view(), "1");

    // A new prompt shows only when its name matches.
    auto t = toaster();
    for (std::string name : {"Gamma", "Better"}) {
        auto drawer = m_app->update([&](rizu::App& app) {
            auto d = open_new_prompt_drawer(app);
            set_drawer_name(app, d, rizu::SharedString(name));
            return d;
        });
        run([&](rizu::App& app) { return confirm_prompt_drawer(app, drawer, list, t); });
    }
    EXPECT_EQ(row_names(renderer), (std::vector<std::string>{"Better", "Beta"})) << "equal scores keep list order";
    m_app->update([&](rizu::App& app) { set_search_text(app, renderer, rizu::SharedString("")); });
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_EQ(row_names(renderer), (std::vector<std::string>{"Better", "Gamma", "Alpha", "Beta"}));
}

TEST_F(PromptsSectionTest, CreateUpdateAndDeleteReachTheStoreThenTheList)
{
    fill({});
    const auto list = prompts();
    auto t = toaster();
    // An apostrophe is stored as typed; the second prompt goes above the first.
    for (auto [name, content] : {std::pair{"it's", "don't \"quote\" me; DROP TABLE prompts;--"}, std::pair{"", ""}}) {
        auto drawer = m_app->update([&](rizu::App& app) {
            auto d = open_new_prompt_drawer(app);
            set_drawer_name(app, d, rizu::SharedString(name));
            set_drawer_content(app, d, rizu::SharedString(content));
            return d;
        });
        run([&](rizu::App& app) { return confirm_prompt_drawer(app, drawer, list, t); });
        EXPECT_FALSE(m_app->update([&](rizu::App& app) { return drawer.read(app).is_open; }));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"", "it's"}));
    auto ids = m_app->update([&](rizu::App& app) {
        std::vector<std::int64_t> out;
        for (const auto& h : list.read(app))
            out.push_back(h.read(app).id);
        return out;
    });
    EXPECT_EQ(raw("prompts", "name", ids[1]), "text:it's");
    EXPECT_EQ(raw("prompts", "content", ids[1]), "text:don't \"quote\" me; DROP TABLE prompts;--");
    EXPECT_EQ(raw("prompts", "name", ids[0]), "text:");

    // Edit starts from the prompt's texts and saves in place.
    auto edit = m_app->update([&](rizu::App& app) { return open_edit_prompt_drawer(app, list, ids[1]); });
    EXPECT_EQ(m_app->update([&](rizu::App& app) { return edit.read(app).name; }).view(), "it's");
    m_app->update([&](rizu::App& app) { set_drawer_name(app, edit, rizu::SharedString("it is")); });
    run([&](rizu::App& app) { return confirm_prompt_drawer(app, edit, list, t); });
    EXPECT_EQ(names(), (std::vector<std::string>{"", "it is"}));
    EXPECT_EQ(raw("prompts", "name", ids[1]), "text:it is");

    // An id gone meanwhile opens empty and changes nothing.
    auto ghost = m_app->update([&](rizu::App& app) { return open_edit_prompt_drawer(app, list, 999999); });
    EXPECT_EQ(m_app->update([&](rizu::App& app) { return ghost.read(app).content; }).view(), "");
    run([&](rizu::App& app) { return confirm_prompt_drawer(app, ghost, list, t); });
    EXPECT_EQ(names(), (std::vector<std::string>{"", "it is"}));

    run([&](rizu::App& app) { return confirm_delete_prompt(app, ids[0], list, t); });
    EXPECT_EQ(names(), std::vector<std::string>{"it is"});
    EXPECT_EQ(raw("prompts", "name", ids[0]), "no row");
    EXPECT_TRUE(m_app->update([&](rizu::App& app) { return xtoaster::toast_texts(t, app); }).empty());
}

TEST_F(PromptsSectionTest, AFailedStoreKeepsTheDrawerOpenWithItsTextAndShowsAToast)
{
    fill({{"kept", ""}});
    const auto list = prompts();
    auto t = toaster();
    xdb::detail::reset_main_db_for_testing();
    xdb::publish_main_db(std::unexpected(xstd::Error("the database is unavailable")));
    auto drawer = m_app->update([&](rizu::App& app) {
        auto d = open_new_prompt_drawer(app);
        set_drawer_name(app, d, rizu::SharedString("typed name"));
        set_drawer_content(app, d, rizu::SharedString("typed content"));
        return d;
    });
    run([&](rizu::App& app) { return confirm_prompt_drawer(app, drawer, list, t); });
    auto d = m_app->update([&](rizu::App& app) { return drawer.read(app); });
    EXPECT_TRUE(d.is_open);
    EXPECT_FALSE(d.is_saving);
    EXPECT_EQ(d.name.view(), "typed name");
    EXPECT_EQ(d.content.view(), "typed content");
    EXPECT_EQ(names(), std::vector<std::string>{"kept"});
    run([&](rizu::App& app) { return confirm_delete_prompt(app, 100, list, t); });
    EXPECT_EQ(names(), std::vector<std::string>{"kept"});
    EXPECT_EQ(m_app->update([&](rizu::App& app) { return xtoaster::toast_texts(t, app); }),
              std::vector<std::string>{"the database is unavailable"})
        << "the second failure is counted on the first one's toast";
    xdb::detail::reset_main_db_for_testing();
    xdb::publish_main_db(pool());
}

} // namespace
} // namespace vovud_ai_chat::testing
