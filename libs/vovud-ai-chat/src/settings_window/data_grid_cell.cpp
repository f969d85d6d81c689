/*
 * Turns typed grid values into the text shown in a table cell. cell_display_text is the outer
 * step: it gives an empty text for a null cell or a kind without text, and shortens strings to one
 * line. data_grid_cell_text does the conversion by kind and leaves strings whole. The helpers in
 * cell_text format floating-point numbers and date-times.
 */
#include "vovud-ai-chat/settings_window/data_grid_cell.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "xstd/overloaded.hpp"

namespace vovud_ai_chat::settings_window {

namespace cell_text {

// A template, so that a float is written with its own shortest digits: 0.1f gives "0.1", where
// widening it to double first would give 0.10000000149011612.
template <typename F>
std::string float_text(F value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Shortest digits that read back as the same value, never an exponent.
    std::array<char, 400> buffer{};
    // Fixed notation can be long: the largest double has 309 digits and the smallest needs over
    // 320 characters, so 400 is enough for both. A value of 1e21 is written as 1 and 21 zeros.
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (ec != std::errc())
        return {};
    return std::string(buffer.data(), end);
}

std::string date_time_text(const NaiveDateTime& t)
{
    // Years 0 to 9999 take four digits and no sign: 5 gives "0005". Others carry a sign: 12345
    // gives "+12345" and -5 gives "-0005". Widening before abs lets the lowest value of a narrower
    // type be negated.
    std::string year = t.year >= 0 && t.year <= 9999 ? fmt::format("{:04}", t.year)
                                                      : fmt::format("{}{:04}", t.year < 0 ? '-' : '+', std::abs(static_cast<std::int64_t>(t.year)));
    std::uint32_t nanos = t.nanoseconds;
    std::uint32_t seconds = t.second_of_day % 60;
    // Chrono's leap second: a second of the day with a nanosecond count past a
    // whole second.
    if (nanos >= 1'000'000'000) {
        // Second 86399 with 1,500,000,000 nanoseconds becomes 23:59:60 with 500,000,000 left,
        // written "23:59:60.500".
        seconds += 1;
        nanos -= 1'000'000'000;
    }
    std::string out = fmt::format("{}-{:02}-{:02} {:02}:{:02}:{:02}", year, t.month, t.day, t.second_of_day / 3600,
                                  t.second_of_day / 60 % 60, seconds);
    // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 1,500,000 nanoseconds is
    // no whole number of milliseconds, so it gives ".001500".
    if (nanos == 0)
        return out;
    if (nanos % 1'000'000 == 0)
        return out + fmt::format(".{:03}", nanos / 1'000'000);
    if (nanos % 1'000 == 0)
        return out + fmt::format(".{:06}", nanos / 1'000);
    return out + fmt::format(".{:09}", nanos);
}

} // namespace cell_text

// No value means that the kind has no text form here, as with bool and UUID. Date and time kinds
// both print the full date and time.
std::optional<rizu::SharedString> data_grid_cell_text(const DataGridValueKind& value)
{
    using namespace cell_text;
    return std::visit(
        xstd::Overloaded{
            [](const rizu::SharedString& s) -> std::optional<rizu::SharedString> { return s; },
            [](std::int16_t v) -> std::optional<rizu::SharedString> { return rizu::SharedString(fmt::format("{}", v)); },
            [](std::int32_t v) -> std::optional<rizu::SharedString> { return rizu::SharedString(fmt::format("{}", v)); },
            [](std::int64_t v) -> std::optional<rizu::SharedString> { return rizu::SharedString(fmt::format("{}", v)); },
            [](float v) -> std::optional<rizu::SharedString> { return rizu::SharedString(float_text(v)); },
            [](double v) -> std::optional<rizu::SharedString> { return rizu::SharedString(float_text(v)); },
            [](bool) -> std::optional<rizu::SharedString> { return std::nullopt; },
            [](const UuidValue&) -> std::optional<rizu::SharedString> { return std::nullopt; },
            [](const DateValue& v) -> std::optional<rizu::SharedString> { return rizu::SharedString(date_time_text(v.value)); },
            [](const TimeValue& v) -> std::optional<rizu::SharedString> { return rizu::SharedString(date_time_text(v.value)); },
            [](const TimestampValue& v) -> std::optional<rizu::SharedString> {
                return rizu::SharedString(date_time_text(v.value));
            },
            [](const TimetzValue& v) -> std::optional<rizu::SharedString> {
                // The suffix is only a label; the stored value is printed without any conversion.
                return rizu::SharedString(date_time_text(v.value) + " UTC");
            },
            [](const TimestamptzValue& v) -> std::optional<rizu::SharedString> {
                return rizu::SharedString(date_time_text(v.value) + " UTC");
            },
        },
        value);
}

rizu::SharedString first_line_text(const rizu::SharedString& text)
{
    const auto view = text.view();
    const auto feed = view.find('\n');
    if (feed == std::string_view::npos)
        return text;
    // The ellipsis marks that something was cut: "a\nb" gives "a…", and so does "a\n", although
    // nothing follows the line feed.
    return rizu::SharedString(std::string(view.substr(0, feed)) + "…");
}

rizu::SharedString cell_display_text(const std::optional<DataGridValueKind>& cell)
{
    if (!cell)
        return rizu::SharedString();
    auto text = data_grid_cell_text(*cell);
    if (!text)
        return rizu::SharedString();
    // Only strings can hold line feeds; the other kinds are shown in full.
    if (std::holds_alternative<rizu::SharedString>(*cell))
        return first_line_text(*text);
    return *text;
}

} // namespace vovud_ai_chat::settings_window
