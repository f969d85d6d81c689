/*
 * Describes small records, a closed set of names, a tagged and an untagged variant to the JSON
 * codec through template specialisations, then checks what the codec reads, refuses and writes.
 * Text goes through from_str into a typed value or an error whose exact message is compared;
 * to_string and debug_string take values the other way. The specialisations stand at namespace
 * scope ahead of the tests, because they must be declared before a use would instantiate the
 * primary template.
 */
#include <gtest/gtest.h>

#include "xstd/json/codec.hpp"

namespace {

struct Inner {
    std::string name;
    std::optional<std::uint32_t> count;
};

struct Outer {
    std::string id;
    std::optional<Inner> inner;
    std::vector<std::int32_t> numbers;
    std::optional<std::string> note;
    std::optional<float> temperature;
};

enum class Level { Low, High, Medium };

struct Ping {};
struct Delta {
    std::string text;
    std::uint64_t index = 0;
};
struct ErrorBody {
    std::string message;
};
// A derived struct is a distinct type, so the codec description belongs to it alone; an alias
// would name the plain std::variant.
struct Event : std::variant<Ping, Delta, ErrorBody> {
    using variant::variant;
};

struct TextShape {
    std::string text;
};
struct FlagShape {
    bool flag = false;
    std::string signature;
};
struct Shape : std::variant<TextShape, FlagShape> {
    using variant::variant;
};

} // namespace

template <>
struct xstd::json::Record<Inner> {
    static constexpr std::string_view name = "Inner";
    // The optional count may be missing from an object, and when empty it is left out on writing.
    static constexpr auto fields = std::tuple{field("name", &Inner::name), field("count", &Inner::count)};
};
template <>
struct xstd::json::Record<Outer> {
    static constexpr std::string_view name = "Outer";
    // The order here is the order of writing and the order of elements in the array form. A
    // missing "numbers" becomes an empty list, but an explicit null for it is still an error. An
    // empty "note" is written as null, where other empty optionals are left out.
    static constexpr auto fields = std::tuple{
        field("id", &Outer::id),
        field("inner", &Outer::inner),
        field("numbers", &Outer::numbers).default_if_missing(),
        field("note", &Outer::note).write_null(),
        field("temperature", &Outer::temperature),
    };
};
template <>
struct xstd::json::Enum<Level> {
    static constexpr std::string_view name = "Level";
    // Messages list the accepted names in this order: `low`, `high`, `medium`.
    static constexpr std::array values = {
        EnumValue<Level>{Level::Low, "low", "Low"},
        EnumValue<Level>{Level::High, "high", "High"},
        EnumValue<Level>{Level::Medium, "medium", "Medium"},
    };
};
template <>
struct xstd::json::Record<Ping> {
    static constexpr std::string_view name = "Ping";
    static constexpr auto fields = std::tuple{};
};
template <>
struct xstd::json::Record<Delta> {
    static constexpr std::string_view name = "Delta";
    static constexpr auto fields = std::tuple{field("text", &Delta::text), field("index", &Delta::index)};
};
template <>
struct xstd::json::Record<ErrorBody> {
    static constexpr std::string_view name = "ErrorBody";
    static constexpr auto fields = std::tuple{field("message", &ErrorBody::message)};
};
template <>
struct xstd::json::Tagged<Event> {
    static constexpr std::string_view name = "Event";
    // The entries follow the order of the variant's types, so "delta" in second place yields index
    // 1. The form decides how the other members are read: Unit ignores them, Struct and Newtype
    // fill the record from the same object.
    static constexpr std::array alternatives = {
        Alternative{"ping", "Ping", AltForm::Unit},
        Alternative{"delta", "Delta", AltForm::Struct},
        Alternative{"error", "Error", AltForm::Newtype},
    };
};
template <>
struct xstd::json::Record<TextShape> {
    static constexpr std::string_view name = "TextShape";
    static constexpr auto fields = std::tuple{field("text", &TextShape::text)};
};
template <>
struct xstd::json::Record<FlagShape> {
    static constexpr std::string_view name = "FlagShape";
    // The JSON key is "sig" although the member is called signature; input has to use the short
    // key.
    static constexpr auto fields = std::tuple{field("flag", &FlagShape::flag), field("sig", &FlagShape::signature)};
};
// No tag tells the shapes apart, so the variant's own order decides which is tried first.
template <>
struct xstd::json::Untagged<Shape> {
    static constexpr std::string_view name = "Shape";
};

