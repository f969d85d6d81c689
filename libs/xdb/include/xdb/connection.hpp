#pragma once

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <filesystem>
#include <limits>
#include <utility>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "xstd/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace xdb {

// A BLOB parameter; a plain string binds as TEXT.
struct Blob {
    std::span<const std::uint8_t> bytes;
};

struct Null {};

// One dynamic SQL parameter, for statements whose parameters are built at run
// time (the statement builder hands these over in order).
using Value = std::variant<Null, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

// A prepared statement of one connection. Every value reaches SQLite as a bound
// parameter; indexes are 1-based like SQLite's. Belongs to the thread that
// uses its connection.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // binding
    xstd::Result<void> bind(int index, Null);
    xstd::Result<void> bind(int index, std::nullopt_t) { return bind(index, Null{}); }
    xstd::Result<void> bind(int index, std::int64_t value);
    xstd::Result<void> bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
    // Any other integer; one past SQLite's signed 64-bit range is an error.
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, std::int64_t> && !std::same_as<I, char>)
    xstd::Result<void> bind(int index, I value)
    {
        if (std::cmp_greater(value, std::numeric_limits<std::int64_t>::max()))
            return xstd::errf("cannot bind parameter {}: {} does not fit a signed 64-bit integer", index, value);
        return bind(index, static_cast<std::int64_t>(value));
    }
    xstd::Result<void> bind(int index, double value);
    xstd::Result<void> bind(int index, std::string_view text);
    xstd::Result<void> bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    xstd::Result<void> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    xstd::Result<void> bind(int index, Blob blob);
    xstd::Result<void> bind(int index, const Value& value);
    template <typename T>
    xstd::Result<void> bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, Null{});
    }
    // Binds the arguments to parameters 1, 2, … in order.
    template <typename... Args>
    xstd::Result<void> bind_all(const Args&... args)
    {
        int index = 0;
        xstd::Result<void> result;
        ((result ? (result = bind(++index, args), 0) : 0), ...);
        return result;
    }
    xstd::Result<void> bind_values(std::span<const Value> values);

    // execution
    // Advances to the next row: true when a row is ready, false when done.
    xstd::Result<bool> step();
    // Runs to completion, ignoring rows.
    xstd::Result<void> run();
    // Makes the statement ready to run again; bindings are kept.
    void reset();
    void clear_bindings();

    // columns of the current row (0-based)
    int column_count() const;
    std::string_view column_name(int column) const;
    bool is_null(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;
    std::optional<std::int64_t> optional_int64(int column) const;
    std::optional<std::string> optional_text(int column) const;

    std::string_view sql() const;

private:
    friend class Connection;
    Statement(sqlite3_stmt* stmt, sqlite3* db) : m_stmt(stmt), m_db(db) {}
    xstd::Result<void> check_bind(int rc, int index);

    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
};

enum class OpenMode {
    ReadOnly,
    ReadWrite,
    ReadWriteCreate,
    Memory,
};

enum class JournalMode {
    Delete,
    Wal,
};

// How connections are opened and set up.
struct ConnectOptions {
    std::string filename;
    OpenMode mode = OpenMode::ReadWrite;
    JournalMode journal_mode = JournalMode::Wal;
    bool foreign_keys = true;
    int busy_timeout_ms = 5000;

    // Accepts a plain path, "sqlite:path" or "sqlite://path", with an optional
    // "?mode=ro|rw|rwc|memory" query.
    static xstd::Result<ConnectOptions> parse(std::string_view text);
};

// One SQLite connection, closed on destruction. Not thread-safe: use it from
// one thread at a time (the pool hands each connection to one user).
class Connection {
public:
    static xstd::Result<Connection> open(const ConnectOptions& options);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // statements
    xstd::Result<Statement> prepare(std::string_view sql);
    // Prepares, binds the arguments in order and runs a statement that returns
    // no rows; yields the number of changed rows.
    template <typename... Args>
    xstd::Result<std::int64_t> execute(std::string_view sql, const Args&... args)
    {
        Statement stmt = XSTD_TRY(prepare(sql));
        if (auto bound = stmt.bind_all(args...); !bound)
            return std::unexpected(std::move(bound).error());
        if (auto ran = stmt.run(); !ran)
            return std::unexpected(std::move(ran).error());
        return changes();
    }
    // Runs several statements of literal SQL text with no parameters. Only for
    // fixed texts such as migrations; never for text built from input.
    xstd::Result<void> execute_batch(const std::string& sql);

    // queries
    std::int64_t last_insert_rowid() const;
    std::int64_t changes() const;
    bool in_transaction() const;
    // A cheap round trip that proves the connection still answers.
    xstd::Result<void> ping();
    sqlite3* raw() const { return m_db; }

private:
    explicit Connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

enum class TransactionMode {
    Deferred,
    Immediate,
    Exclusive,
};

// A transaction that rolls back unless committed.
class [[nodiscard]] Transaction {
public:
    static xstd::Result<Transaction> begin(Connection& connection,
                                           TransactionMode mode = TransactionMode::Deferred);
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    xstd::Result<void> commit();
    xstd::Result<void> rollback();

private:
    explicit Transaction(Connection& connection) : m_connection(&connection) {}
    Connection* m_connection;
};

// SQLite's message for the connection's last error.
std::string last_error(sqlite3* db);

} // namespace xdb
