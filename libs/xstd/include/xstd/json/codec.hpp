#pragma once

// The strict JSON record layer. Every type that travels as JSON has one
// description (Record, Tagged, Untagged or Enum below, or a hand-written
// Codec) that drives reading, writing and its diagnostic text form.
//
// Reading rules, for every record: members the record does not declare are
// skipped whatever their value; a declared member given twice rejects the
// record; an optional member reads as none when missing or null; a missing
// required member rejects it; integers must fit their width and sign; tags and
// enumeration names match exactly. A record is read whole or not at all, and
// the error is the first one found, worded as the providers' own JSON
// libraries word it ("missing field `x`", "invalid type: null, expected a
// string", ...).
//
// Writing is compact, keys in declaration order, a tagged record's tag first.

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "xstd/error.hpp"
#include "xstd/json/parse.hpp"
#include "xstd/json/value.hpp"

namespace xstd::json {

// ---------------------------------------------------------------------------
// Reader error texts.

// How an unexpected value is named in an error: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& v);
Error invalid_type(const Value& v, std::string_view expected);
Error invalid_value(const Value& v, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error unknown_variant(std::string_view found, std::span<const std::string_view> expected);
Error no_untagged_match(std::string_view name);

// ---------------------------------------------------------------------------
// Diagnostic text helpers.

// A quoted text with escapes, as a debug form shows it.
void debug_quoted(std::string& out, std::string_view text);
// The same, cut to its first `chars` characters and "..." when it is longer.
void debug_truncated(std::string& out, std::string_view text, std::size_t chars);
template <typename S>
    requires std::convertible_to<const S&, std::string_view>
void debug_truncated(std::string& out, const std::optional<S>& text, std::size_t chars)
{
    if (!text) {
        out += "None";
        return;
    }
    out += "Some(";
    debug_truncated(out, std::string_view(*text), chars);
    out += ')';
}
// The shortest text that reads back as the same number, with ".0" on a whole value.
std::string format_f64(double d);
std::string format_f32(float f);
// The double whose shortest form is the float's shortest form, so that 0.7f
// is written as 0.7 rather than 0.699999988079071.
double widen_f32(float f);

// ---------------------------------------------------------------------------
// Codecs. Specialise Codec<T> with
//   static Result<T> read(const Value&);
//   static Result<Value> write(const T&);
//   static void debug(std::string&, const T&);
// or describe the type with Record, Tagged, Untagged or Enum.

template <typename T>
struct Codec;

template <>
struct Codec<bool> {
    static Result<bool> read(const Value& v)
    {
        if (v.kind() != Value::Kind::Bool)
            return std::unexpected(invalid_type(v, "a boolean"));
        return v.as_bool();
    }
    static Result<Value> write(bool b) { return Value(b); }
    static void debug(std::string& out, bool b) { out += b ? "true" : "false"; }
};

template <typename T>
constexpr std::string_view integer_name()
{
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
    }
}

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T> {
    static Result<T> read(const Value& v)
    {
        constexpr auto name = integer_name<T>();
        switch (v.kind()) {
        case Value::Kind::UInt:
            if (v.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return std::unexpected(invalid_value(v, name));
            return static_cast<T>(v.as_uint());
        case Value::Kind::Int:
            if constexpr (std::is_unsigned_v<T>) {
                return std::unexpected(invalid_value(v, name));
            } else {
                if (v.as_int() < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
                    return std::unexpected(invalid_value(v, name));
                return static_cast<T>(v.as_int());
            }
        default:
            return std::unexpected(invalid_type(v, name));
        }
    }
    static Result<Value> write(T i)
    {
        if constexpr (std::is_signed_v<T>)
            return Value(static_cast<std::int64_t>(i));
        else
            return Value(static_cast<std::uint64_t>(i));
    }
    static void debug(std::string& out, T i) { out += std::to_string(i); }
};

template <typename T>
    requires std::is_floating_point_v<T>
struct Codec<T> {
    static Result<T> read(const Value& v)
    {
        switch (v.kind()) {
        case Value::Kind::UInt: return static_cast<T>(v.as_uint());
        case Value::Kind::Int: return static_cast<T>(v.as_int());
        case Value::Kind::Float: return static_cast<T>(v.as_float());
        default: return std::unexpected(invalid_type(v, sizeof(T) == 4 ? "f32" : "f64"));
        }
    }
    static Result<Value> write(T d)
    {
        if constexpr (sizeof(T) == 4)
            return Value(widen_f32(d));
        else
            return Value(static_cast<double>(d));
    }
    static void debug(std::string& out, T d)
    {
        if constexpr (sizeof(T) == 4)
            out += format_f32(d);
        else
            out += format_f64(d);
    }
};

template <>
struct Codec<std::string> {
    static Result<std::string> read(const Value& v)
    {
        if (!v.is_string())
            return std::unexpected(invalid_type(v, "a string"));
        return v.as_string();
    }
    static Result<Value> write(const std::string& s) { return Value(s); }
    static void debug(std::string& out, const std::string& s) { debug_quoted(out, s); }
};

// Any JSON value, kept as parsed and written back unchanged (member order too).
template <>
struct Codec<Value> {
    static Result<Value> read(const Value& v) { return v; }
    static Result<Value> write(const Value& v) { return v; }
    static void debug(std::string& out, const Value& v) { out += v.dump(); }
};

template <typename T>
struct Codec<std::optional<T>> {
    static Result<std::optional<T>> read(const Value& v)
    {
        if (v.is_null())
            return std::optional<T>();
        auto r = Codec<T>::read(v);
        if (!r)
            return std::unexpected(std::move(r.error()));
        return std::optional<T>(std::move(*r));
    }
    static Result<Value> write(const std::optional<T>& o)
    {
        if (!o)
            return Value();
        return Codec<T>::write(*o);
    }
    static void debug(std::string& out, const std::optional<T>& o)
    {
        if (!o) {
            out += "None";
            return;
        }
        out += "Some(";
        Codec<T>::debug(out, *o);
        out += ')';
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static Result<std::vector<T>> read(const Value& v)
    {
        if (!v.is_array())
            return std::unexpected(invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.as_array().size());
        for (const auto& e : v.as_array()) {
            auto r = Codec<T>::read(e);
            if (!r)
                return std::unexpected(std::move(r.error()));
            out.push_back(std::move(*r));
        }
        return out;
    }
    static Result<Value> write(const std::vector<T>& list)
    {
        Value out = Value::array();
        out.as_array().reserve(list.size());
        for (const auto& e : list) {
            auto r = Codec<T>::write(e);
            if (!r)
                return r;
            out.push_back(std::move(*r));
        }
        return out;
    }
    static void debug(std::string& out, const std::vector<T>& list)
    {
        out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out += ", ";
            Codec<T>::debug(out, list[i]);
        }
        out += ']';
    }
};

// ---------------------------------------------------------------------------
// Records: structs read from and written as JSON objects.
//
//   template <> struct xstd::json::Record<Foo> {
//       static constexpr std::string_view name = "Foo";
//       static constexpr auto fields = std::tuple{
//           field("id", &Foo::id),
//           field("mimeType", &Foo::mime_type).as("mime_type"),
//           field("description", &Foo::description).write_null(),
//       };
//   };
//
// A record is also read from an array of its fields' values in order.

enum FieldFlag : unsigned {
    // An absent optional is written as null instead of being left out.
    WriteNull = 1u << 0,
    // A missing key reads as the default value (null is still refused).
    DefaultIfMissing = 1u << 1,
    // An empty list is left out when writing.
    OmitIfEmpty = 1u << 2,
};

template <typename C, typename M>
struct Field {
    using Class = C;
    using Member = M;

    std::string_view key;
    M C::*member;
    std::string_view name; // in the diagnostic form
    unsigned flags = 0;
    // When set, a text field's diagnostic form keeps this many characters and "...".
    std::size_t debug_max_chars = 0;

    constexpr Field as(std::string_view debug_name) const
    {
        Field f = *this;
        f.name = debug_name;
        return f;
    }
    constexpr Field with(unsigned flag) const
    {
        Field f = *this;
        f.flags |= flag;
        return f;
    }
    constexpr Field write_null() const { return with(WriteNull); }
    constexpr Field default_if_missing() const { return with(DefaultIfMissing); }
    constexpr Field omit_if_empty() const { return with(OmitIfEmpty); }
    constexpr Field debug_truncate(std::size_t chars) const
    {
        Field f = *this;
        f.debug_max_chars = chars;
        return f;
    }
};

template <typename C, typename M>
constexpr Field<C, M> field(std::string_view key, M C::*member)
{
    return Field<C, M>{key, member, key, 0, 0};
}

template <typename T>
struct Record;

template <typename T>
concept Described = requires {
    Record<T>::name;
    Record<T>::fields;
};

template <typename T>
inline constexpr bool is_optional_v = false;
template <typename T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

namespace detail {

template <typename T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <typename T, std::size_t I>
constexpr const auto& field_at() { return std::get<I>(Record<T>::fields); }

template <typename T, std::size_t I>
Result<void> read_field(T& out, const Value& v)
{
    constexpr const auto& f = field_at<T, I>();
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    auto r = Codec<M>::read(v);
    if (!r)
        return std::unexpected(std::move(r.error()));
    out.*(f.member) = std::move(*r);
    return {};
}

template <typename T, std::size_t... I>
Result<void> read_member(T& out, std::string_view key, const Value& v, std::array<bool, sizeof...(I)>& seen,
                         std::index_sequence<I...>)
{
    Result<void> result;
    (void)((field_at<T, I>().key == key
                ? (seen[I] ? (result = std::unexpected(duplicate_field(key)))
                           : (seen[I] = true, result = read_field<T, I>(out, v)),
                   true)
                : false)
           || ...);
    return result;
}

template <typename T, std::size_t... I>
Result<void> check_missing(const std::array<bool, sizeof...(I)>& seen, std::index_sequence<I...>)
{
    Result<void> result;
    (void)((!seen[I] && !is_optional_v<typename std::remove_cvref_t<decltype(field_at<T, I>())>::Member>
                    && !(field_at<T, I>().flags & DefaultIfMissing)
                ? (result = std::unexpected(missing_field(field_at<T, I>().key)), true)
                : false)
           || ...);
    return result;
}

std::string struct_expecting(std::string_view name);
std::string struct_length_expecting(std::string_view name, std::size_t count);

} // namespace detail

// Reads a record's fields from an object's members, skipping `skip_key` (the
// tag of an internally tagged record).
template <typename T>
Result<T> read_record_members(const Value::Object& members, std::string_view skip_key = {})
{
    constexpr std::size_t n = detail::field_count<T>;
    T out{};
    std::array<bool, n> seen{};
    for (const auto& [key, v] : members) {
        if (!skip_key.empty() && key == skip_key)
            continue;
        auto r = detail::read_member(out, key, v, seen, std::make_index_sequence<n>());
        if (!r)
            return std::unexpected(std::move(r.error()));
    }
    auto r = detail::check_missing<T>(seen, std::make_index_sequence<n>());
    if (!r)
        return std::unexpected(std::move(r.error()));
    return out;
}

template <typename T>
Result<T> read_record(const Value& v, std::string_view name = Record<T>::name)
{
    constexpr std::size_t n = detail::field_count<T>;
    if (v.is_object())
        return read_record_members<T>(v.as_object());
    if (v.is_array()) {
        const auto& items = v.as_array();
        if (items.size() < n)
            return std::unexpected(invalid_length(items.size(), detail::struct_length_expecting(name, n)));
        if (items.size() > n)
            return std::unexpected(invalid_length(items.size(), "fewer elements in array"));
        T out{};
        Result<void> result;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((result = detail::read_field<T, I>(out, items[I]), !result) || ...);
        }(std::make_index_sequence<n>());
        if (!result)
            return std::unexpected(std::move(result.error()));
        return out;
    }
    return std::unexpected(invalid_type(v, detail::struct_expecting(name)));
}

// Appends a record's fields to an object value.
template <typename T>
Result<void> write_record_members(Value& out, const T& value)
{
    Result<void> result;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto one = [&](const auto& f) -> bool {
            using M = typename std::remove_cvref_t<decltype(f)>::Member;
            const M& m = value.*(f.member);
            if constexpr (is_optional_v<M>) {
                if (!m) {
                    if (f.flags & WriteNull)
                        out.insert(std::string(f.key), Value());
                    return true;
                }
            }
            if constexpr (requires { m.empty(); }) {
                if ((f.flags & OmitIfEmpty) && m.empty())
                    return true;
            }
            auto r = Codec<M>::write(m);
            if (!r) {
                result = std::unexpected(std::move(r.error()));
                return false;
            }
            out.insert(std::string(f.key), std::move(*r));
            return true;
        };
        (void)(one(detail::field_at<T, I>()) && ...);
    }(std::make_index_sequence<detail::field_count<T>>());
    return result;
}

// "Name { a: 1, b: \"x\" }", or the bare name for a record without fields.
template <typename T>
void debug_record(std::string& out, const T& value, std::string_view name = Record<T>::name)
{
    out += name;
    constexpr std::size_t n = detail::field_count<T>;
    if constexpr (n > 0) {
        out += " { ";
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            auto one = [&](const auto& f, std::size_t i) {
                using M = typename std::remove_cvref_t<decltype(f)>::Member;
                if (i)
                    out += ", ";
                out += f.name;
                out += ": ";
                if constexpr (requires { debug_truncated(out, value.*(f.member), std::size_t{1}); }) {
                    if (f.debug_max_chars) {
                        debug_truncated(out, value.*(f.member), f.debug_max_chars);
                        return;
                    }
                }
                Codec<M>::debug(out, value.*(f.member));
            };
            (one(detail::field_at<T, I>(), I), ...);
        }(std::make_index_sequence<n>());
        out += " }";
    }
}

