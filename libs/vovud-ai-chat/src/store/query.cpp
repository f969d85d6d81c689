/*
 * A thin layer over SQLite statements: Query owns a prepared statement, and Row reads the columns
 * of the row it currently stands on. The cycle is prepare, bind, step until false, then reset
 * before binding again. A Row holds no data of its own, so its values change with the next step.
 */
#include "query.hpp"

#include <sqlite3.h>

#include <utility>
#include <variant>

namespace vovud_ai_chat::xdb {

// Case-sensitive, and the first match wins when a join yields the same name twice.
std::optional<int> Row::find(std::string_view name) const
{
    int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(m_stmt, i);
        if (column && name == column)
            return i;
    }
    return std::nullopt;
}

StorageClass Row::storage_class(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return StorageClass::Integer;
    case SQLITE_FLOAT:
        return StorageClass::Real;
    case SQLITE_TEXT:
        return StorageClass::Text;
    case SQLITE_BLOB:
        return StorageClass::Blob;
    default:
        return StorageClass::Null;
    }
}

std::int64_t Row::int64(int column) const
{
    // No type check: NULL reads as 0 and text is converted, so ask storage_class first where that
    // matters.
    return sqlite3_column_int64(m_stmt, column);
}

double Row::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string_view Row::text(int column) const
{
    // The text is fetched before its size, because the fetch may convert the value and change its
    // length. The view lasts until the next step, reset or finalize. NULL gives an empty view,
    // just like an empty text.
    auto data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

xstd::Result<Query> Query::prepare(::xdb::Connection& connection, std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(connection.raw(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare leaves stmt null and finalizing null does nothing, so last_error still
        // reports the prepare.
        sqlite3_finalize(stmt);
        return xstd::err(::xdb::last_error(connection.raw()));
    }
    return Query(stmt, connection);
}

// The source is left with a null statement, so it is finalized once. The connection is kept as a
// pointer and must outlive the query.
Query::Query(Query&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_connection(other.m_connection)
{
}

Query::~Query()
{
    sqlite3_finalize(m_stmt);
}

// Indexes start at 1. SQLITE_TRANSIENT makes SQLite copy text and blobs, so the value may be
// destroyed right after the call.
xstd::Result<void> Query::bind(int index, const ::xdb::Value& value)
{
    int rc = std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, ::xdb::Null>)
                return sqlite3_bind_null(m_stmt, index);
            else if constexpr (std::is_same_v<V, std::int64_t>)
                return sqlite3_bind_int64(m_stmt, index, v);
            else if constexpr (std::is_same_v<V, double>)
                return sqlite3_bind_double(m_stmt, index, v);
            else if constexpr (std::is_same_v<V, std::string>)
                return sqlite3_bind_text64(m_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else
                return sqlite3_bind_blob64(m_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT);
        },
        value);
    if (rc != SQLITE_OK)
        return xstd::errf("cannot bind parameter {}: {}", index, ::xdb::last_error(m_connection->raw()));
    return {};
}

void Query::reset()
{
    // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
    // again is then NULL. Its return code only repeats an error step() has already reported.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

xstd::Result<bool> Query::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return xstd::err(::xdb::last_error(m_connection->raw()));
}

} // namespace vovud_ai_chat::xdb