namespace json = xstd::json;

namespace {

template <typename T>
std::string error_of(std::string_view text)
{
    auto r = json::from_str<T>(text);
    EXPECT_FALSE(r.has_value()) << text;
    // EXPECT_FALSE records a failure without stopping, so an unexpected success still gets here;
    // the empty string avoids asking a result that holds a value for its error.
    return r ? std::string() : r.error().message();
}

TEST(JsonParse, RefusesTrailingTextAndDeepNestingButKeepsDuplicates)
{
    EXPECT_TRUE(json::parse("  {\"a\":1}\n").has_value());
    EXPECT_FALSE(json::parse("{\"a\":1} x").has_value());
    EXPECT_FALSE(json::parse("{\"a\":1}{}").has_value());
    EXPECT_FALSE(json::parse("").has_value());
    // The byte 0xff cannot occur in UTF-8, so the string holding it is refused.
    EXPECT_FALSE(json::parse("\"\xff\"").has_value());
    EXPECT_FALSE(json::parse(std::string(200, '[') + std::string(200, ']')).has_value());
    EXPECT_TRUE(json::parse(std::string(100, '[') + std::string(100, ']')).has_value());

    // Both "a" members stay in the parsed value, which makes four. The kind follows the number's
    // text: 1 is UInt, -2 is Int, and 18446744073709551616, one above the largest 64-bit unsigned
    // integer, becomes Float.
    auto v = json::parse(R"({"a":1,"a":-2,"b":1.5,"c":18446744073709551616})");
    ASSERT_TRUE(v.has_value());
    const auto& members = v->as_object();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].second.kind(), json::Value::Kind::UInt);
    EXPECT_EQ(members[1].second.kind(), json::Value::Kind::Int);
    EXPECT_EQ(members[2].second.kind(), json::Value::Kind::Float);
    EXPECT_EQ(members[3].second.kind(), json::Value::Kind::Float);
}

TEST(JsonParse, NestingLimitIsInclusive)
{
    // Exactly max_depth open brackets still parse; one more gives the recursion error.
    EXPECT_TRUE(json::parse(std::string(json::max_depth, '[') + std::string(json::max_depth, ']')).has_value());
    auto deeper = json::parse(std::string(json::max_depth + 1, '[') + std::string(json::max_depth + 1, ']'));
    ASSERT_FALSE(deeper.has_value());
    EXPECT_EQ(deeper.error().message(), "recursion limit exceeded");
}

// Each instantiation has the same signature, so a table can hold readers of different integer
// types as plain function pointers.
template <typename T>
bool reads_as(std::string_view text)
{
    return json::from_str<T>(text).has_value();
}