template <Described T>
struct Codec<T> {
    static Result<T> read(const Value& v) { return read_record<T>(v); }
    static Result<Value> write(const T& value)
    {
        Value out = Value::object();
        auto r = write_record_members(out, value);
        if (!r)
            return std::unexpected(std::move(r.error()));
        return out;
    }
    static void debug(std::string& out, const T& value) { debug_record(out, value); }
};

// ---------------------------------------------------------------------------
// Closed sets of names ("low", "high", ...), read from and written as strings.
//
//   template <> struct xstd::json::Enum<Effort> {
//       static constexpr std::string_view name = "Effort";
//       static constexpr std::array values = {
//           EnumValue<Effort>{Effort::Low, "low", "Low"}, ...};
//   };

template <typename E>
struct EnumValue {
    E value;
    std::string_view wire;
    std::string_view name;
};

template <typename E>
struct Enum;

template <typename E>
concept DescribedEnum = requires {
    Enum<E>::name;
    Enum<E>::values;
};

template <typename E>
constexpr auto enum_wire_names()
{
    constexpr auto& values = Enum<E>::values;
    std::array<std::string_view, values.size()> out{};
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i].wire;
    return out;
}

template <typename E>
constexpr const EnumValue<E>* enum_entry(E e)
{
    for (const auto& entry : Enum<E>::values)
        if (entry.value == e)
            return &entry;
    return nullptr;
}

