/*
 * Gives each test a store in a folder of its own and a way to read single stored values back as
 * text. StoreTest opens the store in SetUp() and hands out connections from its pool; TempDir
 * makes the folder and deletes it at the end.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "vovud-ai-chat/store/main_db.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat::testing {

// A fresh data folder per test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vovud-store-XXXXXX").string();
        // mkdtemp() writes the final name over the X's, so the pattern must be writable.
        char* made = ::mkdtemp(pattern.data());
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir()
    {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A migrated store in its own data folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pool = xdb::open_main_db(m_dir.path());
        ASSERT_TRUE(pool) << pool.error().to_string();
        m_pool.emplace(std::move(*pool));
    }

    const ::xdb::Pool& pool() const { return *m_pool; }
    ::xdb::PooledConnection connection() const
    {
        auto c = m_pool->acquire();
        if (!c)
            throw std::runtime_error(c.error().to_string());
        return std::move(*c);
    }
    const std::filesystem::path& data_dir() const { return m_dir.path(); }

    // A stored value as SQL shows it, "class:text" ("null:" for NULL), or
    // "no row".
    std::string raw(std::string_view table, std::string_view column, std::int64_t id) const
    {
        auto c = connection();
        // The empty text gives "text:" and so stays apart from NULL; a stored 1 reads "integer:1".
        auto stmt = c->prepare(fmt::format(R"(SELECT typeof("{1}") || ':' || coalesce("{1}", '') FROM "{0}" WHERE "id" = ?)",
                                           table, column));
        if (!stmt || !stmt->bind_all(id))
            return "bad query";
        auto row = stmt->step();
        return row && *row ? stmt->text(0) : "no row";
    }

    // Declared before the pool, so that the pool is destroyed first and its folder removed after
    // it.
    TempDir m_dir;
    std::optional<::xdb::Pool> m_pool;
};

} // namespace vovud_ai_chat::testing
