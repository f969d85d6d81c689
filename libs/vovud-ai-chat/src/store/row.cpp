/*
 * Reads a row's columns by name into C++ values. The get_column specializations go through
 * checked, which finds the column, lets NULL pass as no value and stops the process on a wrong
 * storage class; text then passes through checked_text, which also demands valid UTF-8.
 * try_get_text takes similar steps but answers failures with nullopt. NULL becomes nullopt in the
 * optional specializations, and 0 or an empty string in the plain ones.
 */
#include "row.hpp"

#include <fmt/format.h>

#include "xstd/panic.hpp"

namespace vovud_ai_chat::xdb {

namespace {

std::string_view class_name(StorageClass c)
{
    switch (c) {
    case StorageClass::Integer:
        return "INTEGER";
    case StorageClass::Real:
        return "REAL";
    case StorageClass::Text:
        return "TEXT";
    case StorageClass::Blob:
        return "BLOB";
    case StorageClass::Null:
        return "NULL";
    }
    return "";
}

[[noreturn]] void fail(std::string_view detail)
{
    xstd::panic(fmt::format("column of the chat store should be decoded: {}", detail));
}

// The column's index, or stops; nullopt when the value is NULL.
std::optional<int> checked(const Row& row, std::string_view name, StorageClass accepted, std::string_view sql_type)
{
    auto column = row.find(name);
    if (!column)
        fail(fmt::format("no column found for name: {}", name));
    StorageClass found = row.storage_class(*column);
    // NULL has to be let through before the comparison below, since it is a storage class of its
    // own and would otherwise count as a mismatch.
    if (found == StorageClass::Null)
        return std::nullopt;
    if (found != accepted)
        fail(fmt::format("error occurred while decoding column \"{}\": mismatched types; SQL type {} is not "
                         "compatible with SQL type {}",
                         name, sql_type, class_name(found)));
    return column;
}

std::string checked_text(const Row& row, int column, std::string_view name)
{
    std::string_view text = row.text(column);
    if (!is_utf8(text))
        fail(fmt::format("error occurred while decoding column \"{}\": invalid utf-8 sequence", name));
    return std::string(text);
}

} // namespace

bool is_utf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A stray
        // continuation byte gives 0 and fails, as does a sequence that would run past the end.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        // The mask drops the length bits: for n = 3 it is 0x0F, so E2 82 AC starts as 0x2, grows
        // to 0x82 and ends as 0x20AC.
        std::uint32_t cp = n == 1 ? c : c & (0x7Fu >> n);
        for (std::size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 that
        // two bytes must reach. Surrogates and values above 0x10FFFF fail as well.
        static constexpr std::uint32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for_length[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += n;
    }
    return true;
}

template <>
std::optional<bool> get_column(const Row& row, std::string_view name)
{
    auto column = checked(row, name, StorageClass::Integer, "BOOLEAN");
    if (!column)
        return std::nullopt;
    return row.int64(*column) != 0;
}

template <>
std::optional<std::string> get_column(const Row& row, std::string_view name)
{
    auto column = checked(row, name, StorageClass::Text, "TEXT");
    if (!column)
        return std::nullopt;
    return checked_text(row, *column, name);
}

template <>
std::int64_t get_column(const Row& row, std::string_view name)
{
    auto column = checked(row, name, StorageClass::Integer, "INTEGER");
    return column ? row.int64(*column) : 0;
}

template <>
std::optional<std::int64_t> get_column(const Row& row, std::string_view name)
{
    auto column = checked(row, name, StorageClass::Integer, "INTEGER");
    if (!column)
        return std::nullopt;
    return row.int64(*column);
}

// Only a Real value is accepted; a number stored as Integer stops the process instead of being
// converted.
template <>
std::optional<double> get_column(const Row& row, std::string_view name)
{
    auto column = checked(row, name, StorageClass::Real, "REAL");
    if (!column)
        return std::nullopt;
    return row.real(*column);
}

template <>
std::string get_column(const Row& row, std::string_view name)
{
    auto column = checked(row, name, StorageClass::Text, "TEXT");
    return column ? checked_text(row, *column, name) : std::string();
}

std::optional<std::string> try_get_text(const Row& row, std::string_view name)
{
    auto column = row.find(name);
    if (!column)
        return std::nullopt;
    switch (row.storage_class(*column)) {
    // Unlike the optional get_column, NULL here is a successful read, so nullopt is left to mean
    // failure.
    case StorageClass::Null:
        return std::string();
    case StorageClass::Text: {
        std::string_view text = row.text(*column);
        if (!is_utf8(text))
            return std::nullopt;
        return std::string(text);
    }
    default:
        return std::nullopt;
    }
}

} // namespace vovud_ai_chat::xdb