template <typename E>
constexpr std::optional<E> enum_from_wire(std::string_view wire)
{
    for (const auto& entry : Enum<E>::values)
        if (entry.wire == wire)
            return entry.value;
    return std::nullopt;
}

template <DescribedEnum E>
struct Codec<E> {
    // A name, or a map with the name as its one key and null or {} as value.
    static Result<E> read(const Value& v)
    {
        static constexpr auto wires = enum_wire_names<E>();
        if (v.is_object()) {
            const auto& members = v.as_object();
            if (members.size() != 1)
                return std::unexpected(invalid_value(v, "map with a single key"));
            const auto& [name, unit] = members.front();
            auto e = enum_from_wire<E>(name);
            if (!e)
                return std::unexpected(unknown_variant(name, wires));
            if (!unit.is_null() && !(unit.is_object() && unit.as_object().empty()))
                return std::unexpected(invalid_type(unit, "unit variant"));
            return *e;
        }
        if (!v.is_string())
            return std::unexpected(invalid_type(v, "string or map"));
        if (auto e = enum_from_wire<E>(v.as_string()))
            return *e;
        return std::unexpected(unknown_variant(v.as_string(), wires));
    }
    static Result<Value> write(E e)
    {
        const auto* entry = enum_entry(e);
        return Value(entry ? entry->wire : std::string_view());
    }
    static void debug(std::string& out, E e)
    {
        const auto* entry = enum_entry(e);
        out += entry ? entry->name : std::string_view("?");
    }
};

