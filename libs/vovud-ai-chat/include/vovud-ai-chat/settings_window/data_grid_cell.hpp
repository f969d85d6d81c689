#pragma once

// The typed values of a data grid's cells and the text a number, date-time
// or text cell shows for them.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "rizu/shared_string.hpp"

namespace vovud_ai_chat::settings_window {

// A date and time without zone. `nanoseconds` at or past one second marks a
// leap second (shown as second 60).
struct NaiveDateTime {
    std::int32_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint32_t second_of_day = 0;
    std::uint32_t nanoseconds = 0;
};

struct DateValue { NaiveDateTime value; };
struct TimeValue { NaiveDateTime value; };
struct TimestampValue { NaiveDateTime value; };
// The same, in UTC.
struct TimetzValue { NaiveDateTime value; };
struct TimestamptzValue { NaiveDateTime value; };
struct UuidValue { std::array<std::uint8_t, 16> bytes{}; };

// Text, I16, I32, I64, F32, F64, Boolean, Uuid, Date, Time, Timestamp,
// Timetz, Timestamptz.
using DataGridValueKind = std::variant<rizu::SharedString, std::int16_t, std::int32_t, std::int64_t, float, double,
                                       bool, UuidValue, DateValue, TimeValue, TimestampValue, TimetzValue,
                                       TimestamptzValue>;

// The whole text of a value: integers in plain decimal, floating-point
// numbers in their shortest positional form without a ".0" ("NaN", "inf",
// "-inf", "-0"), date-times as "YYYY-MM-DD HH:MM:SS[.fff]" with " UTC" for the
// zoned kinds. Booleans and UUIDs give no text.
std::optional<rizu::SharedString> data_grid_cell_text(const DataGridValueKind& value);

// What a text cell shows: up to the first line feed, then "…".
rizu::SharedString first_line_text(const rizu::SharedString& text);

// What a number, date-time or text cell shows for a cell that may be empty.
rizu::SharedString cell_display_text(const std::optional<DataGridValueKind>& cell);

} // namespace vovud_ai_chat::settings_window
