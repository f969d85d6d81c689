// The wider input forms some providers' records accept: closed names given as
// one-key maps, tags given by position, tagged records given as arrays, and
// ordered text maps.

#include <gtest/gtest.h>

#include "xstd/json/codec.hpp"

namespace {

enum class Size { Small, Large };

struct Unit {};
struct Point {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};
struct Named {
    std::string name;
};
// Deriving makes a type of its own, on which Tagged can be specialised; the inherited constructors
// let each alternative convert to it.
struct FormShape : std::variant<Unit, Point, Named> {
    using variant::variant;
};

} // namespace

template <>
struct xstd::json::Enum<Size> {
    static constexpr std::string_view name = "Size";
    // The first string of an entry is the JSON text, the second the debug name: "large" is read
    // and "ok Large" printed.
    static constexpr std::array values = {
        EnumValue<Size>{Size::Small, "small", "Small"},
        EnumValue<Size>{Size::Large, "large", "Large"},
    };
};
template <>
struct xstd::json::Record<Point> {
    static constexpr std::string_view name = "Point";
    static constexpr auto fields = std::tuple{field("x", &Point::x), field("y", &Point::y)};
};
template <>
struct xstd::json::Record<Named> {
    static constexpr std::string_view name = "Named";
    static constexpr auto fields = std::tuple{field("name", &Named::name)};
};
template <>
struct xstd::json::Tagged<FormShape> {
    // Error texts show this name and not the C++ one, as in "expected struct variant
    // Shape::Point".
    static constexpr std::string_view name = "Shape";
    static constexpr std::array alternatives = {
        Alternative{"none", "None", AltForm::Unit},
        Alternative{"point", "Point", AltForm::Struct},
        Alternative{"named", "Named", AltForm::Newtype},
    };
    // Accepts the tag as an index into the alternatives, counted from 0: 1 picks "point", and 3 is
    // out of range for three entries.
    static constexpr bool index_tags = true;
    // Accepts an array whose first element is the tag and whose remaining elements fill the fields
    // in order, so ["point",3,4] gives x 3 and y 4.
    static constexpr bool array_form = true;
};

namespace {

namespace json = xstd::json;

template <typename T>
std::string outcome(std::string_view text)
{
    auto r = json::from_str<T>(text);
    // Folds success and failure into one string, so a single table column can state either; the
    // "ok " prefix keeps them apart.
    return r ? "ok " + json::debug_string(*r) : r.error().message();
}

TEST(JsonForms, ClosedNameAsSingleKeyMap)
{
    struct Case {
        const char* input;
        const char* outcome;
    };
    // A map stands for a name only with exactly one key, whose value is null or an empty map. An
    // unknown key gets the unknown variant message, a number as value a type error.
    const Case cases[] = {
        {R"("large")", "ok Large"},
        {R"({"large":null})", "ok Large"},
        {R"({"small":{}})", "ok Small"},
        {R"({"huge":null})", "unknown variant `huge`, expected `small` or `large`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"small":null,"large":null})", "invalid value: map, expected map with a single key"},
        {R"({"small":1})", "invalid type: integer `1`, expected unit variant"},
        {R"(0)", "invalid type: integer `0`, expected string or map"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<Size>(c.input), c.outcome) << c.input;
}

TEST(JsonForms, TagByPositionAndArrayForm)
{
    struct Case {
        const char* input;
        const char* outcome;
    };
    // An index past the end is a value error, whereas -1 and 1.0 are type errors. Array lengths
    // leave out the tag, so [1,3] reports length 1. The unit form ignores further members of an
    // object but refuses further elements of an array.
    const Case cases[] = {
        {R"({"x":1,"y":2,"type":1})", "ok Point { x: 1, y: 2 }"},
        {R"({"type":0,"x":"ignored"})", "ok None"},
        {R"({"type":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"type":1.0})", "invalid type: floating point `1.0`, expected variant identifier"},
        {R"(["point",3,4])", "ok Point { x: 3, y: 4 }"},
        {R"([1,3])", "invalid length 1, expected struct variant Shape::Point with 2 elements"},
        {R"(["named","n"])", "ok Named(Named { name: \"n\" })"},
        {R"(["none"])", "ok None"},
        {R"(["none",1])", "invalid length 1, expected no fields after the tag"},
        {R"([])", "missing field `type`"},
        {R"("point")", "invalid type: string \"point\", expected internally tagged enum Shape"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome<FormShape>(c.input), c.outcome) << c.input;
}

TEST(JsonForms, TextMapKeepsLaterDuplicate)
{
    using Map = json::Map<std::string>;
    auto m = json::from_str<Map>(R"({"a":"1","b":"2","a":"3"})");
    ASSERT_TRUE(m.has_value());
    // The later "a" replaces the value but keeps the place of the first, so "a" still stands
    // before "b".
    EXPECT_EQ(m->entries, (decltype(m->entries){{"a", "3"}, {"b", "2"}}));
    EXPECT_EQ(outcome<Map>(R"({"page":4})"), "invalid type: integer `4`, expected a string");
    EXPECT_EQ(outcome<Map>(R"(["a"])"), "invalid type: sequence, expected a map");
    EXPECT_EQ(outcome<Map>(R"({})"), "ok {}");
}

} // namespace