// ---------------------------------------------------------------------------
// Choices: a type that is (or derives from) a std::variant, each alternative a
// described type.

namespace detail {
template <typename... A>
std::variant<A...> variant_base(const std::variant<A...>&);
} // namespace detail

template <typename T>
using variant_of_t = decltype(detail::variant_base(std::declval<const T&>()));

// How an alternative of an internally tagged choice holds its data.
enum class AltForm {
    Struct,  // a record whose fields stand beside the tag: Kind { a: 1 }
    Newtype, // a record read from the same object, shown as Kind(Record { .. })
    Unit,    // no data; every other member is skipped: Kind
};

struct Alternative {
    std::string_view tag;
    std::string_view kind; // in the diagnostic form
    AltForm form = AltForm::Struct;
};

// An internally tagged choice: the object's "type" member, which may stand
// anywhere in it, selects the alternative; the other members are its fields.
//
//   template <> struct xstd::json::Tagged<Event> {
//       static constexpr std::string_view name = "Event";
//       static constexpr std::array alternatives = {
//           Alternative{"ping", "Ping", AltForm::Unit}, ...};
//       // Optional: a non-negative integer tag selects by position.
//       static constexpr bool index_tags = true;
//       // Optional: [tag, field values in order...] is read too.
//       static constexpr bool array_form = true;
//   };
template <typename T>
struct Tagged;

