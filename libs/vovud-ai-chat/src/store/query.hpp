#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "xdb/connection.hpp"
#include "xstd/error.hpp"

struct sqlite3_stmt;

// XSTD_TRY for a Result<void>.
#define STORE_TRY_VOID(expr)                                                  \
    do {                                                                      \
        if (auto store_try_result_ = (expr); !store_try_result_)              \
            return std::unexpected<::xstd::Error>(                            \
                std::move(store_try_result_).error());                        \
    } while (0)

namespace vovud_ai_chat::xdb {

// The class of a stored value, as SQLite keeps it: not the declared column
// type.
enum class StorageClass { Integer, Real, Text, Blob, Null };

// The current row of a running query. Columns are found by name; the typed
// readers of row.hpp check each value's storage class.
class Row {
public:
    explicit Row(sqlite3_stmt* stmt) : m_stmt(stmt) {}

    std::optional<int> find(std::string_view name) const;
    StorageClass storage_class(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    // Valid until the row advances.
    std::string_view text(int column) const;

private:
    sqlite3_stmt* m_stmt;
};

// A read statement on a connection, with every value bound as a parameter.
// It belongs to the thread that holds the connection.
class Query {
public:
    static xstd::Result<Query> prepare(::xdb::Connection& connection, std::string_view sql);
    Query(Query&& other) noexcept;
    Query& operator=(Query&&) = delete;
    Query(const Query&) = delete;
    ~Query();

    xstd::Result<void> bind(int index, const ::xdb::Value& value);
    template <typename... Args>
    xstd::Result<void> bind_all(const Args&... args)
    {
        int index = 0;
        xstd::Result<void> result;
        ((result ? (result = bind(++index, ::xdb::Value(args)), 0) : 0), ...);
        return result;
    }

    // True when a row is ready in row().
    xstd::Result<bool> step();
    // Makes the query ready to run again with new bindings.
    void reset();
    Row row() const { return Row(m_stmt); }

private:
    Query(sqlite3_stmt* stmt, ::xdb::Connection& connection) : m_stmt(stmt), m_connection(&connection) {}
    sqlite3_stmt* m_stmt;
    ::xdb::Connection* m_connection;
};

// Runs a query to its end, mapping each row in order.
template <typename T, typename Map>
xstd::Result<std::vector<T>> fetch_all(Query& query, Map&& map)
{
    std::vector<T> out;
    while (XSTD_TRY(query.step()))
        out.push_back(map(query.row()));
    return out;
}

} // namespace vovud_ai_chat::xdb