TEST(JsonInteger, LimitsOfEachWidthAreInclusive)
{
    struct Case {
        bool (*read)(std::string_view);
        const char* text;
        bool reads;
    };
    // Each limit is paired with its neighbour outside the range, such as 255 and 256 for eight
    // bits. The number 18446744073709551616 is valid JSON, yet no integer type takes it.
    const Case cases[] = {
        {&reads_as<std::uint8_t>, "255", true},
        {&reads_as<std::uint8_t>, "256", false},
        {&reads_as<std::uint8_t>, "-1", false},
        {&reads_as<std::uint32_t>, "4294967295", true},
        {&reads_as<std::uint32_t>, "4294967296", false},
        {&reads_as<std::int32_t>, "2147483647", true},
        {&reads_as<std::int32_t>, "2147483648", false},
        {&reads_as<std::int32_t>, "-2147483648", true},
        {&reads_as<std::int32_t>, "-2147483649", false},
        {&reads_as<std::int64_t>, "9223372036854775807", true},
        {&reads_as<std::int64_t>, "9223372036854775808", false},
        {&reads_as<std::int64_t>, "-9223372036854775808", true},
        {&reads_as<std::uint64_t>, "18446744073709551615", true},
        {&reads_as<std::uint64_t>, "18446744073709551616", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.text), c.reads) << c.text;
    // A successful read alone would not show a wrapped or rounded number, so the two extremes are
    // compared by value as well.
    EXPECT_EQ(json::from_str<std::int64_t>("-9223372036854775808").value(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(json::from_str<std::uint64_t>("18446744073709551615").value(), std::numeric_limits<std::uint64_t>::max());
}

TEST(JsonRecord, ReadsObjectsWithStrictRules)
{
    // The unknown member "x" is skipped with all its nested content, and keys may come in any
    // order. "numbers" and "temperature" are missing without making the read fail.
    auto ok = json::from_str<Outer>(R"({"x":{"deep":[1,2]},"note":null,"inner":{"count":7,"name":"n"},"id":"a"})");
    ASSERT_TRUE(ok.has_value()) << ok.error().message();
    EXPECT_EQ(ok->id, "a");
    ASSERT_TRUE(ok->inner.has_value());
    EXPECT_EQ(ok->inner->count, 7u);
    EXPECT_TRUE(ok->numbers.empty());
    EXPECT_FALSE(ok->note.has_value());

    struct Case {
        const char* input;
        const char* error;
    };
    // A number outside the field's range is an "invalid value", while a wrong kind is an "invalid
    // type"; 1.0 counts as a floating point number even though it is whole. Repeated keys, which
    // the plain parser keeps, are refused for a record. An array has to supply all five fields.
    const Case cases[] = {
        {R"({})", "missing field `id`"},
        {R"({"id":"a","id":"b"})", "duplicate field `id`"},
        {R"({"id":null})", "invalid type: null, expected a string"},
        {R"({"id":5})", "invalid type: integer `5`, expected a string"},
        {R"({"id":"a","numbers":null})", "invalid type: null, expected a sequence"},
        {R"({"id":"a","numbers":[1,2147483648]})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"id":"a","numbers":[-2147483649]})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"id":"a","inner":{"name":"n","count":-1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"id":"a","inner":{"name":"n","count":1.0}})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"id":"a","inner":{"name":"n","count":"1"}})", "invalid type: string \"1\", expected u32"},
        {R"({"id":"a","inner":{"name":"n","count":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":"a","inner":"x"})", "invalid type: string \"x\", expected struct Inner"},
        {R"([])", "invalid length 0, expected struct Outer with 5 elements"},
        {R"(true)", "invalid type: boolean `true`, expected struct Outer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of<Outer>(c.input), c.error) << c.input;
}

TEST(JsonRecord, ReadsArrayForm)
{
    // Elements fill fields by position, so the optional count needs its null: without it the
    // length is 1 instead of 2. A surplus element has a message of its own.
    auto inner = json::from_str<Inner>(R"(["n", null])");
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->name, "n");
    EXPECT_EQ(error_of<Inner>(R"(["n"])"), "invalid length 1, expected struct Inner with 2 elements");
    EXPECT_EQ(error_of<Inner>(R"(["n",1,2])"), "invalid length 3, expected fewer elements in array");
}

TEST(JsonRecord, WritesCompactInDeclarationOrder)
{
    // The id mixes characters that need escapes with two that don't. The slash also ends the \x01
    // escape, since a hex escape takes in every hex digit that follows.
    Outer o{.id = "q\"\\\n\x01/é", .inner = Inner{"n", std::nullopt}, .numbers = {1, -2}, .note = {}, .temperature = 0.7f};
    auto text = json::to_string(o);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, R"({"id":"q\"\\\n\u0001/é","inner":{"name":"n"},"numbers":[1,-2],"note":null,"temperature":0.7})");

    EXPECT_EQ(json::debug_string(o),
              R"(Outer { id: "q\"\\\n\u{1}/é", inner: Some(Inner { name: "n", count: None }), numbers: [1, -2], note: None, temperature: Some(0.7) })");
}

TEST(JsonEnum, MatchesNamesExactly)
{
    EXPECT_EQ(*json::from_str<Level>(R"("medium")"), Level::Medium);
    // Case matters, and the message quotes the refused text. With three names it says "expected
    // one of".
    EXPECT_EQ(error_of<Level>(R"("Medium")"), "unknown variant `Medium`, expected one of `low`, `high`, `medium`");
    EXPECT_EQ(error_of<Level>("1"), "invalid type: integer `1`, expected string or map");
    EXPECT_EQ(*json::to_string(Level::High), R"("high")");
    EXPECT_EQ(json::debug_string(Level::High), "High");
}

