#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "query.hpp"

// Typed column readers. `get_column` takes a column by the name of an
// identifier-set member, checks the stored value's storage class and stops
// the process when the column is missing or holds another class: the schema
// and the store's own statements never produce either. `try_get_text` is the
// lenient reader: any failure gives no value.
namespace vovud_ai_chat::xdb {

template <typename T>
T get_column(const Row& row, std::string_view name);

template <>
std::optional<bool> get_column(const Row& row, std::string_view name);
template <>
std::optional<std::string> get_column(const Row& row, std::string_view name);
template <>
std::int64_t get_column(const Row& row, std::string_view name);
template <>
std::optional<std::int64_t> get_column(const Row& row, std::string_view name);
template <>
std::optional<double> get_column(const Row& row, std::string_view name);
template <>
std::string get_column(const Row& row, std::string_view name);

template <typename T, typename Iden>
T get_column(const Row& row, Iden iden)
{
    return get_column<T>(row, to_string(iden));
}

// NULL reads as the empty text; a missing column, another storage class or
// text that is not UTF-8 read as no value.
std::optional<std::string> try_get_text(const Row& row, std::string_view name);

bool is_utf8(std::string_view text);

} // namespace vovud_ai_chat::xdb