template <typename T>
concept DescribedTagged = requires {
    Tagged<T>::name;
    Tagged<T>::alternatives;
};

template <typename T>
constexpr std::string_view tag_key_of()
{
    if constexpr (requires { Tagged<T>::tag_key; })
        return Tagged<T>::tag_key;
    else
        return "type";
}

template <typename T>
constexpr bool tagged_index_tags()
{
    if constexpr (requires { Tagged<T>::index_tags; })
        return Tagged<T>::index_tags;
    else
        return false;
}

template <typename T>
constexpr bool tagged_array_form()
{
    if constexpr (requires { Tagged<T>::array_form; })
        return Tagged<T>::array_form;
    else
        return false;
}

namespace detail {

std::string tagged_expecting(std::string_view choice);
std::string variant_index_expecting(std::size_t count);
std::string struct_variant_name(std::string_view choice, std::string_view kind);

template <typename T>
constexpr auto tag_names()
{
    constexpr auto& alts = Tagged<T>::alternatives;
    std::array<std::string_view, alts.size()> out{};
    for (std::size_t i = 0; i < alts.size(); ++i)
        out[i] = alts[i].tag;
    return out;
}

template <typename T, std::size_t I>
Result<T> read_alternative(const Value::Object& members)
{
    using V = variant_of_t<T>;
    using A = std::variant_alternative_t<I, V>;
    constexpr Alternative alt = Tagged<T>::alternatives[I];
    constexpr std::string_view key = tag_key_of<T>();
    if constexpr (alt.form == AltForm::Unit) {
        return T(std::in_place_index<I>);
    } else {
        auto r = read_record_members<A>(members, key);
        if (!r)
            return std::unexpected(std::move(r.error()));
        return T(std::in_place_index<I>, std::move(*r));
    }
}

// The array form: the elements after the tag are the alternative's fields.
template <typename T, std::size_t I>
Result<T> read_alternative_array(const Value::Array& items)
{
    using V = variant_of_t<T>;
    using A = std::variant_alternative_t<I, V>;
    constexpr Alternative alt = Tagged<T>::alternatives[I];
    if constexpr (alt.form == AltForm::Unit) {
        if (items.size() > 1)
            return std::unexpected(invalid_length(items.size() - 1, "no fields after the tag"));
        return T(std::in_place_index<I>);
    } else {
        const Value rest(Value::Array(items.begin() + 1, items.end()));
        Result<A> r = [&] {
            if constexpr (alt.form == AltForm::Newtype)
                return Codec<A>::read(rest);
            else
                return read_record<A>(rest, struct_variant_name(Tagged<T>::name, alt.kind));
        }();
        if (!r)
            return std::unexpected(std::move(r.error()));
        return T(std::in_place_index<I>, std::move(*r));
    }
}

} // namespace detail

template <DescribedTagged T>
struct Codec<T> {
    using V = variant_of_t<T>;
    static constexpr std::size_t n = std::variant_size_v<V>;
    static_assert(Tagged<T>::alternatives.size() == n, "one alternative description per variant type");

