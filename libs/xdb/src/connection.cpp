/*
 * Wraps SQLite's C API in owning objects whose failures come back as xstd::Result.
 * Connection::open gives a configured handle, prepare turns one SQL statement into a Statement,
 * and that is bound, stepped and read column by column. Parameters count from 1 and columns from
 * 0, as in SQLite. Connections are opened without SQLite's own mutex, so a connection and its
 * statements must not be used by two threads at once. A Transaction borrows its Connection by
 * pointer, so the Connection has to stay in place until the transaction ends.
 */
#include "xdb/connection.hpp"

#include <sqlite3.h>

#include "try_void.hpp"

#include <utility>

namespace xdb {

// SQLite leaves the handle null when it cannot even allocate the connection, so there is no
// message to read then.
std::string last_error(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "out of memory";
}

// --- Statement ---------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_db(std::exchange(other.m_db, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

// Finalizing a null statement is a no-op in SQLite, so a moved-from Statement needs no check here.
Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

xstd::Result<void> Statement::check_bind(int rc, int index)
{
    if (rc != SQLITE_OK)
        return xstd::errf("cannot bind parameter {}: {}", index, last_error(m_db));
    return {};
}

xstd::Result<void> Statement::bind(int index, Null)
{
    return check_bind(sqlite3_bind_null(m_stmt, index), index);
}

xstd::Result<void> Statement::bind(int index, std::int64_t value)
{
    return check_bind(sqlite3_bind_int64(m_stmt, index, value), index);
}

xstd::Result<void> Statement::bind(int index, double value)
{
    return check_bind(sqlite3_bind_double(m_stmt, index, value), index);
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view may die before step
// runs. The length is passed along because a string_view need not end in a zero byte.
xstd::Result<void> Statement::bind(int index, std::string_view text)
{
    return check_bind(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                          SQLITE_UTF8),
                      index);
}

xstd::Result<void> Statement::bind(int index, Blob blob)
{
    // A null data pointer would bind NULL instead of an empty blob.
    static const std::uint8_t empty = 0;
    const void* data = blob.bytes.empty() ? &empty : blob.bytes.data();
    return check_bind(sqlite3_bind_blob64(m_stmt, index, data, blob.bytes.size(), SQLITE_TRANSIENT),
                      index);
}

xstd::Result<void> Statement::bind(int index, const Value& value)
{
    return std::visit(
        [&](const auto& v) -> xstd::Result<void> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::vector<std::uint8_t>>)
                return bind(index, Blob{v});
            else
                return bind(index, v);
        },
        value);
}

// Binds by position, shifting from the span's 0-based index to SQLite's 1-based one: the values 1,
// "two" and Null go to parameters 1, 2 and 3. The first failure stops the loop and leaves earlier
// parameters bound.
xstd::Result<void> Statement::bind_values(std::span<const Value> values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        XDB_TRY_VOID(bind(static_cast<int>(i) + 1, values[i]));
    return {};
}

xstd::Result<bool> Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is fetched before the reset, while it still describes this failure; the reset
    // then makes the statement ready to run again.
    auto message = last_error(m_db);
    sqlite3_reset(m_stmt);
    return xstd::err(std::move(message));
}

