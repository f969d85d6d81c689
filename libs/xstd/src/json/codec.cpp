/*
 * Supplies the texts used when a JSON value does not fit the type being read, and the number
 * formatting that goes with them. The error builders describe the offending value through one
 * function, which quotes strings and prints floats with the helpers here, so wording stays the
 * same across errors. The functions hold no state and only build strings, errors or numbers.
 */
#include "xstd/json/codec.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "xstd/text.hpp"

namespace xstd::json {

namespace {

// Writes the fewest digits that read back as the same F, so the type matters: 0.1f gives "0.1" as
// a float but a long tail of digits once widened to double.
template <typename F>
std::string shortest(F f)
{
    if (std::isnan(f))
        return "NaN";
    if (std::isinf(f))
        return f > 0 ? "inf" : "-inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    std::string out(buf, end);
    // Keeps a whole number recognizable as a float: 1.0 comes out of to_chars as "1" and leaves as
    // "1.0", while "1e+30" stays as it is.
    if (out.find_first_of(".eE") == std::string::npos)
        out += ".0";
    return out;
}

} // namespace

std::string format_f64(double d) { return shortest(d); }
std::string format_f32(float f) { return shortest(f); }

// Goes through the shortest decimal text, so 0.1f becomes the double 0.1 and not
// 0.10000000149011612, which a plain cast gives.
double widen_f32(float f)
{
    // NaN and the infinities have no digits to carry over, so the cast is enough.
    if (!std::isfinite(f))
        return static_cast<double>(f);
    char buf[64];
    // One byte is held back for the terminator that strtod needs and to_chars does not write.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, f);
    *end = '\0';
    return std::strtod(buf, nullptr);
}

// Scalars are shown with their value, arrays and objects only by kind, which keeps a message short
// however large the container is.
std::string describe_unexpected(const Value& v)
{
    using K = Value::Kind;
    switch (v.kind()) {
    case K::Null: return "null";
    case K::Bool: return fmt::format("boolean `{}`", v.as_bool());
    case K::Int: return fmt::format("integer `{}`", v.as_int());
    case K::UInt: return fmt::format("integer `{}`", v.as_uint());
    case K::Float: return fmt::format("floating point `{}`", format_f64(v.as_float()));
    case K::String: {
        std::string out = "string ";
        debug_quoted(out, v.as_string());
        return out;
    }
    case K::Array: return "sequence";
    case K::Object: return "map";
    }
    return "value";
}

Error invalid_type(const Value& v, std::string_view expected)
{
    return Error::format("invalid type: {}, expected {}", describe_unexpected(v), expected);
}

// Differs from invalid_type only in its first words: the kind is right here but the content is
// not.
Error invalid_value(const Value& v, std::string_view expected)
{
    return Error::format("invalid value: {}, expected {}", describe_unexpected(v), expected);
}

Error invalid_length(std::size_t length, std::string_view expected)
{
    return Error::format("invalid length {}, expected {}", length, expected);
}

Error missing_field(std::string_view key) { return Error::format("missing field `{}`", key); }

Error duplicate_field(std::string_view key) { return Error::format("duplicate field `{}`", key); }

// The wording follows the number of choices: none, "expected `a`", "expected `a` or `b`", and from
// three on "expected one of `a`, `b`, `c`".
Error unknown_variant(std::string_view found, std::span<const std::string_view> expected)
{
    std::string list;
    if (expected.empty()) {
        list = "there are no variants";
    } else if (expected.size() == 1) {
        list = fmt::format("expected `{}`", expected[0]);
    } else if (expected.size() == 2) {
        list = fmt::format("expected `{}` or `{}`", expected[0], expected[1]);
    } else {
        list = "expected one of ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i)
                list += ", ";
            list += fmt::format("`{}`", expected[i]);
        }
    }
    return Error::format("unknown variant `{}`, {}", found, list);
}

Error no_untagged_match(std::string_view name)
{
    return Error::format("data did not match any variant of untagged enum {}", name);
}

void debug_quoted(std::string& out, std::string_view text)
{
    out += '"';
    // Unsigned, so that bytes from 0x80 up do not compare as below 0x20: they pass through
    // unchanged and UTF-8 text stays readable.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += fmt::format("\\u{{{:x}}}", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Cuts before quoting, so no escape is split; the quotes and escapes come on top of the limit.
void debug_truncated(std::string& out, std::string_view text, std::size_t chars)
{
    debug_quoted(out, xstd::truncate_chars(text, chars));
}

namespace detail {

std::string struct_expecting(std::string_view name) { return fmt::format("struct {}", name); }

// Only a count of 1 drops the plural: "with 1 element", but "with 0 elements".
std::string struct_length_expecting(std::string_view name, std::size_t count)
{
    return fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s");
}

std::string tagged_expecting(std::string_view choice)
{
    return fmt::format("internally tagged enum {}", choice);
}

std::string variant_index_expecting(std::size_t count) { return fmt::format("variant index 0 <= i < {}", count); }

std::string struct_variant_name(std::string_view choice, std::string_view kind)
{
    return fmt::format("variant {}::{}", choice, kind);
}

} // namespace detail

} // namespace xstd::json
