#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "query.hpp"
#include "rizu/shared_string.hpp"
#include "xdb/connection.hpp"

// Conversions of the store's values to bound parameters.
namespace vovud_ai_chat::xdb {

// A set flag is TRUE; an unset flag is no value, never FALSE.
inline ::xdb::Value flag(bool set)
{
    return set ? ::xdb::Value(std::int64_t{1}) : ::xdb::Value(::xdb::Null{});
}

inline ::xdb::Value text(std::string_view value)
{
    return ::xdb::Value(std::string(value));
}

inline ::xdb::Value optional_text(const std::optional<std::string_view>& value)
{
    return value ? text(*value) : ::xdb::Value(::xdb::Null{});
}

inline ::xdb::Value optional_text(const std::optional<rizu::SharedString>& value)
{
    return value ? text(value->view()) : ::xdb::Value(::xdb::Null{});
}

inline std::optional<rizu::SharedString> shared(std::optional<std::string> text)
{
    if (!text)
        return std::nullopt;
    return rizu::SharedString(*text);
}

template <typename T>
::xdb::Value optional_number(const std::optional<T>& value)
{
    return value ? ::xdb::Value(*value) : ::xdb::Value(::xdb::Null{});
}

// Runs an INSERT … RETURNING or a COUNT and gives the first column of the
// first row; no row at all is an error.
template <typename... Args>
xstd::Result<std::int64_t> fetch_one_number(::xdb::Connection& connection, std::string_view sql,
                                            const Args&... args)
{
    auto stmt = XSTD_TRY(connection.prepare(sql));
    STORE_TRY_VOID(stmt.bind_all(args...));
    if (!XSTD_TRY(stmt.step()))
        return xstd::err("no rows returned by a query that expected to return at least one row");
    std::int64_t value = stmt.int64(0);
    // Finish the statement so that RETURNING commits its row now.
    while (XSTD_TRY(stmt.step())) {
    }
    return value;
}

template <typename... Args>
xstd::Result<void> execute(::xdb::Connection& connection, std::string_view sql, const Args&... args)
{
    STORE_TRY_VOID(connection.execute(sql, args...));
    return {};
}

} // namespace vovud_ai_chat::xdb
