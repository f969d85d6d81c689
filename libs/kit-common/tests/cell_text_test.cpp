#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit-common/data_grid.hpp"

namespace kit_common_test {
namespace {

// The text a grid cell shows for each kind of value, at the edges of each
// kind: the widest integers, whole and negative-zero floats, the non-numbers,
// sub-second date-times and years outside four digits.
TEST(CellText, EveryValueKindAtItsEdges)
{
    using namespace std::chrono;
    using kit_common::CellValue;
    const sys_days may_first = sys_days(year(2024) / May / 1);
    const auto noon_and_a_half = may_first + hours(12) + milliseconds(500);
    struct Case {
        CellValue value;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {std::string("two\nlines"), "two\nlines"},
        {std::int16_t{-32768}, "-32768"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {2.0, "2"},
        {0.5, "0.5"},
        {-0.0, "-0"},
        {1e21, "1000000000000000000000"},
        {0.7f, "0.7"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {true, std::nullopt},
        {kit_common::Uuid{"0b8f"}, std::nullopt},
        {kit_common::Timestamptz{kit_common::Timestamp{noon_and_a_half}, 0}, "2024-05-01 12:00:00.500 UTC"},
        {kit_common::Timestamp{noon_and_a_half}, "2024-05-01 12:00:00.500"},
        {kit_common::Timestamp{sys_days(year(2000) / January / 1) + seconds(1) + nanoseconds(7)},
         "2000-01-01 00:00:01.000000007"},
        {kit_common::Time{seconds(59) + microseconds(1)}, "00:00:59.000001"},
        {kit_common::Date{year(7) / February / 3}, "0007-02-03"},
        {kit_common::Date{year(12345) / January / 1}, "+12345-01-01"},
        {kit_common::Date{year(-44) / March / 15}, "-0044-03-15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit_common::text_form(c.value), c.text) << kit_common::debug_form(c.value);
}

} // namespace
} // namespace kit_common_test