    static Result<T> read(const Value& v)
    {
        constexpr std::string_view key = tag_key_of<T>();
        if (tagged_array_form<T>() && v.is_array()) {
            const auto& items = v.as_array();
            if (items.empty())
                return std::unexpected(missing_field(key));
            auto index = select(items.front());
            if (!index)
                return std::unexpected(std::move(index.error()));
            static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
                return std::array<Result<T> (*)(const Value::Array&), n>{&detail::read_alternative_array<T, I>...};
            }(std::make_index_sequence<n>());
            return table[*index](items);
        }
        if (!v.is_object())
            return std::unexpected(invalid_type(v, detail::tagged_expecting(Tagged<T>::name)));
        const Value* tag = nullptr;
        for (const auto& [k, member] : v.as_object()) {
            if (k != key)
                continue;
            if (tag)
                return std::unexpected(duplicate_field(key));
            tag = &member;
        }
        if (!tag)
            return std::unexpected(missing_field(key));
        auto index = select(*tag);
        if (!index)
            return std::unexpected(std::move(index.error()));
        static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<Result<T> (*)(const Value::Object&), n>{&detail::read_alternative<T, I>...};
        }(std::make_index_sequence<n>());
        return table[*index](v.as_object());
    }

    // The position of the alternative a tag value names.
    static Result<std::size_t> select(const Value& tag)
    {
        if (tagged_index_tags<T>() && tag.kind() == Value::Kind::UInt) {
            if (tag.as_uint() >= n)
                return std::unexpected(invalid_value(tag, detail::variant_index_expecting(n)));
            return static_cast<std::size_t>(tag.as_uint());
        }
        if (!tag.is_string())
            return std::unexpected(invalid_type(tag, "variant identifier"));
        static constexpr auto tags = detail::tag_names<T>();
        for (std::size_t i = 0; i < n; ++i)
            if (tags[i] == tag.as_string())
                return i;
        return std::unexpected(unknown_variant(tag.as_string(), tags));
    }

    static Result<Value> write(const T& value)
    {
        const V& var = value;
        return std::visit(
            [&]<typename A>(const A& alt) -> Result<Value> {
                constexpr std::size_t i = index_of<A>();
                Value out = Value::object();
                out.insert(std::string(tag_key_of<T>()), Value(Tagged<T>::alternatives[i].tag));
                if constexpr (Tagged<T>::alternatives[i].form != AltForm::Unit) {
                    auto r = write_record_members(out, alt);
                    if (!r)
                        return std::unexpected(std::move(r.error()));
                }
                return out;
            },
            var);
    }

    static void debug(std::string& out, const T& value)
    {
        const V& var = value;
        std::visit(
            [&]<typename A>(const A& alt) {
                constexpr std::size_t i = index_of<A>();
                constexpr Alternative desc = Tagged<T>::alternatives[i];
                if constexpr (desc.form == AltForm::Unit) {
                    out += desc.kind;
                } else if constexpr (desc.form == AltForm::Newtype) {
                    out += desc.kind;
                    out += '(';
                    Codec<A>::debug(out, alt);
                    out += ')';
                } else {
                    debug_record(out, alt, desc.kind);
                }
            },
            var);
    }

private:
    // Alternatives are distinct types, so the held type names its position.
    template <typename A>
    static constexpr std::size_t index_of()
    {
        return []<std::size_t... I>(std::index_sequence<I...>) {
            std::size_t found = n;
            ((std::is_same_v<A, std::variant_alternative_t<I, V>> ? (found = I, true) : false) || ...);
            return found;
        }(std::make_index_sequence<n>());
    }
};

// An untagged choice: the alternatives are tried in order on the parsed value
// and the first that reads wins.
//
//   template <> struct xstd::json::Untagged<Part> {
//       static constexpr std::string_view name = "Part";
//       // Optional: names shown as Kind(value) in the diagnostic form.
//       static constexpr std::array kinds = {std::string_view("TextPart"), ...};
//   };
template <typename T>
struct Untagged;

template <typename T>
concept DescribedUntagged = requires { Untagged<T>::name; };

template <DescribedUntagged T>
struct Codec<T> {
    using V = variant_of_t<T>;
    static constexpr std::size_t n = std::variant_size_v<V>;

