/*
 * Opens the chat database and shares the one result with the whole process. init_main_db opens and
 * migrates it, settles replies left from the last run and publishes the pool, or the error, into a
 * single cell. main_db blocks until that has happened, so some thread must run init_main_db.
 * Errors are published too, as waiting callers would otherwise never wake.
 */
#include "vovud-ai-chat/store/main_db.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>

#include "main_db_cell.hpp"
#include "query.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/migrate.hpp"
#include "xdb/init.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb {

namespace {

constexpr std::string_view main_db_log = "vovud_ai_chat::xdb::init";

enum : std::uint32_t { Empty = 0, Filled = 1 };

// The value is written under the mutex before state turns Filled; readers take no lock and touch
// it only after they have seen Filled.
struct Cell {
    std::atomic<std::uint32_t> state{Empty};
    std::mutex mutex;
    std::optional<xstd::Result<::xdb::Pool>> value;
};

Cell& cell()
{
    static Cell c;
    return c;
}

// A file that exists must open and read as a database before the pool is
// built: a foreign or corrupt file is reported instead of stopping the
// process while connecting.
xstd::Result<void> check_existing_file(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return {};
    ::xdb::ConnectOptions options;
    options.filename = path.native();
    options.mode = ::xdb::OpenMode::ReadWrite;
    auto connection = XSTD_TRY(::xdb::Connection::open(options));
    // SQLite does not read the file when opening it; this query makes it read the header and
    // schema, so a file that is no database fails here.
    auto stmt = XSTD_TRY(connection.prepare("SELECT count(*) FROM sqlite_schema"));
    STORE_TRY_VOID(stmt.step());
    return {};
}

// SQLite's words for a file that another connection holds locked.
bool is_locked(const xstd::Error& error)
{
    const std::string text = error.to_string();
    return text.find("database is locked") != std::string::npos ||
           text.find("database table is locked") != std::string::npos;
}

constexpr std::string_view in_use = "The chat database is in use by another program";

} // namespace

// Only opens and prepares; the result reaches other callers through publish_main_db. The tables
// for replies are created after the migration, and any failing step ends the work with its error.
xstd::Result<::xdb::Pool> open_main_db(const std::filesystem::path& data_dir)
{
    XLOG_DEBUG(main_db_log, "init main db");
    std::filesystem::path db_dir = data_dir / "db";
    std::error_code ec;
    std::filesystem::create_directories(db_dir, ec);
    if (ec)
        return xstd::errf("db dir should be created: {}: {}", db_dir.native(), ec.message());
    std::filesystem::path path = db_dir / "main.sqlite";

    // The toast shows the outer link: short, with the path below it.
    if (auto checked = check_existing_file(path); !checked) {
        // Worked out first, because the error is moved away in the next statement.
        const bool locked = is_locked(checked.error());
        return xstd::err(std::move(checked.error())
                             .context(path.native())
                             .context(std::string(locked ? in_use : std::string_view("The chat database is not usable"))));
    }
    auto pool = XSTD_TRY(::xdb::init(path));
    if (auto migrated = migrate(pool); !migrated) {
        if (is_locked(migrated.error()))
            return xstd::err(std::move(migrated.error()).context(path.native()).context(std::string(in_use)));
        return xstd::err(std::move(migrated.error()).context("main db should be initialized"));
    }
    {
        auto connection = XSTD_TRY(pool.acquire());
        // The second step runs only if the first succeeded, so one check below covers both.
        auto created = message::create_unfinished_replies(*connection);
        if (created)
            created = message::create_reply_text_tails(*connection);
        if (!created) {
            if (is_locked(created.error()))
                return xstd::err(std::move(created.error()).context(path.native()).context(std::string(in_use)));
            return std::unexpected(std::move(created.error()));
        }
    }
    XLOG_DEBUG(main_db_log, "main db migrated");
    return pool;
}

// The first result wins: a later call finds the cell Filled and drops its own pool.
void publish_main_db(xstd::Result<::xdb::Pool> pool)
{
    Cell& c = cell();
    {
        std::lock_guard lock(c.mutex);
        // Relaxed is enough here, as the mutex already orders this load with the store below.
        if (c.state.load(std::memory_order_relaxed) == Filled)
            return;
        c.value.emplace(std::move(pool));
        // The release pairs with the acquire in main_db_wait, so a thread that sees Filled also
        // sees the finished value.
        c.state.store(Filled, std::memory_order_release);
    }
    c.state.notify_all();
}

void init_main_db(const std::filesystem::path& data_dir)
{
    auto pool = open_main_db(data_dir);
    if (!pool)
        XLOG_ERROR(main_db_log, "{}", pool.error().debug_string());
    // Nothing runs yet: a reply still running in the store was cut when the
    // program last stopped.
    if (pool) {
        // The lambda gives XSTD_TRY something to return from, so a failure ends only this step; it
        // is logged and the pool is published all the same.
        auto marked = [&]() -> xstd::Result<void> {
            auto connection = XSTD_TRY(pool->acquire());
            // Left unfolded, the text still reads: it only waits longer.
            if (auto folded = message::fold_reply_text_tails(*connection); !folded)
                XLOG_ERROR(main_db_log, "{}", folded.error().debug_string());
            return message::mark_cut_replies(*connection, message::cut_reply_failure);
        }();
        if (!marked)
            XLOG_ERROR(main_db_log, "{}", marked.error().debug_string());
    }
    // Comes last, so nobody gets the pool through main_db() while old replies are still being
    // marked; one marked later could belong to the current run.
    publish_main_db(std::move(pool));
}

// Returns at once when the cell is Filled. wait sleeps only while the state is Empty, and the loop
// then checks it again.
void main_db_wait()
{
    Cell& c = cell();
    while (c.state.load(std::memory_order_acquire) != Filled)
        c.state.wait(Empty, std::memory_order_acquire);
}

xstd::Result<::xdb::Pool> main_db()
{
    main_db_wait();
    // Filled once and never changed afterwards: reading needs no lock.
    return *cell().value;
}

// Waits for the opening as well. If that failed, there is no pool and nothing to close.
void close_main_db()
{
    if (auto pool = main_db())
        pool->close();
}

// No other thread may be inside main_db() meanwhile, as it reads the value without the lock. Later
// callers block until a new result is published.
void detail::reset_main_db_for_testing()
{
    Cell& c = cell();
    std::lock_guard lock(c.mutex);
    c.value.reset();
    c.state.store(Empty, std::memory_order_release);
}

} // namespace vovud_ai_chat::xdb
