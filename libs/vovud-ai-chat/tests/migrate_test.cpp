#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "store_fixture.hpp"
#include "vovud-ai-chat/store/migrate.hpp"
#include "vovud-ai-chat/store/seed_prompts.hpp"
#include "xdb/init.hpp"
#include "xlog/capture.hpp"

namespace vovud_ai_chat {
namespace {

using testing::StoreTest;
using testing::TempDir;

std::string hex(std::span<const std::uint8_t> bytes)
{
    std::string out;
    for (auto b : bytes)
        out += fmt::format("{:02x}", b);
    return out;
}

TEST(Migrations, RenderTheStoredStatementTextsExactly)
{
    auto list = xdb::migrations();
    ASSERT_EQ(list.size(), 22u);
    struct Case {
        int version;
        std::string_view description;
        std::string_view sql;
    };
    const Case cases[] = {
        {0, "Create conversations table",
         R"(CREATE TABLE IF NOT EXISTS "conversations" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "name" varchar, "provider_id" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP ))"},
        {1, "Create threads table",
         R"(CREATE TABLE IF NOT EXISTS "threads" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "conversation_id" integer NOT NULL, "provider_id" varchar, "model_id" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY ("conversation_id") REFERENCES "conversations" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))"},
        {2, "Create messages table",
         R"(CREATE TABLE IF NOT EXISTS "messages" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "thread_id" integer NOT NULL, "role" varchar NOT NULL, "content" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY ("thread_id") REFERENCES "threads" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))"},
        {3, "Create thread message context limit column", R"(ALTER TABLE "threads" ADD COLUMN "message_context_limit" integer)"},
        {5, "Create thread temperature column", R"(ALTER TABLE "threads" ADD COLUMN "temperature" double)"},
        {10, "Create thread conversation id index", R"(CREATE INDEX "threads_conversation_id_idx" ON "threads" ("conversation_id"))"},
        {12, "Create prompts table",
         R"(CREATE TABLE IF NOT EXISTS "prompts" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "name" varchar, "content" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP ))"},
        {14, "Create thread system prompt", R"(ALTER TABLE "threads" ADD COLUMN "system_prompt" varchar)"},
        {19, "Create conversation is temporary index", R"(CREATE INDEX "conversations_is_temporary_idx" ON "conversations" ("is_temporary"))"},
        {21, "Create message provider message id", R"(ALTER TABLE "messages" ADD COLUMN "provider_message_id" boolean)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(list[c.version].version, c.version);
        EXPECT_EQ(list[c.version].description, c.description);
        EXPECT_EQ(list[c.version].sql, c.sql);
    }
}

// Every database records these checksums: a change of any migration text,
// the seeded prompts included, makes existing databases refuse to start.
TEST(Migrations, ChecksumsArePinned)
{
    auto list = xdb::migrations();
    const std::string_view prefixes[] = {
        "7cdda3075a624f2a1c3af199", "0e888782be51b10377f3a2cf", "4eb4a49a5cfca423b2fb3c34",
        "392f4ca0c0d2be12c0b1d02e", "602c80905746dc05cb1e934b", "b414e661e0aff85d6d619cf3",
        "96196aab21857a73334f410a", "33b03cfd2989a209d10544e1", "b6639dba9cbd52a26a034302",
        "4101b3527ec1e4a7dabcdda3", "758c8f2a589beab3561bc9b5", "75b99373cc3e577f1370631f",
        "bb076697a5a66db2a715b5b6", "SEED",                     "fce35643bdecd87e724badad",
        "2ac85b08e4e71117a4a54dff", "f8e9702ba99bc51235e4b540", "4b63b8ec9fe42c86a1dd2aaf",
        "ccd0fb95f5a0a293f069e0e3", "655cb8328bc8a61040bcdc98", "33c3a1af34ecb659b4458616",
        "ab1111b0c2ab1f90e7838eac",
    };
    for (std::size_t v = 0; v < list.size(); ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(list[v].checksum, ::xdb::sha384(list[v].sql));
        if (v != 13) {
            EXPECT_EQ(hex(list[v].checksum).substr(0, 24), prefixes[v]);
        }
    }
    EXPECT_EQ(hex(list[13].checksum), "1295e00871f5a2c475774d359aca32ac04d0872f70daae7d5ce9e28218387bb36a32217221258ff4fc1deb40340b4917");
}

TEST(SeedPrompts, KeepTheirOrderNamesAndQuotedTexts)
{
    auto prompts = xdb::seed_prompts();
    ASSERT_EQ(prompts.size(), 218u);
    EXPECT_EQ(prompts.front().name, "Ethereum Developer");
    EXPECT_EQ(prompts.back().name, "Explainer with Analogies");
    std::set<std::string_view> names;
    for (const auto& p : prompts) {
        names.insert(p.name);
        EXPECT_GE(p.content.size(), 115u) << p.name;
        EXPECT_LE(p.content.size(), 2334u * 3) << p.name;
    }
    EXPECT_EQ(names.size(), 214u);
    EXPECT_EQ(prompts[163].name, "Note-Taking assistant");
    EXPECT_EQ(prompts[201].name, "Note-Taking Assistant");
    EXPECT_EQ(prompts[195].name, "Children's Book Creator");
    EXPECT_EQ(prompts[202].content,
              "Act as a Nutritionist and create a healthy recipe for a vegan dinner. Include ingredients, "
              "step-by-step instructions, and nutritional information such as calories and macros.");
    const std::string sql = xdb::insert_prompts_sql();
    EXPECT_TRUE(sql.starts_with(R"(INSERT INTO "prompts" ("name", "content") VALUES ('Ethereum Developer', ')"));
    EXPECT_NE(sql.find(
                  "('Salesperson', 'I want you to act as a Salesperson. Try to market something to me, but make "
                  "what you''re trying to market look more valuable than it is and convince me to buy it. Now "
                  "I''m going to pretend you''re calling me on the phone and ask what you''re calling for. "
                  "Hello, what did you call for?')"),
              std::string::npos);
    EXPECT_NE(sql.find("'Children''s Book Creator'"), std::string::npos);
    EXPECT_EQ(std::ranges::count(prompts.back().content, '\n'), 16);
    EXPECT_TRUE(sql.ends_with("\"how a computer's memory cache works\".')") == false);
    EXPECT_TRUE(sql.ends_with("\"how a computer''s memory cache works\".')"));
}

std::int64_t count(const ::xdb::Pool& pool, std::string_view sql)
{
    auto c = pool.acquire();
    auto stmt = c.value()->prepare(sql);
    EXPECT_TRUE(stmt.value().step().value());
    return stmt->int64(0);
}

TEST(MainDb, FirstStartCreatesTheFileInWalModeWithEveryMigration)
{
    TempDir dir;
    xlog::LogCapture capture;
    auto pool = xdb::open_main_db(dir.path());
    ASSERT_TRUE(pool) << pool.error().to_string();
    auto path = dir.path() / "db" / "main.sqlite";
    EXPECT_TRUE(std::filesystem::exists(path));

    auto c = pool->acquire().value();
    auto mode = c->prepare("PRAGMA journal_mode").value();
    ASSERT_TRUE(mode.step().value());
    EXPECT_EQ(mode.text(0), "wal");

    auto rows = c->prepare(fmt::format("SELECT version, checksum, success FROM {} ORDER BY version",
                                       ::xdb::migrations_table))
                    .value();
    auto list = xdb::migrations();
    std::size_t n = 0;
    while (rows.step().value()) {
        EXPECT_EQ(rows.int64(0), static_cast<std::int64_t>(n));
        auto blob = rows.blob(1);
        EXPECT_TRUE(std::equal(blob.begin(), blob.end(), list[n].checksum.begin(), list[n].checksum.end()));
        EXPECT_EQ(rows.int64(2), 1);
        ++n;
    }
    EXPECT_EQ(n, 22u);

    std::vector<std::string> order;
    for (const auto& r : capture.records()) {
        if (r.target == "vovud_ai_chat::xdb::init" || r.target == "xdb::init")
            order.push_back(r.message.substr(0, r.message.find(": ")));
    }
    const std::vector<std::string> expected = {"init main db", "xdb::init", "db is being created",
                                               "db is created successfully", "main db migrated"};
    EXPECT_EQ(order, expected);
}

TEST(MainDb, NewDatabaseHoldsTheSeededPrompts)
{
    TempDir dir;
    auto pool = xdb::open_main_db(dir.path()).value();
    auto c = pool.acquire().value();
    auto rows = c->prepare(R"(SELECT "id", "name", "content" FROM "prompts" ORDER BY "id")").value();
    auto seeds = xdb::seed_prompts();
    std::size_t n = 0;
    while (rows.step().value()) {
        ASSERT_LT(n, seeds.size());
        EXPECT_EQ(rows.int64(0), static_cast<std::int64_t>(n + 1));
        EXPECT_EQ(rows.text(1), seeds[n].name);
        EXPECT_EQ(rows.text(2), seeds[n].content);
        ++n;
    }
    EXPECT_EQ(n, 218u);
    EXPECT_EQ(count(pool, R"(SELECT COUNT(DISTINCT "name") FROM "prompts")"), 214);
}

TEST(MainDb, SecondStartFindsTheDatabaseAndKeepsDeletedPromptsDeleted)
{
    TempDir dir;
    {
        auto pool = xdb::open_main_db(dir.path()).value();
        auto c = pool.acquire().value();
        ASSERT_TRUE(c->execute(R"(DELETE FROM "prompts")"));
    }
    xlog::LogCapture capture;
    auto pool = xdb::open_main_db(dir.path());
    ASSERT_TRUE(pool) << pool.error().to_string();
    EXPECT_EQ(count(*pool, R"(SELECT COUNT(*) FROM "prompts")"), 0);
    bool present = false;
    for (const auto& r : capture.records())
        present |= r.message.starts_with("db is already present: db_path=");
    EXPECT_TRUE(present);
}

TEST(MainDb, DatabaseAtVersion12IsMigratedToTheLatest)
{
    TempDir dir;
    auto db_dir = dir.path() / "db";
    std::filesystem::create_directories(db_dir);
    {
        auto pool = ::xdb::init(db_dir / "main.sqlite").value();
        auto list = xdb::migrations();
        list.resize(13);
        ASSERT_TRUE(::xdb::migrate(pool, list));
        auto c = pool.acquire().value();
        ASSERT_TRUE(c->execute(R"(INSERT INTO "conversations" ("name") VALUES (?))", std::string("old")));
        pool.close();
    }
    auto pool = xdb::open_main_db(dir.path());
    ASSERT_TRUE(pool) << pool.error().to_string();
    EXPECT_EQ(count(*pool, fmt::format("SELECT COUNT(*) FROM {}", ::xdb::migrations_table)), 22);
    EXPECT_EQ(count(*pool, R"(SELECT COUNT(*) FROM "prompts")"), 218);
    EXPECT_EQ(count(*pool, R"(SELECT COUNT(*) FROM "conversations" WHERE "is_pinned" IS NULL AND "is_temporary" IS NULL AND "is_web_search_enabled" IS NULL)"), 1);
    EXPECT_EQ(count(*pool, R"(SELECT COUNT(*) FROM sqlite_schema WHERE type = 'index' AND name = 'conversations_is_temporary_idx')"), 1);
}

TEST(MainDb, RefusesAModifiedOrUnknownMigration)
{
    struct Case {
        std::string_view tamper;
        std::string_view message;
    };
    const Case cases[] = {
        {"UPDATE {} SET checksum = zeroblob(48) WHERE version = 5",
         "main db should be initialized: migration 5 was previously applied but has been modified"},
        {"INSERT INTO {} (version, description, success, checksum, execution_time) VALUES (22, 'future', TRUE, zeroblob(48), -1)",
         "main db should be initialized: migration 22 was previously applied but is missing in the resolved migrations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tamper);
        TempDir dir;
        {
            auto pool = xdb::open_main_db(dir.path()).value();
            auto conn = pool.acquire().value();
            ASSERT_TRUE(conn->execute(fmt::format(fmt::runtime(c.tamper), ::xdb::migrations_table)));
        }
        auto pool = xdb::open_main_db(dir.path());
        ASSERT_FALSE(pool);
        EXPECT_EQ(pool.error().to_string(), c.message);
    }
}

TEST(MainDb, BadFilesAndFoldersAreErrorsNotCrashes)
{
    {
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "db");
        std::ofstream(dir.path() / "db" / "main.sqlite") << "this is not a database, just some text of a user";
        auto pool = xdb::open_main_db(dir.path());
        ASSERT_FALSE(pool);
        EXPECT_EQ(pool.error().message(), "The chat database is not usable");
        EXPECT_NE(pool.error().to_string().find((dir.path() / "db" / "main.sqlite").native()), std::string::npos)
            << pool.error().to_string();
    }
    {
        TempDir dir;
        std::ofstream(dir.path() / "db") << "a file where the folder should be";
        auto pool = xdb::open_main_db(dir.path());
        ASSERT_FALSE(pool);
        EXPECT_TRUE(pool.error().to_string().starts_with("db dir should be created"));
    }
}

} // namespace
} // namespace vovud_ai_chat