TEST(JsonTagged, TagAnywhereExactAndOnce)
{
    // The tag comes after the fields it governs, so the alternative can't be chosen while reading
    // strictly from left to right. The unknown "extra" is ignored.
    auto d = json::from_str<Event>(R"({"index":3,"text":"hi","type":"delta","extra":[1]})");
    ASSERT_TRUE(d.has_value()) << d.error().message();
    ASSERT_EQ(d->index(), 1u);
    EXPECT_EQ(std::get<Delta>(*d).text, "hi");
    EXPECT_EQ(json::debug_string(*d), R"(Delta { text: "hi", index: 3 })");

    // A unit alternative doesn't look at the other members, so a number under "text" does no harm.
    auto p = json::from_str<Event>(R"({"type":"ping","text":5})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(json::debug_string(*p), "Ping");

    auto e = json::from_str<Event>(R"({"message":"boom","type":"error"})");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(json::debug_string(*e), R"(Error(ErrorBody { message: "boom" }))");
    // The tag is written first although it came last in the input, and the record's fields stand
    // beside it without a nested object.
    EXPECT_EQ(*json::to_string(*e), R"({"type":"error","message":"boom"})");

    struct Case {
        const char* input;
        const char* error;
    };
    // Tags are compared without folding case or trimming blanks, so "Ping" and "ping " are both
    // unknown. This type doesn't enable index tags, hence the type error for 1. Once the tag is
    // settled, errors come from the chosen record, such as the missing `index`.
    const Case cases[] = {
        {R"({"type":"Ping"})", "unknown variant `Ping`, expected one of `ping`, `delta`, `error`"},
        {R"({"type":"ping "})", "unknown variant `ping `, expected one of `ping`, `delta`, `error`"},
        {R"({"type":"ping","type":"ping"})", "duplicate field `type`"},
        {R"({"text":"a"})", "missing field `type`"},
        {R"({"type":1})", "invalid type: integer `1`, expected variant identifier"},
        {R"("ping")", "invalid type: string \"ping\", expected internally tagged enum Event"},
        {R"({"type":"delta","text":"a"})", "missing field `index`"},
        {R"({"type":"delta","text":"a","index":-1})", "invalid value: integer `-1`, expected u64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of<Event>(c.input), c.error) << c.input;
}

TEST(JsonUntagged, TriesShapesInOrder)
{
    // The first shape needs only "text" and ignores the unknown "flag", so it wins.
    auto t = json::from_str<Shape>(R"({"text":"a","flag":true})");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->index(), 0u);
    // Here "text" is a number, so the first shape fails and the second is tried, which ignores
    // "text".
    auto f = json::from_str<Shape>(R"({"text":5,"flag":false,"sig":"s"})");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->index(), 1u);
    // Neither shape fits, as "text" and "sig" are both missing; one general message takes the
    // place of the separate reasons.
    EXPECT_EQ(error_of<Shape>(R"({"flag":true})"), "data did not match any variant of untagged enum Shape");
    EXPECT_EQ(*json::to_string(Shape(TextShape{"x"})), R"({"text":"x"})");
}

TEST(JsonWrite, FloatsInShortestForm)
{
    struct Case {
        json::Value value;
        const char* text;
    };
    // A float cast straight to double would print as 0.699999988079071, so widen_f32 picks the
    // double that prints as 0.7. Whole floats keep ".0" and so read back as Float. JSON has no
    // NaN, which is written as null.
    const Case cases[] = {
        {json::Value(json::widen_f32(0.7f)), "0.7"},
        {json::Value(json::widen_f32(1.0f)), "1.0"},
        {json::Value(0.1 + 0.2), "0.30000000000000004"},
        {json::Value(2.0), "2.0"},
        {json::Value(std::nan("")), "null"},
        {json::Value(std::int64_t{-5}), "-5"},
        {json::Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.dump(), c.text);
}

} // namespace