    static Result<T> read(const Value& v)
    {
        std::optional<T> out;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((try_one<I>(v, out)) || ...);
        }(std::make_index_sequence<n>());
        if (!out)
            return std::unexpected(no_untagged_match(Untagged<T>::name));
        return std::move(*out);
    }

    static Result<Value> write(const T& value)
    {
        const V& var = value;
        return std::visit([]<typename A>(const A& alt) { return Codec<A>::write(alt); }, var);
    }

    static void debug(std::string& out, const T& value)
    {
        const V& var = value;
        std::visit(
            [&]<typename A>(const A& alt) {
                if constexpr (requires { Untagged<T>::kinds; }) {
                    out += Untagged<T>::kinds[var.index()];
                    out += '(';
                    Codec<A>::debug(out, alt);
                    out += ')';
                } else {
                    Codec<A>::debug(out, alt);
                }
            },
            var);
    }

private:
    template <std::size_t I>
    static bool try_one(const Value& v, std::optional<T>& out)
    {
        using A = std::variant_alternative_t<I, V>;
        auto r = Codec<A>::read(v);
        if (!r)
            return false;
        out.emplace(std::in_place_index<I>, std::move(*r));
        return true;
    }
};

// ---------------------------------------------------------------------------
// Maps from text keys, kept in their own order (never sorted). Reading an
// object whose key repeats keeps the later value at the first position.

template <typename V>
struct Map {
    std::vector<std::pair<std::string, V>> entries;

    // Sets a key's value, keeping its position when it is already there.
    void insert(std::string key, V value)
    {
        for (auto& [k, v] : entries) {
            if (k == key) {
                v = std::move(value);
                return;
            }
        }
        entries.emplace_back(std::move(key), std::move(value));
    }
    const V* find(std::string_view key) const
    {
        for (const auto& [k, v] : entries)
            if (k == key)
                return &v;
        return nullptr;
    }
    bool empty() const { return entries.empty(); }
    bool operator==(const Map&) const = default;
};

template <typename V>
struct Codec<Map<V>> {
    static Result<Map<V>> read(const Value& v)
    {
        if (!v.is_object())
            return std::unexpected(invalid_type(v, "a map"));
        Map<V> out;
        for (const auto& [key, member] : v.as_object()) {
            auto r = Codec<V>::read(member);
            if (!r)
                return std::unexpected(std::move(r.error()));
            out.insert(key, std::move(*r));
        }
        return out;
    }
    static Result<Value> write(const Map<V>& map)
    {
        Value out = Value::object();
        for (const auto& [key, value] : map.entries) {
            auto r = Codec<V>::write(value);
            if (!r)
                return r;
            out.insert(key, std::move(*r));
        }
        return out;
    }
    static void debug(std::string& out, const Map<V>& map)
    {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : map.entries) {
            if (!first)
                out += ", ";
            first = false;
            debug_quoted(out, key);
            out += ": ";
            Codec<V>::debug(out, value);
        }
        out += '}';
    }
};

// A record written as an object whose first member is its tag.
template <typename T>
Result<Value> write_with_tag(std::string_view key, std::string_view tag, const T& record)
{
    Value out = Value::object();
    out.insert(std::string(key), Value(tag));
    auto r = write_record_members(out, record);
    if (!r)
        return std::unexpected(std::move(r.error()));
    return out;
}

// ---------------------------------------------------------------------------
// Entry points.

template <typename T>
Result<T> read(const Value& v)
{
    return Codec<T>::read(v);
}

// Parses text holding exactly one JSON value and reads it as a T.
template <typename T>
Result<T> from_str(std::string_view text)
{
    auto v = parse(text);
    if (!v)
        return std::unexpected(std::move(v.error()));
    return Codec<T>::read(*v);
}

template <typename T>
Result<Value> to_value(const T& value)
{
    return Codec<T>::write(value);
}

// The compact JSON text of a value.
template <typename T>
Result<std::string> to_string(const T& value)
{
    auto v = Codec<T>::write(value);
    if (!v)
        return std::unexpected(std::move(v.error()));
    return std::move(*v).dump();
}

template <typename T>
std::string debug_string(const T& value)
{
    std::string out;
    Codec<T>::debug(out, value);
    return out;
}

} // namespace xstd::json