// Steps to the end and discards the rows. The statement is reset on success here and on failure
// inside step, so it can be run again either way; its bindings survive until they are cleared or
// replaced.
xstd::Result<void> Statement::run()
{
    while (XSTD_TRY(step())) {
    }
    reset();
    return {};
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

void Statement::clear_bindings()
{
    sqlite3_clear_bindings(m_stmt);
}

int Statement::column_count() const
{
    return sqlite3_column_count(m_stmt);
}

std::string_view Statement::column_name(int column) const
{
    const char* name = sqlite3_column_name(m_stmt, column);
    return name ? name : "";
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

// column_text must come before column_bytes: it may convert the value to UTF-8, and the size has
// to be that of the converted text. NULL reads as an empty string; optional_text tells the two
// apart.
std::string Statement::text(int column) const
{
    auto data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::vector<std::uint8_t> Statement::blob(int column) const
{
    auto data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, column));
    int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

std::optional<std::int64_t> Statement::optional_int64(int column) const
{
    if (is_null(column))
        return std::nullopt;
    return int64(column);
}

std::optional<std::string> Statement::optional_text(int column) const
{
    if (is_null(column))
        return std::nullopt;
    return text(column);
}

std::string_view Statement::sql() const
{
    const char* s = sqlite3_sql(m_stmt);
    return s ? s : "";
}

// --- ConnectOptions ----------------------------------------------------------

xstd::Result<ConnectOptions> ConnectOptions::parse(std::string_view text)
{
    // Reads an optional scheme, a path and an optional query: "sqlite:a.db?mode=rwc" gives the
    // file name a.db and mode ReadWriteCreate.
    ConnectOptions options;
    for (std::string_view prefix : {"sqlite://", "sqlite:"}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            break;
        }
    }
    if (auto q = text.find('?'); q != std::string_view::npos) {
        std::string_view query = text.substr(q + 1);
        text = text.substr(0, q);
        while (!query.empty()) {
            auto amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            auto eq = pair.find('=');
            std::string_view key = pair.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
            if (key != "mode")
                return xstd::errf("unknown database option: {}", key);
            if (value == "ro")
                options.mode = OpenMode::ReadOnly;
            else if (value == "rw")
                options.mode = OpenMode::ReadWrite;
            else if (value == "rwc")
                options.mode = OpenMode::ReadWriteCreate;
            else if (value == "memory")
                options.mode = OpenMode::Memory;
            else
                return xstd::errf("unknown database mode: {}", value);
        }
    }
    // The special name beats a mode from the query, so ":memory:?mode=ro" is still Memory. An
    // empty path passes in Memory mode alone, and open then fills in the name.
    if (text == ":memory:")
        options.mode = OpenMode::Memory;
    if (text.empty() && options.mode != OpenMode::Memory)
        return xstd::err("database path is empty");
    options.filename = std::string(text);
    return options;
}

// --- Connection --------------------------------------------------------------

xstd::Result<Connection> Connection::open(const ConnectOptions& options)
{
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    std::string filename = options.filename;
    switch (options.mode) {
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::Memory:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY;
        if (filename.empty())
            filename = ":memory:";
        break;
    }
    // A file name is never read as a URI: "file:" names in the path stay plain.
    if (options.mode != OpenMode::Memory)
        flags &= ~SQLITE_OPEN_URI;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(filename.c_str(), &db, flags, nullptr);
    // The handle is wrapped before rc is checked because SQLite normally returns one even when
    // opening fails, and it still has to be closed. The error text is read before connection is
    // destroyed.
    Connection connection(db);
    if (rc != SQLITE_OK)
        return xstd::errf("cannot open database {}: {}", filename, last_error(db));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busy_timeout_ms);

    std::string pragmas = options.foreign_keys ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;";
    if (options.mode != OpenMode::ReadOnly && options.mode != OpenMode::Memory) {
        pragmas += options.journal_mode == JournalMode::Wal ? "PRAGMA journal_mode = WAL;"
                                                            : "PRAGMA journal_mode = DELETE;";
        pragmas += "PRAGMA synchronous = FULL;";
    }
    XDB_TRY_VOID(xstd::context(connection.execute_batch(pragmas), "cannot set up database connection"));
    return connection;
}

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

// sqlite3_close_v2 accepts null, and with statements still unfinalized it puts off the real close
// until the last of them is finalized. A Statement may therefore be destroyed after its
// Connection.
Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

xstd::Result<Statement> Connection::prepare(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        return xstd::err(last_error(m_db));
    if (!stmt)
        return xstd::err("statement is empty");
    // Owned from here on, so the refusal below finalizes it.
    Statement statement(stmt, m_db);
    // A second statement after the first would be silently ignored.
    for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';')
            return xstd::err("only one statement may be prepared at a time");
    }
    return statement;
}

// Runs the statements in order and stops at the first error; earlier ones stay in effect unless a
// transaction is open around them.
xstd::Result<void> Connection::execute_batch(const std::string& sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : last_error(m_db);
        sqlite3_free(message);
        return xstd::err(std::move(text));
    }
    return {};
}

std::int64_t Connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

std::int64_t Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool Connection::in_transaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

xstd::Result<void> Connection::ping()
{
    Statement stmt = XSTD_TRY(prepare("SELECT 1"));
    XDB_TRY_VOID(stmt.run());
    return {};
}

// --- Transaction -------------------------------------------------------------

xstd::Result<Transaction> Transaction::begin(Connection& connection, TransactionMode mode)
{
    const char* sql = mode == TransactionMode::Immediate   ? "BEGIN IMMEDIATE"
                      : mode == TransactionMode::Exclusive ? "BEGIN EXCLUSIVE"
                                                           : "BEGIN";
    XDB_TRY_VOID(connection.execute_batch(sql));
    return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

// A transaction that was neither committed nor rolled back is undone here. A moved-from or
// finished one holds null and does nothing; an error has no way out of a destructor and is
// dropped.
Transaction::~Transaction()
{
    if (m_connection)
        (void)rollback();
}

xstd::Result<void> Transaction::commit()
{
    // Cleared first, so the destructor will not roll back again and a second commit or rollback
    // gets an error.
    Connection* connection = std::exchange(m_connection, nullptr);
    if (!connection)
        return xstd::err("transaction already finished");
    auto result = connection->execute_batch("COMMIT");
    // COMMIT can fail and leave the transaction open, for example when the database is busy.
    // Rolling back frees its locks; the caller still gets the commit's error.
    if (!result && connection->in_transaction())
        (void)connection->execute_batch("ROLLBACK");
    return result;
}

xstd::Result<void> Transaction::rollback()
{
    Connection* connection = std::exchange(m_connection, nullptr);
    if (!connection)
        return xstd::err("transaction already finished");
    // A failed statement may already have ended the transaction.
    if (!connection->in_transaction())
        return {};
    return connection->execute_batch("ROLLBACK");
}

} // namespace xdb
