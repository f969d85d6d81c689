/*
 * Turns typed cell values into text and fills the cells of a data grid with them. `data_grid_cell`
 * sends index columns to a row number and the others to `value_cell`, which picks alignment and
 * content by the column's declared type, while the text itself comes from the type the value
 * really holds. `debug_form` serves the log lines and `text_form` the visible cells.
 * `styled_data_grid` adds a look's styles to the grid when it renders, from the theme of that
 * moment.
 */
#include "kit-common/data_grid.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include "headless/component_element.hpp"

namespace kit_common {

namespace kit_data_grid_cpp {

// Gives the fewest digits that read back as the same F, without an exponent: 0.1f gives "0.1" and
// 1e21 gives a 1 with 21 zeros. Taking F as a template keeps a float from being widened to double,
// which would show extra digits.
template <typename F>
std::string shortest(F value)
{
    // to_chars says "nan"; the infinities already read "inf" and "-inf".
    if (std::isnan(value))
        return "NaN";
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest needs 324 places after it. Both fit with sign and point.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return fmt::format("{}", value);
    return std::string(buffer, result.ptr);
}

std::string date_text(std::chrono::year_month_day d)
{
    // Years outside 0 to 9999 carry their sign, with at least four digits.
    const int year = static_cast<int>(d.year());
    // The sign is printed apart from the digits so that the padding counts digits only: year -5
    // gives "-0005", year 12024 gives "+12024".
    const std::string sign = year < 0 ? "-" : year > 9999 ? "+" : "";
    return fmt::format("{}{:04}-{:02}-{:02}", sign, year < 0 ? -year : year, static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
}

std::string time_text(std::chrono::nanoseconds since_midnight)
{
    using namespace std::chrono;
    const auto day = duration_cast<nanoseconds>(days(1));
    // Wraps any duration into one day. `%` keeps the sign of its left side, so a day is added
    // before the second `%`: -30 minutes becomes 23:30, and 25 hours becomes 01:00. `time_text`
    // relies on this when an offset has moved a time past midnight.
    since_midnight = ((since_midnight % day) + day) % day;
    const auto h = duration_cast<hours>(since_midnight);
    const auto m = duration_cast<minutes>(since_midnight - h);
    const auto s = duration_cast<seconds>(since_midnight - h - m);
    const auto ns = (since_midnight - h - m - s).count();
    std::string text = fmt::format("{:02}:{:02}:{:02}", h.count(), m.count(), s.count());
    // Zero prints no fraction at all. Otherwise the shortest of the three widths that loses
    // nothing is used: 120'000'000 ns gives ".120", 1'500 ns gives ".000001500".
    if (ns != 0) {
        // Whole milli- or microseconds print in three or six digits.
        if (ns % 1'000'000 == 0)
            text += fmt::format(".{:03}", ns / 1'000'000);
        else if (ns % 1'000 == 0)
            text += fmt::format(".{:06}", ns / 1'000);
        else
            text += fmt::format(".{:09}", ns);
    }
    return text;
}

std::string timestamp_text(std::chrono::sys_time<std::chrono::nanoseconds> t)
{
    // `floor` rounds towards the past, so a time before 1970 lands on its own day with a remainder
    // that is not negative: one second before the epoch gives 1969-12-31 23:59:59.
    const auto day = std::chrono::floor<std::chrono::days>(t);
    return date_text(std::chrono::year_month_day(day)) + " " + time_text(t - day);
}

// The visitor behind `text_form`. Booleans and Uuids yield nothing, so a caller must check the
// result or handle those two first, as `debug_form` does.
struct TextForm {
    std::optional<std::string> operator()(std::int16_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(std::int32_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(std::int64_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(float v) const { return shortest(v); }
    std::optional<std::string> operator()(double v) const { return shortest(v); }
    std::optional<std::string> operator()(bool) const { return std::nullopt; }
    std::optional<std::string> operator()(const Uuid&) const { return std::nullopt; }
    std::optional<std::string> operator()(const Date& d) const { return date_text(d.value); }
    std::optional<std::string> operator()(const Time& t) const { return time_text(t.since_midnight); }
    std::optional<std::string> operator()(const Timetz& t) const
    {
        // Local time minus its offset is UTC: 12:00 at 7200 seconds gives "10:00:00 UTC". There is
        // no date to carry into, so 00:30 at 3600 seconds wraps to "23:30:00 UTC".
        return time_text(t.time.since_midnight - std::chrono::seconds(t.offset_seconds)) + " UTC";
    }
    std::optional<std::string> operator()(const Timestamp& t) const { return timestamp_text(t.value); }
    std::optional<std::string> operator()(const Timestamptz& t) const
    {
        // The offset is taken off the whole timestamp before it is split, so the date moves too
        // when the shift crosses midnight.
        return timestamp_text(t.local.value - std::chrono::seconds(t.offset_seconds)) + " UTC";
    }
    std::optional<std::string> operator()(const std::string& s) const { return s; }
};

rizu::Div right_aligned(rizu::Div cell)
{
    // A reversed row starts at the right edge, which puts the single child there; the text
    // alignment covers text inside a child wider than its line.
    cell.style().display = rizu::Display::Flex;
    cell.style().flex_direction = rizu::FlexDirection::RowReverse;
    cell.style().text.text_align = rizu::TextAlign::Right;
    return cell;
}

} // namespace kit_data_grid_cpp

std::string debug_form(const CellValue& value)
{
    // Indexed by the variant's position, so the names must stay in the order of CellValue's
    // alternatives, and a new alternative needs its name here.
    static constexpr const char* names[] = {"I16",  "I32",  "I64",    "F32",       "F64",         "Boolean", "Uuid",
                                            "Date", "Time", "Timetz", "Timestamp", "Timestamptz", "Text"};
    const char* name = names[value.index()];
    if (const bool* b = std::get_if<bool>(&value))
        return fmt::format("{}({})", name, *b);
    if (const Uuid* u = std::get_if<Uuid>(&value))
        return fmt::format("{}({})", name, u->text);
    if (const std::string* s = std::get_if<std::string>(&value))
        return fmt::format("{}({:?})", name, *s);
    // The dereference holds because the two alternatives without a text form, Boolean and Uuid,
    // have returned above.
    return fmt::format("{}({})", name, *text_form(value));
}

std::optional<std::string> text_form(const CellValue& value) { return std::visit(kit_data_grid_cpp::TextForm{}, value); }

rizu::AnyElement index_cell(rizu::Div cell, std::size_t row_ix, const CellLook& look)
{
    XLOG_DEBUG(look.index_target, "render_ix_cell, row_ix={}", row_ix);
    cell = kit_data_grid_cpp::right_aligned(std::move(cell));
    // Rows count from 0 in the code and from 1 on screen.
    cell.child(rizu::SharedString(std::to_string(row_ix + 1)));
    return std::move(cell).into_any_element();
}

rizu::AnyElement value_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                            const std::optional<CellValue>& value, const CellLook& look)
{
    using namespace kit_data_grid_cpp;
    using headless::ColumnValueType;
    // Logged before the check for a missing value, so empty cells appear in the log as "None".
    XLOG_DEBUG(look.cell_target, "cell, row_ix={}, column_ix={}, value={}", row_ix, column.ix,
               value ? fmt::format("Some({})", debug_form(*value)) : std::string("None"));
    if (!value)
        return std::move(cell).into_any_element();
    // One line per row: a value wider than its column ends in "…".
    cell.style() = truncate(std::move(cell.style()));
    // Only the layout follows the column. A text value in an I32 column is still shown,
    // right-aligned, while a boolean in a Text column leaves the cell empty because it has no text
    // form.
    switch (column.value_type) {
    case ColumnValueType::Date:
    case ColumnValueType::Time:
    case ColumnValueType::Timetz:
    case ColumnValueType::Timestamp:
    case ColumnValueType::Timestamptz:
        XLOG_DEBUG(look.date_time_target, "render_date_time_cell, row_ix={}, column_ix={}", row_ix, column.ix);
        [[fallthrough]];
    case ColumnValueType::I16:
    case ColumnValueType::I32:
    case ColumnValueType::I64:
    case ColumnValueType::F32:
    case ColumnValueType::F64: {
        // Dates and times fall through to here as well. The comparison relies on the numeric types
        // being declared up to F64 and the date types after it, so that only numbers write this
        // line.
        if (column.value_type <= ColumnValueType::F64)
            XLOG_DEBUG(look.number_target, "render_number_cell, row_ix={}, column_ix={}", row_ix, column.ix);
        cell = right_aligned(std::move(cell));
        if (auto text = text_form(*value))
            cell.child(rizu::SharedString(*text));
        return std::move(cell).into_any_element();
    }
    case ColumnValueType::Varchar:
    case ColumnValueType::Text: {
        if (auto text = text_form(*value)) {
            // Only the first line is shown, with an ellipsis for the rest: "a", a line feed and
            // "b" show as "a…". The cut is made here because a line feed is not a matter of width,
            // which is what `truncate` deals with.
            const std::size_t lf = text->find('\n');
            if (lf != std::string::npos)
                *text = text->substr(0, lf) + "\xe2\x80\xa6";
            cell.child(rizu::SharedString(*text));
        }
        return std::move(cell).into_any_element();
    }
    case ColumnValueType::Boolean: {
        cell.style().display = rizu::Display::Flex;
        cell.style().flex_direction = rizu::FlexDirection::Row;
        cell.style().align_items = rizu::AlignItems::Center;
        cell.style().justify_content = rizu::AlignContent::Center;
        // A value that is not a boolean shows as an unchecked box.
        const bool* b = std::get_if<bool>(&*value);
        cell.child(look.checkbox(rizu::ElementId(static_cast<std::uint64_t>(column.ix)), b && *b));
        return std::move(cell).into_any_element();
    }
    // These columns stay blank even when a value is present; it appears only in the log line
    // above.
    case ColumnValueType::Uuid:
    case ColumnValueType::Unknown: return std::move(cell).into_any_element();
    }
    return std::move(cell).into_any_element();
}

rizu::AnyElement data_grid_cell(rizu::Div cell, std::size_t row_ix, const headless::Column& column,
                                const std::optional<CellValue>& value, const CellLook& look)
{
    if (column.column_type == headless::ColumnType::Index)
        return index_cell(std::move(cell), row_ix, look);
    return value_cell(std::move(cell), row_ix, column, value, look);
}

// The closure moves the grid out when it runs, so it builds one element. `styles` is called inside
// it, which lets the styles follow the theme in force at render.
rizu::AnyElement styled_data_grid(const char* type_name, headless::DataGrid grid, DataGridStylesFn styles)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        type_name, [inner = std::move(grid), styles = std::move(styles)](rizu::Window&, rizu::App& app) mutable {
            DataGridStyles s = styles(Theme::global(app));
            headless::push_style_fn(inner.root_style, refine_fn(std::move(s.root)));
            headless::push_style_fn(inner.head_row_style, refine_fn(std::move(s.head_row)));
            headless::push_style_fn(inner.head_cell_style, refine_fn(std::move(s.head_cell)));
            headless::push_style_fn(inner.row_style, refine_fn(std::move(s.row)));
            headless::push_style_fn(inner.cell_style, refine_fn(std::move(s.cell)));
            return std::move(inner).into_any_element();
        }));
}

} // namespace kit_common
